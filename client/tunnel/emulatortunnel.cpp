/*
 * Lets a tunnel dial be decided by an HTTP emulator rather than a real server. `decide` posts the
 * entry's server and the dial's user name and password, then maps the JSON reply to an error code
 * and a client address. `authority` wraps `decide` as a callable. `applyDrops` fetches the
 * emulator's session list and drops every machine connection whose client address the emulator
 * marks as dropped.
 */
#include "client/tunnel/emulatortunnel.h"

#include "client/service/http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace vc {

EmulatorTunnel::EmulatorTunnel(QString base, int timeoutMs)
    : base_(std::move(base)), timeoutMs_(timeoutMs) {}

TunnelDecision EmulatorTunnel::decide(const RasEntry& entry, const RasDialParams& params) const {
    const HttpReply reply = httpPostForm(base_ + QStringLiteral("/__vcemu/tunnel/dial"),
                                         {{QStringLiteral("server"), entry.server},
                                          {QStringLiteral("user"), params.userName},
                                          {QStringLiteral("password"), params.password}},
                                         timeoutMs_);
    const QJsonDocument doc = QJsonDocument::fromJson(reply.text.toUtf8());
    const QJsonValue error = doc.object().value(QStringLiteral("error"));
    // A failed request, a reply that is not a JSON object, or a missing or non-numeric "error" all
    // count as no answer.
    if (reply.failed || !doc.isObject() || !error.isDouble())
        return {kNoAnswerError, {}};
    const double code = error.toDouble();
    // Codes below 0 or above 0xffff are treated as no answer rather than converted.
    if (code < 0 || code > 0xffff)
        return {kNoAnswerError, {}};
    TunnelDecision d;
    d.error = static_cast<std::uint32_t>(code);
    d.clientAddress = doc.object().value(QStringLiteral("clientaddress")).toString();
    // A success needs a client address that `SimMachine::toNet` accepts. Without one, success is
    // turned into no answer.
    if (d.error == 0 && !SimMachine::toNet(d.clientAddress))
        d.error = kNoAnswerError;
    return d;
}

TunnelAuthority EmulatorTunnel::authority() const {
    // The lambda captures a copy of this object, so the callable does not depend on this object's
    // lifetime.
    return [self = *this](const RasEntry& entry, const RasDialParams& params) {
        return self.decide(entry, params);
    };
}

int EmulatorTunnel::applyDrops(SimMachine& machine) const {
    const QString text =
        httpGetText(base_ + QStringLiteral("/__vcemu/tunnel/sessions"), timeoutMs_);
    QSet<QString> ended;
    // A reply that is not a JSON array reads as an empty array, so nothing is dropped.
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("dropped")).toBool())
            ended.insert(o.value(QStringLiteral("clientaddress")).toString());
    }
    int dropped = 0;
    for (const RasConnection& c : machine.connections()) {
        const QString address = machine.clientAddress(c.handle);
        // Connections with no client address are skipped. Only drops that `dropConnection`
        // confirms are counted.
        if (!address.isEmpty() && ended.contains(address) && machine.dropConnection(c.handle))
            ++dropped;
    }
    return dropped;
}

} // namespace vc
