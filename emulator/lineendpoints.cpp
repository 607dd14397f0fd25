// The line host's lists: the catalogue (both line lists) and the route list.

#include "emulator/codes.h"
#include "emulator/endpointcall.h"
#include "emulator/routelist.h"
#include "emulator/scenario.h"

#include <QJsonValue>
#include <QRegularExpression>

namespace vcemu {

// Checks the three parameters and the "&&" separators of the raw query; a wrong separator only
// adds a note. An unknown user refuses the call. For a known user, viewstr must match the code
// derived from the user and password. The configured localiprange, when present, is compared after
// substitution but noted in its raw form. A refused call answers an empty body.
QString answerLineList(EndpointCall& call) {
    call.expectParams(
        {QStringLiteral("viewstr"), QStringLiteral("viewuser"), QStringLiteral("localiprange")});
    static const QRegularExpression doubled(
        QStringLiteral("^viewstr=[^&]*&&viewuser=[^&]*&&localiprange=[^&]*$"));
    if (!doubled.match(call.rec.query).hasMatch())
        call.rec.notes << QStringLiteral("query is not in the \"&&\" form");
    const QString user = call.param("viewuser");
    const Account* account = call.scenario.account(user);
    if (!account)
        call.refuse(QStringLiteral("unknown user \"%1\"").arg(user));
    else
        call.checkCode(call.param("viewstr"), expectedViewStr(user, account->password), "viewstr");
    const QJsonValue range = call.scenario.config.value(QStringLiteral("localiprange"));
    if (!range.isUndefined() &&
        call.param("localiprange") != call.substitute(range.toVariant().toString()))
        call.rec.notes << QStringLiteral("localiprange \"%1\" is not the configured \"%2\"")
                              .arg(call.param("localiprange"), range.toVariant().toString());
    return call.rec.refused ? QString() : call.scenario.catalogue.toIni();
}

// The checkcode is checked before the account lookup. account is dereferenced only on the branch
// where the call was not refused. An account without routeinfo gets the no-game route list.
QString answerRouteList(EndpointCall& call) {
    call.expectParams(
        {QStringLiteral("UserID"), QStringLiteral("Upassword"), QStringLiteral("checkcode")});
    const QString user = call.param("UserID");
    call.checkCode(call.param("checkcode"), expectedCheckCode(user), "checkcode");
    const Account* account = call.accountOrRefuse(user);
    return call.rec.refused ? kRefusedJson
                            : routeListReply(account->routeinfo.value_or(routeListNoGame()));
}

} // namespace vcemu
