/*
 * Dial decisions go to the emulator through a tunnel with the long answer time-out. A timer on the
 * owning thread fires every kPollMs and hands the drop check to the worker thread; that check
 * holds its own short-time-out tunnel and a share of the machine.
 */
#include "client/platform/sim/emulatorlink.h"

#include "client/common/deployconfig.h"
#include "client/platform/sim/simmachine.h"

namespace vc {

EmulatorLink::EmulatorLink(std::shared_ptr<SimMachine> machine, const EmulatorRequests& requests,
                           const HostPort& tunnels)
    : m_machine(std::move(machine)),
      m_dropCheck(
          [machine = m_machine,
           tunnel = EmulatorTunnel(requests, QStringLiteral("http://") + tunnels.authority(),
                                   kPollMs)] { tunnel.applyDrops(*machine); }) {
    // authority() copies this tunnel into the machine, so the local can go out of scope when the
    // constructor returns.
    const EmulatorTunnel dialer(requests, QStringLiteral("http://") + tunnels.authority(),
                                kDialAnswerMs);
    m_machine->setTunnelAuthority(dialer.authority());
    m_poll.setInterval(kPollMs);
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        // Only while a tunnel is up or being dialled; a check still running is left alone.
        if (!m_machine->connections().empty())
            m_dropCheck.execute();
    });
    m_poll.start();
}

} // namespace vc
