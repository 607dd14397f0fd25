/*
 * Runs one connection attempt. connect refuses re-entry, takes a snapshot of the session account
 * and runs checksPass (account, route fetch, line choice, route info, game and connection-count
 * checks). It then locks the window, resolves the selected line's server and credentials, and
 * passes them to dial. dial writes a dial entry, sets its parameters, starts an asynchronous dial
 * whose progress callbacks go to m_monitor, and arms the timers that follow it. tell decides how
 * the user hears of a problem: a modal box when the user started the attempt, a red status and a
 * balloon when the start was unattended. Most failures after locking go back through
 * m_disconnector or dialFailed. The values of an attempt (server, entry name, handle, dial row,
 * start time) live in s.
 */
#include "client/tunnel/connectprocedure.h"

#include "client/base/appstate.h"
#include "client/base/guarded.h"
#include "client/base/maintimers.h"
#include "client/base/view.h"
#include "client/common/codec.h"
#include "client/common/langtext.h"
#include "client/common/stringtool.h"
#include "client/common/text.h"
#include "client/lines/linecatalog.h"
#include "client/lines/lineprobes.h"
#include "client/platform/identity.h"
#include "client/platform/registry.h"
#include "client/routing/routemanager.h"
#include "client/service/session.h"
#include "client/settings/preferences.h"
#include "client/tunnel/connectcontrols.h"
#include "client/tunnel/connectvalues.h"
#include "client/tunnel/dialmonitor.h"
#include "client/tunnel/disconnector.h"
#include "client/tunnel/tunnelview.h"

#include <QRandomGenerator>

namespace vc {

namespace {

// Registry value under kRasManKey that checkL2tpSwitch makes sure is the integer 1 before a mode
// two dial.
const QString kProhibitIpSec = QStringLiteral("ProhibitIpSec");

// Chinese text, converted for the Traditional interface, pieces converted one by one.
QString joinedPieces(int langindex, std::initializer_list<const char*> pieces) {
    // Pieces are joined with a blank line; e.g. two pieces "a" and "b" give "a\r\n\r\nb", each
    // piece converted first when langindex is 3.
    QStringList out;
    for (const char* piece : pieces) {
        const QString text = QString::fromUtf8(piece);
        out << (langindex == 3 ? toTraditional(text) : text);
    }
    return out.join(QStringLiteral("\r\n\r\n"));
}

} // namespace

QString troubleshootingText(int langindex) {
    // Index 2 gets the English text; any other index gets the Chinese pieces, converted to
    // Traditional for index 3.
    if (langindex == 2)
        return QStringLiteral(
            "Unable to establish a connection, please try one or more of the following "
            "operation:\r\n\r\n1、Your computer is the first use of L2TP protocol to login, please "
            "reboot your computer.\r\n\r\n2、The window7 system, the need to close the client, "
            "then right click the client file select run as Administrator\r\n\r\n3、Open "
            "computer control panel -> open administrative tools -> Open Service -> Telephony "
            "and server is set to automatic and start\r\n\r\n4、find out "
            "c:\\windows\\system32\\logfiles\\wmi\\RTbackup,right key and add SYSTEM to full "
            "control,exit and relogin\r\n\r\n5、Add this program to a firewall or antivirus "
            "software (such as Shieldon) in the trust program\r\n\r\n6、To reopen the client "
            "software");
    return joinedPieces(
        langindex,
        {"无法建立连接，请您尝试以下其中一种或多种操作:",
         "1、您的电脑是第一次使用模式二登录，请您重新启动电脑即可",
         "2、window7系统，需关闭客户端，再以右键单击客户端文件选择以管理员身份运行",
         "3、打开电脑控制面板-->打开管理工具--->打开服务--->把Telephony及server设为自动并启动",
         "4、找到c:\\windows\\system32\\logfiles\\wmi\\RTbackup,右键调出他的属性再选择\"安全\","
         "添加SYSTEM并把它的权限中的完全控制给选上,确定后退出,重起一下即可",
         "5、把此程序加入防火墙或防病毒类软件(如Shieldon安全卫士)的信任程序中",
         "6、关闭客户端后重新打开"});
}

// Only the label changes here; the dial mode is read from lp2pChecked when connect runs.
void ConnectProcedure::rb_pptpClick() {
    d.view.setProtocollabel(
        langText(d.app.langindex, QStringLiteral("Mode: Auto"), QStringLiteral("连接方式:自动")));
}

void ConnectProcedure::rb_lp2pClick() {
    d.view.setProtocollabel(
        langText(d.app.langindex, QStringLiteral("Mode: L2TP"), QStringLiteral("连接方式:模式二")));
}

void ConnectProcedure::btn_connClick(Start start) {
    connect(Variant::Full, start);
}

// The switch variant is always unattended, so its problems never open a modal box.
void ConnectProcedure::btn_conn2Click() {
    connect(Variant::Switch, Start::Unattended);
}

// The balloon stays for 10 seconds; the red status label keeps the text visible after the balloon
// has gone.
void ConnectProcedure::tell(const QString& text) {
    if (!m_unattended) {
        d.messages.messageBox(text);
        return;
    }
    // Nobody may be at the keyboard: a box would hold the redial or switch up.
    redStatus(text);
    d.messages.balloon(d.app.title, text, 10);
}

void ConnectProcedure::redStatus(const QString& text) {
    d.view.setStatuslabel(text, StatusColour::Red);
}

// The tests run in a fixed order and the first hit ends the check. For example, realnamevalue "2"
// with expire "1" shows yesrealnotime and, when attended, opens the recharge window. Empty message
// fields are not shown.
bool ConnectProcedure::accountChecks(const SessionFields& a) {
    const auto box = [this](const QString& text) {
        if (!text.isEmpty())
            tell(text);
    };
    // The account windows are modal too: only a user who started the connect gets them.
    if (a.realnamevalue == QLatin1String("1")) {
        box(a.noreal);
        if (!m_unattended)
            d.view.openRealName();
        return false;
    }
    if (a.expire == QLatin1String("1") || a.useup == QLatin1String("1")) {
        box(a.realnamevalue == QLatin1String("2") ? a.yesrealnotime : a.norealnotime);
        if (!m_unattended)
            d.view.openRecharge();
        return false;
    }
    // A status of "2" blocks the attempt only when there is a prompt to show; with an empty prompt
    // the check passes.
    if (a.statusvalue == QLatin1String("2") && !a.statusprompt.isEmpty()) {
        box(a.statusprompt);
        return false;
    }
    return true;
}

// execute reports whether the fetch could start; a false result means the previous fetch is still
// running.
void ConnectProcedure::startRouteFetch() {
    WorkerThread& fetch = d.routing.getgrthread();
    if (fetch.execute())
        return;
    // The previous fetch still runs: give it a moment, with the window alive, then
    // try once more.
    if (d.delay)
        d.delay(2000);
    // The result of the second try is not looked at; chooseLine and the routeinfoready check
    // afterwards decide whether the attempt continues.
    fetch.execute();
}

// Smart choice is taken only in the full variant with aichose ticked, and it is refused while the
// manual or automatic line change is on. Otherwise it waits at most 6 × 500 ms = 3 s for the route
// info, pumping messages, and returns true even if the info never came; checksPass tests that
// next.
bool ConnectProcedure::chooseLine(bool full) {
    RouteInfo& info = d.routing.routeinfo();
    if (full && d.view.aichoseChecked()) {
        if (Preferences::on(d.prefs.shortcutkeycheck) || Preferences::on(d.prefs.aclcheck)) {
            tell(QStringLiteral("手工或自动换节点启用时，不能选择智能选线功能"));
            return false;
        }
        d.view.setStatuslabel(QStringLiteral("正在智能选择最优线路......请稍等"),
                              StatusColour::Keep);
        if (d.delay)
            d.delay(500);
        d.probes.ailineClick();
        if (!info.aichosen()) {
            redStatus(QStringLiteral("无法获取线路信息...请稍后再试"));
            return false;
        }
        // For example a best delay of 35 gives "选择节点：<address> | 延时：35ms", where the address is
        // the text of IPAddrTxt.
        d.view.setLinelabel(QStringLiteral("选择节点：") + d.lines.IPAddrTxt().text() +
                            QStringLiteral(" | 延时：") + QString::number(d.probes.bestdelay()) +
                            QStringLiteral("ms"));
        return true;
    }
    for (int i = 0; i < 6 && !info.routeinfoready(); ++i) {
        guarded([&] {
            if (d.delay)
                d.delay(500);
            d.view.pumpMessages();
        });
    }
    return true;
}

// The game checks apply only when the route info's nogame is "2". With localiprange "2" no line is
// allowed; otherwise only the area at gfareaindex is allowed.
bool ConnectProcedure::gameChecks(const SessionFields& a) {
    if (d.routing.routeinfo().nogame() != QLatin1String("2"))
        return true;
    if (a.localiprange == QLatin1String("2")) {
        redStatus(QStringLiteral("未添加游戏,不能连接线路"));
        return false;
    }
    const Selector& areas = d.lines.AreaTxt2();
    if (areas.index() != a.gfareaindex) {
        // An index outside the selector names no area.
        const QString area = areas.items().value(a.gfareaindex);
        redStatus(QStringLiteral("未添加游戏，只能连接 ") + area + QStringLiteral(" 的线路"));
        return false;
    }
    return true;
}

// Returns false only when the key is missing, and the caller then falls back to mode one. A value
// that is already the integer 1 passes without a message. Anything else, such as a missing value,
// 0 or a string "1", is overwritten with 1, announced, and followed by preparel2tp when one is
// set.
bool ConnectProcedure::checkL2tpSwitch() {
    const int lang = d.app.langindex;
    const QString key(kRasManKey);
    if (!d.registry.keyExists(Hive::LocalMachine, key)) {
        tell(langText(
            lang, QStringLiteral("System error, does not support L2TP, will be linked with PPTP"),
            QStringLiteral("系统出错，不支持模式二，将以模式一连接")));
        return false;
    }
    const auto value = d.registry.readValue(Hive::LocalMachine, key, kProhibitIpSec);
    if (value && value->kind == RegValue::Kind::Integer && value->integer == 1)
        return true;
    d.registry.writeValue(Hive::LocalMachine, key, kProhibitIpSec, RegValue::ofInteger(1));
    const QString message =
        lang == 2
            ? QStringLiteral("1、Setting L2TP parameters, please wait for 10 seconds\r\n\r\n"
                             "2、If there is a special problem, please restart your computer")
            : joinedPieces(lang, {"1、此台电脑是第一次使用L2TP模式，点击确定后将自动进行必要的参数"
                                  "设置，请稍等10秒左右",
                                  "2、如果导致您的网络断线或无法成功连接，请重新启动电脑再试"});
    tell(message);
    d.view.setStatuslabel(
        langText(lang, QStringLiteral("Setting L2TP parameters, please wait for 10 seconds..."),
                 QStringLiteral("正在进行L2TP设置，请稍等10秒左右......")),
        StatusColour::Keep);
    if (d.preparel2tp)
        d.preparel2tp();
    return true;
}

// The switch variant rejects the real-name, expiry and used-up cases without a message or window,
// and skips the status, game and connection-count checks.
bool ConnectProcedure::checksPass(bool full, const SessionFields& account) {
    if (full) {
        if (!accountChecks(account))
            return false;
    } else if (account.realnamevalue == QLatin1String("1") ||
               account.expire == QLatin1String("1") || account.useup == QLatin1String("1")) {
        return false;
    }

    d.view.setStatuslabel(QStringLiteral("准备连接......请稍候"), StatusColour::Window);
    startRouteFetch();
    if (!chooseLine(full))
        return false;
    const RouteInfo& info = d.routing.routeinfo();
    if (!info.routeinfoready()) {
        redStatus(QStringLiteral("无法获取用户信息...请稍后再试"));
        return false;
    }
    if (full) {
        if (!gameChecks(account))
            return false;
        if (info.simstr() == QLatin1String("2")) {
            redStatus(QStringLiteral(
                "您的帐户可能因异常情况已经超出连接数，请检查以前的连接是否断开或稍后再试"));
            return false;
        }
    }

    // The focused row is recorded before the address test, so it is stored even when the attempt
    // stops there.
    s.dialrow = d.lines.vt1().focusedRow();
    // An empty address stops the attempt with no message; the user only gets the focus on the
    // address box.
    if (d.lines.IPAddrTxt().text().trimmed().isEmpty()) {
        d.view.focusIPAddrTxt();
        return false;
    }
    return true;
}

// Both failing outcomes run the disconnect procedure and return nothing, so connect only has to
// return. For an unanswered check the busy text goes to the status label after the disconnect;
// when there is no user name the user is told first and the disconnect follows.
std::optional<TunnelCredentials> ConnectProcedure::credentials(const QString& authType,
                                                               const QString& server,
                                                               const SessionFields& account) {
    const int lang = d.app.langindex;
    CredentialInputs inputs;
    inputs.authType = authType;
    inputs.serverip = server;
    inputs.loginuser = account.loginuser;
    inputs.loginpass = account.loginpass;
    inputs.connectcode = account.connectcode;
    inputs.sysdomainname = d.mysession.value(&SessionFields::sysdomainname);
    const CredentialResult settled = settleCredentials(inputs, d.config, d.post);
    if (settled.outcome == CredentialOutcome::CheckUnanswered) {
        m_disconnector.btn_disconnClick();
        d.view.setStatuslabel(
            langText(lang,
                     QStringLiteral("network quality is poor, please try "
                                    "connecting again or try again later"),
                     QStringLiteral("服务器繁忙或此时网络质量差，请更换线路或稍后再试")),
            StatusColour::Keep);
        return std::nullopt;
    }
    if (settled.outcome == CredentialOutcome::NoUserName) {
        tell(langText(lang,
                      QStringLiteral("Unable to query the server line information, please try "
                                     "connecting again or try again later."),
                      QStringLiteral("无法向服务器查询线路信息，请重新尝试连接或稍后再试.")));
        m_disconnector.btn_disconnClick();
        return std::nullopt;
    }
    return settled.credentials;
}

// m_running blocks a second attempt while one is in progress, for instance while delay or
// pumpMessages handles events during the checks. The Done guard clears it on every return path.
void ConnectProcedure::connect(Variant variant, Start start) {
    if (m_running)
        return;
    // m_unattended is set for each attempt and read by tell and accountChecks.
    m_running = true;
    m_unattended = start == Start::Unattended;
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_running};
    const bool full = variant == Variant::Full;
    const int lang = d.app.langindex;
    // Cleared before the checks so chooseLine waits for the fetch this attempt starts, not an
    // earlier one.
    d.routing.routeinfo().setRouteinfoready(false);
    // One snapshot serves all the checks and the credentials, so they all see the same account
    // values.
    const SessionFields account = d.mysession.snapshot();
    if (!checksPass(full, account))
        return;

    lockForAttempt(d.view);
    d.app.vpnconnected = false;
    // A drop-watch tick must not take the new dial for a dropped tunnel.
    if (full)
        d.timers.autodialstatus.stop();
    // Any previous dial is hung up before a new entry is written.
    m_disconnector.hangupdial();

    const QString value = d.lines.selectedLineValue();
    if (value.isEmpty()) {
        // The window stays locked; the disconnect button is the way back.
        tell(langText(lang,
                      QStringLiteral("Error occurred, please close the program "
                                     "to run"),
                      QStringLiteral("发生错误，请关闭程序再重新运行")));
        return;
    }
    // Field 0 holds the server, passed through decodeScrambledA; field 3 holds the authentication
    // type.
    const TenFields fields = splitTen(value, QStringLiteral(","));
    const QString server = decodeScrambledA(fields[0]);
    const QString authType = fields[3];

    // Routing is prepared with the stoplocalcheck preference and the address that the identity
    // service resolves for the server.
    guarded([&] {
        d.routing.connectPreparation(d.prefs.stoplocalcheck,
                                     d.identity.hostAddress(server).address);
    });

    const QString connecting =
        langText(lang, QStringLiteral("Connecting..."), QStringLiteral("正在建立连接"));
    d.view.setStatusPanel(0, lang == 2 ? QStringLiteral("Connecting....") : connecting);
    // What the last session showed is not this attempt's.
    d.view.setStatusPanel(1, {});
    d.view.setJiasulabel({});
    d.view.setStatuslabel(connecting, full ? StatusColour::Window : StatusColour::Keep);

    // Mode two is used only when lp2p is ticked and checkL2tpSwitch finds the registry key.
    DialMode mode = d.view.lp2pChecked() ? DialMode::Two : DialMode::One;
    if (mode == DialMode::Two && !checkL2tpSwitch())
        mode = DialMode::One;
    // Stored before the credentials are settled because dial reads s.serverip for the entry
    // options.
    s.serverip = server;

    const auto settled = credentials(authType, server, account);
    if (!settled)
        return;
    s.ownaccountdial = settled->ownaccountdial;
    dial(full, mode, *settled);
}

// The entry name and the unique id come from the same timestamp, taken once.
void ConnectProcedure::dial(bool full, DialMode mode, const TunnelCredentials& credentials) {
    const int lang = d.app.langindex;
    const QDateTime settledAt = d.now();
    s.dialentryname = dialEntryNameAt(settledAt);
    s.uniqueid = uniqueIdAt(settledAt, *QRandomGenerator::global());

    EntryOptions options;
    options.name = s.dialentryname;
    options.serverip = s.serverip;
    options.langindex = lang;
    options.mode = mode;
    options.strongEncryption = d.view.sCheckBox1Checked();
    options.nogame = d.routing.routeinfo().nogame();
    // If either writing the entry or setting the dial parameters fails, the user gets the
    // troubleshooting text and the disconnect procedure restores the window.
    if (!d.ras.writeEntry(connectEntry(options)) ||
        !d.ras.setDialParams({s.dialentryname, credentials.userName, credentials.password})) {
        tell(troubleshootingText(lang));
        m_disconnector.btn_disconnClick();
        return;
    }

    // A fresh attempt starts from OpenPort with no handle.
    s.connhandle = 0;
    s.dialstate = rasstate::OpenPort;
    std::uint32_t error = 0;
    const RasHandle handle = d.ras.dial(
        s.dialentryname,
        [monitor = &m_monitor](RasHandle h, std::uint32_t state, std::uint32_t code) {
            monitor->dialProgress(h, state, code);
        },
        &error);
    s.connhandle = handle;
    // A zero handle without an error code is reported as rasErrorInvalidHandle, so dialFailed
    // still runs.
    if (handle == 0 && error == 0)
        error = rasErrorInvalidHandle;
    if (error != 0) {
        dialFailed(error);
        return;
    }

    // These timers start only after the dial has started without an error; each interval is in
    // milliseconds.
    d.timers.dialupstatus.start(1000);
    d.timers.Timer2.start(1000);
    showDisconnectButton(d.view);
    d.timers.rast12.start(4000);
    d.timers.dialupcheck.start(17000);
    d.view.setDatalabel({});
    // The remote address of the previous session is cleared so it is not shown for this one.
    d.mysession.setValue(&SessionFields::ipremote, QString());
    s.connectstart = d.now();
    if (full) {
        // Only the full variant arms the automatic line change, and only when autoChangeInterval
        // produces an interval from aclcheck and acltime.
        if (const auto interval = autoChangeInterval(d.prefs.aclcheck, d.prefs.acltime))
            d.timers.autochangeline.start(*interval);
    }
}

// The status reads the label, then the code, a dash and the dial service's text for it; e.g. code
// 691 gives "错误代码691-" followed by that text. The window is then unlocked with routetype enabled,
// the timers are stopped and the dial is hung up.
void ConnectProcedure::dialFailed(std::uint32_t code) {
    const int lang = d.app.langindex;
    d.view.setStatuslabel(
        langText(lang, QStringLiteral("Error cole:"), QStringLiteral("错误代码")) +
            QString::number(code) + QLatin1Char('-') + d.ras.errorText(code),
        StatusColour::Keep);
    showNoTunnel(d.view, lang);
    unlockWindow(d.view, true);
    d.timers.rast12.stop();
    d.timers.statuscheck.stop();
    d.timers.datecheck.stop();
    d.app.vpnconnected = false;
    m_disconnector.hangupdial();
}

} // namespace vc
