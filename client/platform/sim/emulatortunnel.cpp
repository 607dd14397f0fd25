/*
 * Reaches the emulator only through the request functions it was given. decide posts a dial's
 * server and credentials and turns the JSON reply into a TunnelDecision. authority wraps a copy of
 * this object for the machine. applyDrops reads the session list and drops the machine connections
 * whose sessions ended. A missing post function, a failed request or a malformed reply all make a
 * dial fail with kNoAnswerError.
 */
#include "client/platform/sim/emulatortunnel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace vc {

EmulatorTunnel::EmulatorTunnel(EmulatorRequests requests, QString base, int timeoutMs)
    : requests_(std::move(requests)), base_(std::move(base)), timeoutMs_(timeoutMs) {}

TunnelDecision EmulatorTunnel::decide(const RasEntry& entry, const RasDialParams& params) const {
    const std::optional<QString> reply =
        requests_.post ? requests_.post(base_ + QStringLiteral("/__vcemu/tunnel/dial"),
                                        {{QStringLiteral("server"), entry.server},
                                         {QStringLiteral("user"), params.userName},
                                         {QStringLiteral("password"), params.password}},
                                        timeoutMs_)
                       : std::nullopt;
    // A missing reply parses as an empty document, which the next check rejects.
    const QJsonDocument doc = QJsonDocument::fromJson(reply.value_or(QString()).toUtf8());
    const QJsonValue error = doc.object().value(QStringLiteral("error"));
    if (!reply || !doc.isObject() || !error.isDouble())
        return {kNoAnswerError, {}};
    const double code = error.toDouble();
    // A code such as -1 or 70000 is treated as no answer, not passed on as an error.
    if (code < 0 || code > 0xffff)
        return {kNoAnswerError, {}};
    TunnelDecision d;
    d.error = static_cast<std::uint32_t>(code);
    d.clientAddress = doc.object().value(QStringLiteral("clientaddress")).toString();
    // A success whose client address is not a dotted quad fails here with 678 instead of reaching
    // the machine.
    if (d.error == 0 && !SimMachine::toNet(d.clientAddress))
        d.error = kNoAnswerError;
    return d;
}

TunnelAuthority EmulatorTunnel::authority() const {
    // Captures a copy of this object, so the authority outlives the object it came from.
    return [self = *this](const RasEntry& entry, const RasDialParams& params) {
        return self.decide(entry, params);
    };
}

int EmulatorTunnel::applyDrops(SimMachine& machine) const {
    const QString text =
        requests_.get
            ? requests_.get(base_ + QStringLiteral("/__vcemu/tunnel/sessions"), timeoutMs_)
            : QString();
    QSet<QString> ended;
    // A failed GET gives empty text, which parses to an empty array, so nothing is dropped.
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("dropped")).toBool())
            ended.insert(o.value(QStringLiteral("clientaddress")).toString());
    }
    int dropped = 0;
    for (const RasConnection& c : machine.connections()) {
        const QString address = machine.clientAddress(c.handle);
        // Only connected handles report a client address, so dials still in progress are never
        // matched.
        if (!address.isEmpty() && ended.contains(address) && machine.dropConnection(c.handle))
            ++dropped;
    }
    return dropped;
}

} // namespace vc
