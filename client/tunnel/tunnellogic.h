#pragma once

#include "client/tunnel/connectprocedure.h"
#include "client/tunnel/dialmonitor.h"
#include "client/tunnel/dialsession.h"
#include "client/tunnel/disconnector.h"
#include "client/tunnel/tunneldeps.h"

namespace vc {

// Connecting, watching and ending the tunnel, over one set of connection values.
class TunnelLogic {
public:
    explicit TunnelLogic(TunnelDeps deps)
        : m_deps(withSystemDefaults(std::move(deps))), m_disconnector(m_deps, m_session),
          m_monitor(m_deps, m_session, m_disconnector),
          m_connect(m_deps, m_session, m_disconnector, m_monitor) {}
    TunnelLogic(const TunnelLogic&) = delete;
    TunnelLogic& operator=(const TunnelLogic&) = delete;

    TunnelDeps& deps() { return m_deps; }
    DialSession& session() { return m_session; }
    const DialSession& session() const { return m_session; }
    ConnectProcedure& connect() { return m_connect; }
    DialMonitor& monitor() { return m_monitor; }
    const DialMonitor& monitor() const { return m_monitor; }
    Disconnector& disconnector() { return m_disconnector; }

private:
    TunnelDeps m_deps;
    DialSession m_session;
    Disconnector m_disconnector;
    DialMonitor m_monitor;
    ConnectProcedure m_connect;
};

} // namespace vc
