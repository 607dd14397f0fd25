/*
 * Settles the tunnel's user name and password for a line from its authentication type. Type "1"
 * dials with the account's own name and password. Types "3" to "7" put a realm in front of the
 * user name. Every other type posts a connect check to the service and reads the credentials from
 * its reply. The outcome reports an unanswered check or a reply that carried no user name.
 */
#include "client/tunnel/credentials.h"

#include "client/common/codec.h"
#include "client/common/stringtool.h"
#include "client/service/endpoints.h"

namespace vc {

bool needsConnectCheck(const QString& authType) {
    static const QStringList own{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"),
                                 QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")};
    return !own.contains(authType);
}

QString connectCheckAddress(const QString& sysdomainname) {
    HostValues hosts;
    hosts.sysdomainname = sysdomainname;
    return fillPlaceholders(QString(kIpCheck), hosts);
}

CredentialResult credentialsFromCheckReply(const QString& reply, const QString& loginuser,
                                           const QString& loginpass, const DeployConfig& config) {
    CredentialResult result;
    result.checkSent = true;
    TunnelCredentials& c = result.credentials;
    // A reply equal to the account marker means the service wants the account's own name and
    // password.
    if (reply == config.accountMarker) {
        c = {loginuser, loginpass, true};
        return result;
    }
    const TenFields a = splitTen(reply, config.separatorA);
    // Field 1 after separator A holds the tunnel password. When it is present, the user name is
    // base64-decoded twice and the password is unscrambled, so the tunnel does not use the
    // account's password. When it is empty, the reply is split again on separator B and only the
    // user name comes from it.
    if (!a[1].isEmpty()) {
        c = {decode64(decode64(a[0])), decodeScrambledB(a[1]), false};
    } else {
        const TenFields b = splitTen(reply, config.separatorB);
        c = {decode64(decode64(b[1])), loginpass, true};
    }
    // An empty user name after decoding fails the attempt. The credentials are cleared so that a
    // half-filled pair is never dialled.
    if (c.userName.isEmpty()) {
        result.outcome = CredentialOutcome::NoUserName;
        c = {};
    }
    return result;
}

CredentialResult settleCredentials(const CredentialInputs& in, const DeployConfig& config,
                                   const ConnectCheckPost& post) {
    CredentialResult result;
    if (in.authType == QLatin1String("1")) {
        result.credentials = {in.loginuser, in.loginpass, true};
        return result;
    }
    if (!needsConnectCheck(in.authType)) {
        // The tunnel servers read the realm from the user name.
        result.credentials = {config.realmPrefix + in.authType + QLatin1Char('\\') + in.loginuser,
                              in.loginpass, true};
        return result;
    }
    const QList<FormField> fields{{QStringLiteral("serverip"), in.serverip},
                                  {QStringLiteral("username"), in.loginuser},
                                  {QStringLiteral("Upassword"), in.loginpass},
                                  {QStringLiteral("checkcode"), in.connectcode}};
    // With no post function the reply stays empty, which is reported the same way as a check that
    // went unanswered.
    const QString reply =
        post ? post(connectCheckAddress(in.sysdomainname), fields, kConnectCheckReadTimeoutMs).text
             : QString();
    if (reply.isEmpty()) {
        result.checkSent = true;
        result.outcome = CredentialOutcome::CheckUnanswered;
        return result;
    }
    return credentialsFromCheckReply(reply, in.loginuser, in.loginpass, config);
}

} // namespace vc
