#pragma once

#include "client/tunnel/dialsession.h"
#include "client/tunnel/tunneldeps.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace vc {

class Disconnector;

// Watches a dial once it has started: decides its outcome, tells the user about
// a new connection and shows the traffic while the tunnel is up. Every handler
// is a timer tick of the main window.
class DialMonitor {
public:
    static constexpr int kIpshowRetryMs[] = {5000, 10000};

    DialMonitor(TunnelDeps& deps, DialSession& session, Disconnector& disconnector)
        : d(deps), s(session), m_disconnector(disconnector) {}

    // The dial's progress notifications land here.
    void dialProgress(RasHandle handle, std::uint32_t state, std::uint32_t error);

    void dialupstatusTimer();
    void dialupcheckTimer();
    void Timer2Timer();
    void rast12Timer();

    // The tunnel's client address, empty when it cannot be read.
    QString clientAddress() const;
    // Reads the dial state of `connhandle` into the state number.
    std::uint32_t readDialState();

private:
    void connectedActions(bool fromCheck);
    void failureActions(std::uint32_t code);
    void showGame();
    void startIpshow();
    // Switches to the next line at once when the automatic change is running.
    void changeLineNow();

    TunnelDeps& d;
    DialSession& s;
    Disconnector& m_disconnector;
};

// The automatic change's period from its preference text: (seconds + 10) x 1000,
// or nothing when it is off, empty, not a number or below 30 seconds.
std::optional<int> autoChangeInterval(const QString& aclcheck, const QString& acltime);

} // namespace vc
