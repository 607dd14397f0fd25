#pragma once

#include "client/base/workerthread.h"
#include "client/platform/sim/emulatortunnel.h"

#include <QTimer>
#include <memory>

namespace vc {

struct HostPort;
class SimMachine;

// Puts the emulator's tunnel servers behind the simulated dial-up service: dials
// are decided by the emulator at `tunnels`, and sessions it drops are dropped on
// the machine too (polled every two seconds off the UI thread).
class EmulatorLink {
public:
    static constexpr int kPollMs = 2000;
    // Longer than the 17 s dial check, so a server that never answers is seen as one.
    static constexpr int kDialAnswerMs = 30000;

    EmulatorLink(std::shared_ptr<SimMachine> machine, const EmulatorRequests& requests,
                 const HostPort& tunnels);
    EmulatorLink(const EmulatorLink&) = delete;
    EmulatorLink& operator=(const EmulatorLink&) = delete;

private:
    std::shared_ptr<SimMachine> m_machine;
    QTimer m_poll;
    WorkerThread m_dropCheck; // last: joined before the rest goes
};

} // namespace vc
