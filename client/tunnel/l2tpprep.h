#pragma once

#include "client/base/appstate.h"
#include "client/base/view.h"
#include "client/platform/registry.h"
#include "client/platform/servicecontrol.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vc {

// Switches IPsec off for L2TP and restarts the remote-access services so that
// they read the switch: the service host that runs them is terminated and the
// services the tunnel needs are started again.
class L2tpPreparation {
public:
    using WaitFn = std::function<void(int ms)>;

    static const QString prohibitIpSecKey;  // under HKEY_LOCAL_MACHINE
    static const QString prohibitIpSecName; // 32-bit integer, 1 = IPsec off
    static const QStringList restartedServices;

    // `wait` defaults to `delay`; it pumps events, so any handler may run inside.
    L2tpPreparation(Registry& registry, ServiceControl& services, ProcessList& processes,
                    MessageView& view, const AppState& app, WaitFn wait = WaitFn());

    // About 16 s when the service host is found, at once otherwise. A call made
    // from inside one of its own waits returns at once.
    void preparel2tp();
    // Handler of the hidden menu item `L2TPQ1`.
    void L2TPQ1Click();

    bool running() const { return m_running; }

    // The pid of the shared service host, 0 when there is none.
    static std::uint32_t findServiceHost(const ProcessList& processes);

private:
    Registry& m_registry;
    ServiceControl& m_services;
    ProcessList& m_processes;
    MessageView& m_view;
    const AppState& m_app;
    WaitFn m_wait;
    bool m_running = false;
};

} // namespace vc
