#pragma once

#include "client/platform/sim/simmachine.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

namespace vc {

// How the glue reaches the emulator. The program hands in its own requests, so
// the simulated machine needs no request layer of its own.
struct EmulatorRequests {
    using Fields = QList<QPair<QString, QString>>;
    // A form POST: the reply's text, nullopt when the request failed.
    std::function<std::optional<QString>(const QString& address, const Fields& fields,
                                         int timeoutMs)>
        post;
    // A GET: the reply's text, empty when the request failed.
    std::function<QString(const QString& address, int timeoutMs)> get;
};

// The simulated dial-up service asks the emulator's tunnel servers whether a dial
// may come up: POST <base>/__vcemu/tunnel/dial with server, user and password.
// The request blocks the caller; the time-out keeps that short when the servers
// hang, and a dial that got no answer fails like one whose server is silent (678).
class EmulatorTunnel {
public:
    static constexpr std::uint32_t kNoAnswerError = 678;

    // `base` is "http://127.x.y.z:port" of any role of the emulator.
    EmulatorTunnel(EmulatorRequests requests, QString base, int timeoutMs = 3000);

    TunnelDecision decide(const RasEntry& entry, const RasDialParams& params) const;
    // A copy of this object as the machine's authority.
    TunnelAuthority authority() const;

    // Drops the machine's connections whose sessions the far end has ended;
    // returns how many it dropped.
    int applyDrops(SimMachine& machine) const;

private:
    EmulatorRequests requests_;
    QString base_;
    int timeoutMs_;
};

} // namespace vc
