/*
 * Follows a dial after it starts. Progress notifications and status reads store the RAS state in
 * the shared session. `dialupstatusTimer` reacts to that stored state, while `dialupcheckTimer`
 * reads the state directly once the time allowed for the dial has run out. Both paths end in the
 * connected actions or in one of two teardowns. Each teardown hangs up through the disconnector,
 * releases routes and may switch line at once. `Timer2Timer` and `rast12Timer` then announce the
 * connection and show the traffic while the tunnel is up.
 */
#include "client/tunnel/dialmonitor.h"

#include "client/base/appstate.h"
#include "client/base/guarded.h"
#include "client/base/maintimers.h"
#include "client/base/view.h"
#include "client/common/langtext.h"
#include "client/lines/lineprobes.h"
#include "client/routing/dnsmanager.h"
#include "client/routing/routemanager.h"
#include "client/service/session.h"
#include "client/settings/preferences.h"
#include "client/tunnel/connectcontrols.h"
#include "client/tunnel/dialtexts.h"
#include "client/tunnel/disconnector.h"
#include "client/tunnel/tunnelview.h"

#include <limits>

namespace vc {

std::optional<int> autoChangeInterval(const QString& aclcheck, const QString& acltime) {
    if (!Preferences::on(aclcheck) || acltime.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Example: "60" gives (60 + 10) × 1000 = 70000 ms. "29" or "abc" gives nothing.
    const qlonglong seconds = acltime.trimmed().toLongLong(&ok);
    if (!ok || seconds < 30)
        return std::nullopt;
    // A huge text gives the longest period a timer can hold rather than an overflow.
    constexpr qlonglong longest = std::numeric_limits<int>::max() / 1000;
    return int(std::min(seconds + 10, longest) * 1000);
}

void DialMonitor::dialProgress(RasHandle handle, std::uint32_t state, std::uint32_t error) {
    // Notifications of an attempt that has been hung up meanwhile change nothing.
    if (handle == 0 || handle != s.connhandle)
        return;
    // A non-zero error replaces the state, so the stored number falls in the error range that
    // `dialupstatusTimer` checks.
    s.dialstate = error != 0 ? error : state;
}

std::uint32_t DialMonitor::readDialState() {
    if (s.connhandle == 0) {
        s.dialstate = rasErrorInvalidHandle;
        return s.dialstate;
    }
    // Any error from the status read, including an invalid handle, is stored in place of the state
    // and so ends the attempt on the next check.
    const RasStatus status = d.ras.status(s.connhandle);
    if (status.error == rasErrorInvalidHandle)
        s.dialstate = rasErrorInvalidHandle;
    else if (status.error != 0)
        s.dialstate = status.error;
    else
        s.dialstate = status.state;
    return s.dialstate;
}

QString DialMonitor::clientAddress() const {
    if (s.connhandle == 0)
        return {};
    return d.ras.clientAddress(s.connhandle);
}

void DialMonitor::dialupstatusTimer() {
    // Acts only on the number last stored by notifications or reads. A state that is neither
    // connected nor in the error range leaves the dial running.
    const std::uint32_t state = s.dialstate;
    if (state == rasstate::Connected)
        connectedActions(false);
    else if (isDialErrorState(state))
        failureActions(state);
}

void DialMonitor::connectedActions(bool fromCheck) {
    const int lang = d.app.langindex;
    d.app.vpnconnected = true;
    d.view.setStatuslabel(langText(lang, QStringLiteral("Connected"), QStringLiteral("连接成功")),
                          StatusColour::Yellow);
    d.view.setStatusPanel(
        0, langText(lang, QStringLiteral("Connected"), QStringLiteral("服务器连接成功")));

    // The game label is shown only when the game routes were not already added and their
    // installation succeeds now.
    guarded([&] {
        if (!d.routing.gamerouteadded && d.routing.gameRouteInstallation())
            showGame();
    });
    guarded([&] { d.dns.applyAfterConnect(); });

    lockLineTools(d.view);
    d.timers.rast12.start();
    d.view.setControlEnabled(TunnelControl::btn_disconn, true);
    // A tunnel using the account's own password stops the status check. Other tunnels start both
    // the status check and the date check.
    if (s.ownaccountdial) {
        d.timers.statuscheck.stop();
    } else {
        d.timers.statuscheck.start();
        d.timers.datecheck.start();
    }
    // The entry is not needed once the connection is up; the check deletes it itself.
    if (!fromCheck)
        guarded([&] { d.ras.deleteEntry(s.dialentryname); });

    d.timers.autodialstatus.start();
    d.timers.dialupcheck.stop();
    // The status timer is stopped only on the notification path; the check path leaves it as it
    // is.
    if (!fromCheck)
        d.timers.dialupstatus.stop();
    d.timers.gametime.start();
    if (d.resetReminderCount)
        d.resetReminderCount();

    // The address display is started only when the session's `ipqueryonoff` field is exactly "2".
    if (d.mysession.value(&SessionFields::ipqueryonoff) == QLatin1String("2"))
        startIpshow();
    if (d.dialConnected)
        d.dialConnected();
}

void DialMonitor::startIpshow() {
    if (!d.startIpshow)
        return;
    // Up to three attempts: one now, then one after each wait in `kIpshowRetryMs` (5000 ms, then
    // 10000 ms). It stops at the first call for which `guarded` returns true.
    if (guarded(d.startIpshow))
        return;
    for (const int wait : kIpshowRetryMs) {
        // The window keeps running while the thread is retried.
        if (d.delay)
            d.delay(wait);
        if (guarded(d.startIpshow))
            return;
    }
}

void DialMonitor::showGame() {
    guarded([&] {
        const RouteInfo& info = d.routing.routeinfo();
        const QString name = info.gamename();
        const QString area = info.gamearea();
        // The label needs a game name, an area and game routes that are actually in place.
        if (!name.isEmpty() && !area.isEmpty() && d.routing.gamerouteadded)
            d.view.setJiasulabel(QStringLiteral("正在加速: ") + name + QStringLiteral(" | ") +
                                 area);
    });
}

void DialMonitor::failureActions(std::uint32_t code) {
    d.view.setStatuslabel(dialErrorText(code, d.app.langindex), StatusColour::Keep);
    showNoTunnel(d.view, d.app.langindex);
    d.app.vpnconnected = false;
    unlockWindow(d.view, false);
    d.timers.rast12.stop();
    d.timers.statuscheck.stop();
    d.timers.datecheck.stop();

    // The statistics are reset before `hangupdial`, because `hangupdial` clears `connhandle`.
    guarded([&] { d.ras.resetStatistics(s.connhandle); });
    m_disconnector.hangupdial();

    d.timers.dialupcheck.stop();
    d.timers.dialupstatus.stop();
    if (d.resetReminderCount)
        d.resetReminderCount();
    d.routing.disconnectRelease();
    if (d.dialEnded)
        d.dialEnded();
    // Runs last, after the window and routes are back to idle, so a new line can start from a
    // clean state.
    changeLineNow();
}

void DialMonitor::changeLineNow() {
    const auto interval = autoChangeInterval(d.prefs.aclcheck, d.prefs.acltime);
    // Acts only when the preferences give a valid period and the automatic change is already
    // running. A user who never armed the change gets no switch.
    if (!interval || !d.timers.autochangeline.isActive())
        return;
    d.timers.autochangeline.stop();
    if (d.delay)
        d.delay(1000);
    // The period is read again from the preferences before the switch runs once at once. The timer
    // is restarted afterwards, so the next change counts from now.
    d.timers.autochangeline.setInterval(*interval);
    guarded([&] {
        if (d.autochangelineTimer)
            d.autochangelineTimer();
    });
    d.timers.autochangeline.start();
}

void DialMonitor::dialupcheckTimer() {
    const std::uint32_t state = readDialState();
    if (state == rasstate::Connected) {
        connectedActions(true);
    } else {
        // Neither up nor failed after 17 s: the attempt is abandoned.
        d.view.setStatuslabel(langText(d.app.langindex,
                                       QStringLiteral("Unable to connect, please replace the "
                                                      "other line retry"),
                                       QStringLiteral("不能连接，请更换其它线路再试")),
                              StatusColour::Window);
        showNoTunnel(d.view, d.app.langindex);
        d.app.vpnconnected = false;
        unlockWindow(d.view, true);
        m_disconnector.hangupdial();
        d.timers.rast12.stop();
        d.timers.statuscheck.stop();
        d.timers.datecheck.stop();
        d.routing.disconnectRelease();
        if (d.dialEnded)
            d.dialEnded();
    }
    // The entry is deleted on both outcomes, which is why `connectedActions(true)` skips deleting
    // it.
    guarded([&] { d.ras.deleteEntry(s.dialentryname); });
    changeLineNow();
    d.timers.dialupcheck.stop();
    if (d.resetReminderCount)
        d.resetReminderCount();
}

void DialMonitor::Timer2Timer() {
    const int lang = d.app.langindex;
    const QString text = langText(lang, QStringLiteral("UserName:"), QStringLiteral("用户名:")) +
                         d.mysession.value(&SessionFields::loginuser) + QLatin1Char('\n');
    // The text is built first, but nothing is shown unless the dial is connected. The timer keeps
    // firing until that happens and then stops itself, so the announcement appears only once.
    if (s.dialstate != rasstate::Connected)
        return;
    d.view.setStatuslabel(langText(lang, QStringLiteral("Connected"), QStringLiteral("连接成功")),
                          StatusColour::Keep);
    d.view.setStatusPanel(
        0, langText(lang, QStringLiteral("Connected"), QStringLiteral("服务器连接成功")));
    if (Preferences::on(d.prefs.taskmincheck))
        d.view.minimizeToTray();
    d.view.setTrayHint(d.app.title);
    // The balloon timeout is 10.
    d.messages.balloon(d.app.title, text, 10);
    d.timers.Timer2.stop();
    d.app.speedtesting = false;
    d.probes.stopspeedtest(LineProbes::startCaption(lang), false);
}

void DialMonitor::rast12Timer() {
    if (readDialState() != rasstate::Connected)
        return;
    const auto stats = d.ras.statistics(s.connhandle);
    // When the statistics cannot be read, zero bytes are shown instead of keeping stale numbers.
    const RasStatistics counted = stats.value_or(RasStatistics{});
    const int lang = d.app.langindex;
    const QString online = onlineTimeText(s.connectstart, d.now());
    d.view.setStatusPanel(1,
                          trafficPanelText(lang, counted.bytesXmited, counted.bytesRcved, online));
    d.view.setDatalabel(trafficLineText(lang, counted.bytesXmited, counted.bytesRcved,
                                        d.mysession.value(&SessionFields::ipremote), online));
}

} // namespace vc
