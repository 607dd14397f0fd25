#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vcemu {

struct HttpRequest;
struct RecordedRequest;
struct Scenario;
class TunnelServers;

enum class EndpointKind { DomainCheck, ConfigCheck, UserCheck, LineList, RouteList, ConnectCheck };

// An endpoint of the service's interface: the roles that serve it and its method.
struct Endpoint {
    QString path;
    QStringList roles;
    QString method;
    EndpointKind kind;
};

// The endpoint at this path on this role; null when there is none.
const Endpoint* findEndpoint(const QString& path, const QString& role);

// Answers a request to `endpoint` by its kind's handler. A wrong method or a
// code that does not match refuses the request as the service does; other
// oddities are noted in the record.
QString answerEndpoint(const Endpoint& endpoint, const HttpRequest& req, RecordedRequest& rec,
                       const Scenario& scenario, TunnelServers& tunnels,
                       const std::function<QString(const QString&)>& substitute);

} // namespace vcemu
