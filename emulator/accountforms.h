#pragma once

#include "emulator/accountchecks.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace vcemu {

struct RecordedRequest;
struct Scenario;

// The registration and the password change. A scenario's "accountforms" object
// may fix their replies; every key is optional:
//
//   "registration":   text sent as it is ("1" registration stopped, "2" name
//                     taken, "ok", anything else), or null for silence
//   "passwordchange": likewise ("1" wrong user or password, "ok", ...)
//
// Without a key the service answers itself: a registration of a new name with
// two equal passwords of six or more characters adds the account ("ok", and it
// can log in at once), a taken name gets "2"; a password change of a known
// account with its password sets the new one ("ok"), anything else gets "1".
// A fixed reply changes no account.
QString validateAccountForms(const QJsonObject& forms);

// Answers the two requests; nothing for any other. The record keeps the fields
// in the order sent with every password value masked, in the body too.
std::optional<AccountReply> accountFormReply(Scenario& scenario, const QString& role,
                                             RecordedRequest& rec);

} // namespace vcemu
