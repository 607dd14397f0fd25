#pragma once

#include "client/tunnel/dialsession.h"
#include "client/tunnel/tunneldeps.h"

#include <QString>

namespace vc {

class DialMonitor;
class Disconnector;
struct SessionFields;

// Turns the selected line into a running dial. The full connect is the user's
// (and the redial's); the switch connect is line switching's, without the
// account windows, the smart choice, the game and session checks and the arming
// of the automatic line change.
class ConnectProcedure {
public:
    // Key of the remote-access manager's parameters under HKEY_LOCAL_MACHINE.
    static constexpr QLatin1StringView kRasManKey{
        "\\SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters\\"};

    ConnectProcedure(TunnelDeps& deps, DialSession& session, Disconnector& disconnector,
                     DialMonitor& monitor)
        : d(deps), s(session), m_disconnector(disconnector), m_monitor(monitor) {}

    void btn_connClick();
    void btn_conn2Click();
    void rb_pptpClick();
    void rb_lp2pClick();

private:
    enum class Variant { Full, Switch };
    void connect(Variant variant);
    bool accountChecks(const SessionFields& account);
    void startRouteFetch();
    bool chooseLine(bool full);
    bool gameChecks(const SessionFields& account);
    // Mode two: the L2TP switch of the dial-up service. False when the service has
    // no parameters key; the dial then goes out in mode one.
    bool checkL2tpSwitch();
    void dialFailed(std::uint32_t code);
    void redStatus(const QString& text);

    TunnelDeps& d;
    DialSession& s;
    Disconnector& m_disconnector;
    DialMonitor& m_monitor;
};

// The message for an entry or its credentials that could not be written.
QString troubleshootingText(int langindex);

} // namespace vc
