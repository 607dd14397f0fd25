#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

namespace vcemu {

struct RecordedRequest;
struct Scenario;

// Per-account answers of the session checks, the account's "sessionchecks"
// object in a scenario; every key is optional:
//
//   "statusreport": text of the status report's reply (default empty)
//   "datecheck":    text of the date check's reply (default empty), e.g. "expire",
//                   "剩余天数:3", "remaind day:2"
//   "ipshow":       the address display's reply: an object written as JSON, a text
//                   sent as it is (malformed JSON, empty), or null for silence (the
//                   request is read and never answered); default {"id":"0"}
//   "userback":     the re-check's reply: an object laid over the account's
//                   user-check fields, a text, or null; default those fields
QString validateSessionChecks(const QJsonObject& checks);

struct AccountReply {
    QString text;
    bool silent = false; // never answered
};

// Answers the four session checks and serves the four account pages and the two
// legal pages (each showing the query it was opened with); nothing for any other
// request. Oddities go to the record's notes, refusals set `refused`.
std::optional<AccountReply> accountReply(const Scenario& scenario, const QString& role,
                                         RecordedRequest& rec,
                                         const std::function<QString(const QString&)>& substitute);

} // namespace vcemu
