// The connect check: the tunnel credentials for a line, as the account's entry asks.

#include "emulator/codes.h"
#include "emulator/endpointcall.h"
#include "emulator/scenario.h"
#include "emulator/tunnelservers.h"

namespace vcemu {

QString answerConnectCheck(EndpointCall& call, TunnelServers& tunnels) {
    call.expectParams({QStringLiteral("serverip"), QStringLiteral("username"),
                       QStringLiteral("Upassword"), QStringLiteral("checkcode")});
    const QString user = call.param("username");
    if (const Account* account = call.accountOrRefuse(user))
        call.checkCode(call.param("checkcode"),
                       expectedConnectCode(user, account->password, call.scenario.salts),
                       "checkcode");
    return call.rec.refused ? QString()
                            : tunnels.connectCheckReply(call.scenario, *call.scenario.account(user),
                                                        call.param("serverip"));
}

} // namespace vcemu
