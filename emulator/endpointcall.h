#pragma once

#include "emulator/recorder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace vcemu {

struct Account;
struct Scenario;
class TunnelServers;

// What the service sends when it refuses a JSON request.
inline const QString kRefusedJson = QStringLiteral("{\"id\":\"0\"}");

// One request to an endpoint, as its handler sees it: the form fields of a POST
// endpoint or the query of a GET one, and what the handler finds goes to the record.
struct EndpointCall {
    const Scenario& scenario;
    RecordedRequest& rec;
    const QList<RecordedField>& params;
    QString paramsName; // "fields" or "query", for the notes
    const std::function<QString(const QString&)>& substitute;

    QString param(const char* name) const;
    // Notes when the parameters were not sent as `names`, in that order.
    void expectParams(const QStringList& names);
    void refuse(const QString& why);
    void checkCode(const QString& got, const QString& expected, const char* name);
    // The account named by the request when its password matches; refuses otherwise.
    const Account* accountOrRefuse(const QString& user);
};

// One handler per kind of endpoint; each returns the reply text.
QString answerDomainCheck(EndpointCall& call);
QString answerConfigCheck(EndpointCall& call);
QString answerUserCheck(EndpointCall& call);
QString answerLineList(EndpointCall& call);
QString answerRouteList(EndpointCall& call);
QString answerConnectCheck(EndpointCall& call, TunnelServers& tunnels);

} // namespace vcemu
