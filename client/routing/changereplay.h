#pragma once

#include "client/platform/changejournal.h"
#include "client/platform/routetable.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace vc {

class Registry;
struct DeployConfig;
struct Platform;

// The changes the route and DNS owners write to the journal, each holding what
// its undo needs.
namespace change {
// Routes the client is about to add, every field as submitted: a replay deletes
// the rows that match destination, mask and next hop.
QJsonObject routesAdded(const std::vector<RouteRow>& rows);
// Default routes about to be deleted, as read: a replay puts them back exactly
// (gateway, interface, metric, protocol).
QJsonObject routesRemoved(const std::vector<RouteRow>& rows);
// A registry value (HKLM) about to be written: its text before, or nullopt when
// it did not exist, so a replay writes it back or deletes it.
QJsonObject valueWritten(const QString& key, const QString& name,
                         const std::optional<QString>& before);
} // namespace change

// Writes an HKLM value back to `before`, or deletes it when `before` is nullopt.
bool putBackValue(Registry& registry, const QString& key, const QString& name,
                  const std::optional<QString>& before);

// Undoes, newest first, what an earlier run left in the journal, then empties it.
// Changes made on another routing table or registry store than the ones in use
// are dropped; bad entries are skipped. Where the backend marks the client's
// routes, any marked route left over is deleted as well. Returns one message
// per line about what it did and skipped.
QStringList replayChanges(ChangeJournal& journal, RouteTable& routes, Registry& registry);

// The scope of this run's changes: the table and the store they are made on.
ChangeJournal::Scope journalScopeFor(const RouteTable& routes, const Registry& registry);

// Start-up: opens the journal under the store root and replays it on the
// platform's seams, printing the messages to stderr. Run after makePlatform and
// before anything reads the machine; hand the journal to the route and DNS owners.
std::unique_ptr<ChangeJournal> startChangeJournal(const DeployConfig& config, Platform& platform);

} // namespace vc
