#pragma once

#include "client/tunnel/dialsession.h"
#include "client/tunnel/tunneldeps.h"

namespace vc {

// Ends tunnels: the hang-up of the dial with its phone-book entry, and the
// disconnect procedure that brings the window back to idle and undoes the
// per-connection routes and DNS servers.
class Disconnector {
public:
    // How long a hang-up waits for the connection to end.
    static constexpr int kHangUpWaitMs = 3000;
    static constexpr int kHangUpPollMs = 50;

    Disconnector(TunnelDeps& deps, DialSession& session) : d(deps), s(session) {}

    void hangupdial();
    void btn_disconnClick();
    // The same for line switching: the automatic line change keeps running.
    void btn_disconn2Click();

private:
    void disconnect(bool keepLineChange);
    void hangUpAndWait(RasHandle handle);

    TunnelDeps& d;
    DialSession& s;
};

} // namespace vc
