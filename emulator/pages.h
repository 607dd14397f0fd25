#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

namespace vcemu {

struct RecordedRequest;
struct Scenario;

// A page in the service's colours (the login window's placeholder uses the same,
// so a loaded banner does not flash).
QString htmlPage(const QString& codePage, const QString& title, const QString& body);

// The configuration reply as `user` gets it: the scenario's, shaped by the account.
QJsonObject configFor(const Scenario& scenario, const QString& user);

// The page a browser view loads at this role and path: the banners on the web
// role, or a page the configuration names at `here` (the role's authority).
// Game pages note a wrong query in the record.
std::optional<QString> configuredPage(const Scenario& scenario, const QString& role,
                                      const QString& here, RecordedRequest& rec,
                                      const std::function<QString(const QString&)>& substitute);

// The game host's selection pages and the choice they make at the account that
// the game page's cookie names. A game page (`pageText` already set) gets the
// cookie to send; a selection page is put in `pageText`.
QByteArray gameSelection(Scenario& scenario, RecordedRequest& rec,
                         std::optional<QString>& pageText);

} // namespace vcemu
