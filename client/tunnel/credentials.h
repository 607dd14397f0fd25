#pragma once

#include "client/common/deployconfig.h"
#include "client/service/http.h"

#include <QList>
#include <QString>
#include <functional>

namespace vc {

// User name and password of the tunnel, and whether they are the account's own.
struct TunnelCredentials {
    QString userName;
    QString password;
    bool ownaccountdial = false;
};

enum class CredentialOutcome {
    Settled,
    CheckUnanswered, // connect check sent, empty reply: "network quality is poor"
    NoUserName,      // connect check reply gave no user name
};

struct CredentialResult {
    CredentialOutcome outcome = CredentialOutcome::Settled;
    TunnelCredentials credentials; // only meaningful when settled
    bool checkSent = false;
};

struct CredentialInputs {
    QString authType; // field 4 of the line (`marknum`)
    QString serverip;
    QString loginuser;
    QString loginpass;
    QString connectcode;
    QString sysdomainname;
};

// The form POST used for the connect check; tests put a fake in its place.
using ConnectCheckPost =
    std::function<HttpReply(const QString& address, const QList<FormField>& fields, int timeoutMs)>;

// Types "1" and "3".."7" dial with the account itself; every other type asks the service.
bool needsConnectCheck(const QString& authType);

// "http://<sysdomainname>/api/pc/int/ipcheckvcnet2112.php".
QString connectCheckAddress(const QString& sysdomainname);

// Reads a non-empty connect check reply: the account marker, separator A
// (user and tunnel password) or separator B (user only).
CredentialResult credentialsFromCheckReply(const QString& reply, const QString& loginuser,
                                           const QString& loginpass, const DeployConfig& config);

// Settles the tunnel credentials for a line, sending the connect check when the
// authentication type asks for it.
CredentialResult settleCredentials(const CredentialInputs& inputs, const DeployConfig& config,
                                   const ConnectCheckPost& post = httpPostForm);

} // namespace vc
