/*
 * Brings a dropped tunnel back up and moves the tunnel to another line, driven by timer ticks, a
 * menu action and a registered hot key. The constructor hooks the hot key and the tunnel's
 * dialEnded and dialConnected callbacks, and the destructor clears all three so none can reach a
 * destroyed switcher. The drop watch tears the session down and, below the redial cap, starts an
 * unattended connect; m_redialling marks that dial so a failure hands the tunnel back to the
 * watch. Both line changes take the old tunnel down, may clear browser data, then share
 * connectNextLine, and the one-key change is throttled by the onechangetime timer.
 */
#include "client/tunnel/lineswitcher.h"

#include "client/base/appstate.h"
#include "client/base/guarded.h"
#include "client/base/maintimers.h"
#include "client/base/view.h"
#include "client/common/browserhelpers.h"
#include "client/common/langtext.h"
#include "client/lines/linecatalog.h"
#include "client/lines/lineprobes.h"
#include "client/platform/hotkey.h"
#include "client/routing/routemanager.h"
#include "client/settings/preferences.h"
#include "client/tunnel/connectcontrols.h"
#include "client/tunnel/tunnellogic.h"
#include "client/tunnel/tunnelview.h"

#include <limits>

namespace vc {

LineSwitcher::LineSwitcher(TunnelLogic& tunnel, BrowserData& browser, HotKey& hotKey)
    : m_tunnel(tunnel), m_browser(browser), m_hotKey(hotKey) {
    m_hotKey.setHandler([this](int id) { HotKeyDown(id); });
    m_tunnel.deps().dialEnded = [this] {
        // The full connect stopped the watch before dialling; a failed redial
        // hands the tunnel back to it so the next tick tries again.
        if (m_redialling && Preferences::on(m_tunnel.deps().prefs.redialcheck))
            m_tunnel.deps().timers.autodialstatus.start();
        // Cleared on every end, so a later failed dial that the watch did not start never restarts
        // it.
        m_redialling = false;
    };
    // Only a failed redial goes back to the watch; once up, the watch is armed anew.
    m_tunnel.deps().dialConnected = [this] { m_redialling = false; };
}

LineSwitcher::~LineSwitcher() {
    m_tunnel.deps().dialEnded = nullptr;
    m_tunnel.deps().dialConnected = nullptr;
    m_hotKey.setHandler(nullptr);
}

void LineSwitcher::readyStatus(const QString& english, const QString& chinese) {
    TunnelDeps& d = m_tunnel.deps();
    d.view.setStatuslabel(langText(d.app.langindex, english, chinese), StatusColour::Window);
}

void LineSwitcher::autodialstatusTimer() {
    TunnelDeps& d = m_tunnel.deps();
    guarded([&] {
        // Any dial state other than Connected is handled as a drop.
        if (m_tunnel.monitor().readDialState() == rasstate::Connected)
            return;
        const int lang = d.app.langindex;
        d.app.vpnconnected = false;
        readyStatus(QStringLiteral("Disconnected"), QStringLiteral("已停止加速"));
        showNoTunnel(d.view, lang);
        d.messages.balloon(
            langText(lang, QStringLiteral("Status Info"), QStringLiteral("断开提示")),
            langText(lang, QStringLiteral("vpn is disconnected"), QStringLiteral("已经停止加速")),
            10);
        unlockWindow(d.view, false);
        m_tunnel.disconnector().hangupdial();
        d.timers.rast12.stop();
        d.timers.statuscheck.stop();
        d.timers.datecheck.stop();
        d.timers.dialupcheck.stop();
        // The hook is optional and skipped when unset.
        if (d.resetReminderCount)
            d.resetReminderCount();
        d.routing.disconnectRelease();

        // Past the cap a drop is still reported, but no longer redialled.
        if (Preferences::on(d.prefs.redialcheck) && m_redialcount < kRedialCap) {
            m_redialling = true;
            // guarded gives false when the connect throws, so only a connect call that returns
            // counts against the cap.
            if (guarded(
                    [&] { m_tunnel.connect().btn_connClick(ConnectProcedure::Start::Unattended); }))
                ++m_redialcount;
            // Stopped before the dial, or a dial that never started: keep watching.
            if (!d.timers.dialupstatus.isActive() && m_redialling) {
                m_redialling = false;
                d.timers.autodialstatus.start();
            }
            // redialtime holds seconds as text: "30" sets 30000 ms. The cap of INT_MAX / 1000
            // (2147483 s) keeps the product inside int. Text that is not a number, zero or a
            // negative value leaves the interval unchanged.
            bool ok = false;
            const qlonglong seconds = d.prefs.redialtime.trimmed().toLongLong(&ok);
            constexpr qlonglong longest = std::numeric_limits<int>::max() / 1000;
            if (ok && seconds > 0)
                d.timers.autodialstatus.setInterval(int(std::min(seconds, longest) * 1000));
        }
        // Once the count reaches 200 the watch stops, and nothing here lowers m_redialcount again.
        if (m_redialcount >= kRedialCap)
            d.timers.autodialstatus.stop();
    });
}

// Shows the status and pauses one second before clearing. Cookies go first; a throw there skips
// the cache and the result is false.
bool LineSwitcher::clearBrowserData() {
    TunnelDeps& d = m_tunnel.deps();
    readyStatus(QStringLiteral("cleaning IE cache and cookies"),
                QStringLiteral("正在清理缓存和cookies"));
    d.delay(1000);
    return guarded([&] {
        clearIeCookies(m_browser);
        clearIeCache(m_browser);
    });
}

void LineSwitcher::takeNextLine() {
    LineCatalog& lines = m_tunnel.deps().lines;
    LineTable& list = lines.vt1();
    const int count = list.count();
    if (count == 0)
        return;
    const int dialrow = m_tunnel.session().dialrow;
    // With 5 rows, dialrow 2 gives 3, while dialrow 4 (the last) or anything below -1 wraps to row
    // 0.
    const int next = dialrow + 1 < count && dialrow + 1 >= 0 ? dialrow + 1 : 0;
    list.setFocusedRow(next);
    m_tunnel.session().dialrow = next;
    lines.IPAddrTxt().selectText(list.rowAt(next)->name);
    // When the row's name is not among the addresses, the first row's name is selected instead.
    if (lines.IPAddrTxt().index() < 0)
        lines.IPAddrTxt().selectText(list.rowAt(0)->name);
}

void LineSwitcher::connectNextLine() {
    TunnelDeps& d = m_tunnel.deps();
    guarded([&] {
        // With a single line there is nothing to move to, so the same line is reconnected without
        // a probe.
        if (d.lines.vt1().count() != 1) {
            takeNextLine();
            d.probes.pingthreadoneExecute();
        }
        d.delay(2000);
        m_tunnel.connect().btn_conn2Click();
    });
}

void LineSwitcher::autochangelineTimer() {
    TunnelDeps& d = m_tunnel.deps();
    // With the automatic change switched off, the tick does nothing.
    if (!Preferences::on(d.prefs.aclcheck))
        return;
    readyStatus(QStringLiteral("ready to connect next line..."),
                QStringLiteral("正在准备连接下一条线路"));
    d.delay(1000);
    m_tunnel.disconnector().btn_disconn2Click();
    // A failed clearing ends the change with the old tunnel already down.
    if (Preferences::on(d.prefs.acldelcheck) && !clearBrowserData())
        return;
    connectNextLine();
}

void LineSwitcher::onechangelineClick() {
    TunnelDeps& d = m_tunnel.deps();
    // While the throttle timer runs, each press only shows the warning.
    if (d.timers.onechangetime.isActive()) {
        d.messages.messageBox(
            langText(d.app.langindex,
                     QStringLiteral("You replace the IP too much, do not tired, please wait a "
                                    "moment"),
                     QStringLiteral("你更换节点太频繁了，别累坏了，请稍等一下即可")),
            MsgIcon::Warning, MsgButtons::Ok, d.app.title);
        return;
    }
    // With the shortcut option off nothing is switched, but the throttle still starts.
    if (Preferences::on(d.prefs.shortcutkeycheck)) {
        readyStatus(QStringLiteral("ready to connect next line..."),
                    QStringLiteral("正在准备连接下一条线路"));
        d.delay(2000);
        if (Preferences::on(d.prefs.shortcutdelcheck) && !clearBrowserData())
            return;
        // Focusing the table first lets dialrow come from the row the user has focused, so the
        // switch goes to the row after it.
        guarded([&] { d.view.focusVt1(); });
        m_tunnel.session().dialrow = d.lines.vt1().focusedRow();
        m_tunnel.disconnector().btn_disconn2Click();
        connectNextLine();
    }
    d.timers.onechangetime.start();
}

void LineSwitcher::onechangetimeTimer() {
    TunnelDeps& d = m_tunnel.deps();
    // The pause pumps events, so the throttle ends 12 s after the timer's first tick.
    d.delay(12000);
    d.timers.onechangetime.stop();
}

void LineSwitcher::HotKeyDown(int id) {
    // An id of 0 means no key was registered, so presses are ignored until SetHotKeyClick runs.
    if (id == m_hotkeyid && id != 0)
        onechangelineClick();
}

void LineSwitcher::SetHotKeyClick(const QString& keyName) {
    m_hotkeyid = kHotkeyId;
    // Whether another program holds the key is not reported.
    m_hotKey.registerKey(m_hotkeyid, keyName);
}

void LineSwitcher::releasehotkey() {
    guarded([&] {
        // Unregisters only after SetHotKeyClick has set the id.
        if (m_hotkeyid != 0)
            m_hotKey.unregisterKey(m_hotkeyid);
    });
}

} // namespace vc
