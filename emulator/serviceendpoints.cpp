#include "emulator/serviceendpoints.h"

#include "emulator/endpointcall.h"
#include "emulator/httpserver.h"
#include "emulator/scenario.h"

namespace vcemu {

namespace {

const QList<Endpoint>& endpoints() {
    static const QList<Endpoint> table{
        {QStringLiteral("/api/pc/int/domaincheckvcnet2112.php"),
         {QStringLiteral("seed")},
         QStringLiteral("POST"),
         EndpointKind::DomainCheck},
        {QStringLiteral("/api/pc/int/mainnetcheckvcnet2112.php"),
         {QStringLiteral("sys")},
         QStringLiteral("GET"),
         EndpointKind::ConfigCheck},
        {QStringLiteral("/api/pc/int/baknetcheckvcnet2112.php"),
         {QStringLiteral("backupseed")},
         QStringLiteral("GET"),
         EndpointKind::ConfigCheck},
        {QStringLiteral("/api/pc/int/usercheckvcnet2112.php"),
         {QStringLiteral("sys"), QStringLiteral("sysfallback")},
         QStringLiteral("POST"),
         EndpointKind::UserCheck},
        {QStringLiteral("/api/pc/int/linelistvcnet2112.php"),
         {QStringLiteral("sys2")},
         QStringLiteral("GET"),
         EndpointKind::LineList},
        {QStringLiteral("/api/pc/int/flushlinelistvcnet2112.php"),
         {QStringLiteral("sys2")},
         QStringLiteral("GET"),
         EndpointKind::LineList},
        {QStringLiteral("/api/pc/int/routelistvcnet2112.php"),
         {QStringLiteral("sys2")},
         QStringLiteral("POST"),
         EndpointKind::RouteList},
        {QStringLiteral("/api/pc/int/ipcheckvcnet2112.php"),
         {QStringLiteral("sys")},
         QStringLiteral("POST"),
         EndpointKind::ConnectCheck},
    };
    return table;
}

} // namespace

const Endpoint* findEndpoint(const QString& path, const QString& role) {
    const Endpoint* found = nullptr;
    for (const Endpoint& e : endpoints())
        if (e.path == path && e.roles.contains(role))
            found = &e;
    return found;
}

QString EndpointCall::param(const char* name) const {
    return valueOf(params, QString::fromLatin1(name));
}

void EndpointCall::expectParams(const QStringList& names) {
    expectNames(params, names, paramsName, rec.notes);
}

void EndpointCall::refuse(const QString& why) {
    rec.refused = true;
    rec.notes << why;
}

void EndpointCall::checkCode(const QString& got, const QString& expected, const char* name) {
    if (got != expected)
        refuse(QStringLiteral("%1 \"%2\" does not match \"%3\"")
                   .arg(QString::fromLatin1(name), got, expected));
}

const Account* EndpointCall::accountOrRefuse(const QString& user) {
    const Account* account = scenario.account(user);
    if (account && account->password == param("Upassword"))
        return account;
    refuse(QStringLiteral("unknown user or wrong password for \"%1\"").arg(user));
    return nullptr;
}

QString answerEndpoint(const Endpoint& endpoint, const HttpRequest& req, RecordedRequest& rec,
                       const Scenario& scenario, TunnelServers& tunnels,
                       const std::function<QString(const QString&)>& substitute) {
    if (rec.method != endpoint.method) {
        rec.refused = true;
        rec.notes << QStringLiteral("method %1, expected %2").arg(rec.method, endpoint.method);
    }
    const bool post = endpoint.method == QLatin1String("POST");
    if (post && rec.method == QLatin1String("POST") && rec.fields.isEmpty() && !req.body.isEmpty())
        rec.notes << QStringLiteral("body is not a form (Content-Type \"%1\")")
                         .arg(QString::fromLatin1(req.header("Content-Type")));
    EndpointCall call{scenario, rec, post ? rec.fields : rec.queryItems,
                      post ? QStringLiteral("fields") : QStringLiteral("query"), substitute};
    switch (endpoint.kind) {
    case EndpointKind::DomainCheck:
        return answerDomainCheck(call);
    case EndpointKind::ConfigCheck:
        return answerConfigCheck(call);
    case EndpointKind::UserCheck:
        return answerUserCheck(call);
    case EndpointKind::LineList:
        return answerLineList(call);
    case EndpointKind::RouteList:
        return answerRouteList(call);
    case EndpointKind::ConnectCheck:
        return answerConnectCheck(call, tunnels);
    }
    return {};
}

} // namespace vcemu
