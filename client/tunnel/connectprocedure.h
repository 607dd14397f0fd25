#pragma once

#include "client/tunnel/connectvalues.h"
#include "client/tunnel/dialsession.h"
#include "client/tunnel/tunneldeps.h"

#include <QString>
#include <optional>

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

    // Who started a connect: a user at the window, or the redial, line change or hot
    // key, which may run with nobody there to answer a box.
    enum class Start { User, Unattended };

    void btn_connClick(Start start = Start::User);
    // Always unattended: the automatic change, the one-key switch and the hot key.
    void btn_conn2Click();
    void rb_pptpClick();
    void rb_lp2pClick();
    // A connect is between its click and its dial (its waits run the event loop).
    bool running() const { return m_running; }

private:
    enum class Variant { Full, Switch };
    void connect(Variant variant, Start start);
    // A message box for a user's connect; the status line and a balloon otherwise.
    void tell(const QString& text);
    // Everything before the attempt locks the window; false when it stopped.
    bool checksPass(bool full, const SessionFields& account);
    bool accountChecks(const SessionFields& account);
    void startRouteFetch();
    bool chooseLine(bool full);
    bool gameChecks(const SessionFields& account);
    // Mode two: the L2TP switch of the dial-up service. False when the service has
    // no parameters key; the dial then goes out in mode one.
    bool checkL2tpSwitch();
    // The tunnel's user name and password; nothing when the attempt ended here.
    std::optional<TunnelCredentials> credentials(const QString& authType, const QString& server,
                                                 const SessionFields& account);
    // Writes the entry for `serverip` and starts the dial.
    void dial(bool full, DialMode mode, const TunnelCredentials& credentials);
    void dialFailed(std::uint32_t code);
    void redStatus(const QString& text);

    TunnelDeps& d;
    DialSession& s;
    Disconnector& m_disconnector;
    DialMonitor& m_monitor;
    // Its waits run the event loop: a click, Enter or key repeat meanwhile starts nothing.
    bool m_running = false;
    bool m_unattended = false;
};

// The message for an entry or its credentials that could not be written.
QString troubleshootingText(int langindex);

} // namespace vc
