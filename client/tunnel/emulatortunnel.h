#pragma once

#include "client/platform/sim/simmachine.h"

#include <QString>

namespace vc {

// The simulated dial-up service asks the emulator's tunnel servers whether a dial
// may come up: POST <base>/__vcemu/tunnel/dial with server, user and password.
// The request blocks the caller; the time-out keeps that short when the servers
// hang, and a dial that got no answer fails like one whose server is silent (678).
class EmulatorTunnel {
public:
    static constexpr std::uint32_t kNoAnswerError = 678;

    // `base` is "http://127.x.y.z:port" of any role of the emulator.
    explicit EmulatorTunnel(QString base, int timeoutMs = 3000);

    TunnelDecision decide(const RasEntry& entry, const RasDialParams& params) const;
    // A copy of this object as the machine's authority.
    TunnelAuthority authority() const;

    // Drops the machine's connections whose sessions the far end has ended;
    // returns how many it dropped.
    int applyDrops(SimMachine& machine) const;

private:
    QString base_;
    int timeoutMs_;
};

} // namespace vc
