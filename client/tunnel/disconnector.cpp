/*
 * Ends tunnels. `hangupdial` hangs up the dial's handle and any active connection still using the
 * attempt's entry, then deletes that entry. `disconnect` resets the window, stops the connection's
 * timers and hands over to `hangupdial` before releasing routes and DNS servers. The two button
 * handlers differ only in whether the automatic line change keeps running.
 */
#include "client/tunnel/disconnector.h"

#include "client/base/appstate.h"
#include "client/base/guarded.h"
#include "client/base/maintimers.h"
#include "client/common/langtext.h"
#include "client/platform/ras.h"
#include "client/routing/routemanager.h"
#include "client/service/session.h"
#include "client/tunnel/connectcontrols.h"
#include "client/tunnel/tunnelview.h"

namespace vc {

void Disconnector::hangUpAndWait(RasHandle handle) {
    guarded([&] {
        d.ras.hangUp(handle);
        // Polls every 50 ms for at most 3000 ms, so 60 status reads. It stops early once the
        // connection reports disconnected or its handle has become invalid. When there is no
        // `sleep`, the polls run back to back.
        for (int waited = 0; waited < kHangUpWaitMs; waited += kHangUpPollMs) {
            const RasStatus status = d.ras.status(handle);
            if (status.state == rasstate::Disconnected || status.error == rasErrorInvalidHandle)
                break;
            if (d.sleep)
                d.sleep(kHangUpPollMs);
        }
    });
}

void Disconnector::hangupdial() {
    if (s.connhandle != 0) {
        hangUpAndWait(s.connhandle);
        // The handle is cleared only after the wait, so the poll can still query it.
        s.connhandle = 0;
    }
    // A "connected" seen just before the hang-up must not bring up a tunnel that is gone.
    s.dialstate = rasErrorInvalidHandle;
    guarded([&] {
        // An entry that does not exist has nothing to hang up or delete.
        if (!d.ras.entryExists(s.dialentryname))
            return;
        const std::vector<RasConnection> active = d.ras.connections();
        // Only the first active connection is compared with the entry name. Any other connection
        // using the entry is not hung up here.
        if (!active.empty() && active.front().entryName == s.dialentryname)
            hangUpAndWait(active.front().handle);
        d.ras.deleteEntry(s.dialentryname);
        d.ras.deleteEntry(s.dialentryname);
    });
}

void Disconnector::btn_disconnClick() {
    disconnect(false);
}

void Disconnector::btn_disconn2Click() {
    disconnect(true);
}

void Disconnector::disconnect(bool keepLineChange) {
    const int lang = d.app.langindex;
    d.view.setStatuslabel(
        langText(lang, QStringLiteral("disconnecting...."), QStringLiteral("正在断开")),
        StatusColour::Window);
    unlockWindow(d.view, true);
    d.timers.rast12.stop();
    d.timers.statuscheck.stop();
    d.timers.datecheck.stop();
    d.app.vpnconnected = false;

    // The "disconnecting" text is replaced at once, before the hang-up runs.
    d.view.setStatuslabel(
        langText(lang, QStringLiteral("Disconected"), QStringLiteral("连接已经断开")),
        StatusColour::Keep);
    showNoTunnel(d.view, lang);
    d.mysession.setValue(&SessionFields::ipremote, QString());

    // The statistics are reset while `connhandle` is still set, because `hangupdial` clears it.
    guarded([&] { d.ras.resetStatistics(s.connhandle); });
    d.timers.dialupcheck.stop();
    d.timers.autodialstatus.stop();
    hangupdial();
    // Only a user's disconnect stops the automatic change. A switch keeps it running, so the
    // change can dial the next line.
    if (!keepLineChange)
        d.timers.autochangeline.stop();
    // Routes and DNS servers of this connection; each undo is guarded inside.
    d.routing.disconnectRelease();
}

} // namespace vc
