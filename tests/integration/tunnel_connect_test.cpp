/*
 * Integration tests that drive the tunnel's connect, disconnect and monitor handlers against the
 * TunnelWorld fixture, which holds the emulated service, RAS, routing tables, registry, timers and
 * the recorded view. Each test sets session fields, preferences or emulator faults, picks a line,
 * then calls a button or timer handler directly. It then asserts on the view record, the timers,
 * the RAS entries and connections, and the routes. Timer handlers such as dialupstatusTimer,
 * dialupcheckTimer, rast12Timer and Timer2Timer are called by hand, so the order of calls in a
 * test stands in for the order in which the timers would fire. Tests that turn on a hang, a fault
 * or a timer turn it back off before they end.
 */
#include "tests/integration/tunnel_fixture.h"

#include "client/tunnel/connectprocedure.h"
#include "tests/support/servicepaths.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vctest {
namespace {

using vc::StatusColour;
namespace rs = vc::rasstate;

// Adds nothing to TunnelWorld; it only gives these tests their own suite name over the shared
// fixture.
class TunnelConnect : public TunnelWorld {};

// Each case sets the real-name, expiry and status codes, then clicks the full connect. The
// expected box shows which check stopped it. For example, realname "1" with expire "1" shows only
// "noreal" and counts one real-name window and no recharge, so the real-name check runs before the
// expiry check.
TEST_F(TunnelConnect, AccountChecksStopTheFullConnectInTheirOrder) {
    struct Case {
        const char* realname;
        const char* expire;
        const char* status;
        // "empty" is a marker rather than prompt text: it blanks the two not-in-time prompts for
        // that case.
        const char* prompt; // noreal / yesrealnotime / norealnotime / statusprompt text
        QStringList boxes;
        // realName and recharge are the expected counts of each account window the view records
        // for one click.
        int realName;
        int recharge;
    };
    const Case cases[] = {
        // Real-name first, even when the account has also expired.
        {"1", "1", "1", "", {QStringLiteral("noreal")}, 1, 0},
        {"2", "1", "1", "", {QStringLiteral("yes")}, 0, 1},
        {"0", "1", "1", "", {QStringLiteral("no")}, 0, 1},
        {"0", "1", "1", "empty", {}, 0, 1},
        {"2", "0", "2", "", {QStringLiteral("status")}, 0, 0},
    };
    for (const Case& c : cases) {
        // Joins the three codes, e.g. "111", so a failure names its case.
        SCOPED_TRACE(std::string(c.realname) + c.expire + c.status);
        // Resets the view so boxes and window counts hold only this case's results.
        view = {};
        const bool emptyPrompts = QLatin1String(c.prompt) == QLatin1String("empty");
        mysession.update([&](vc::SessionFields& f) {
            f.realnamevalue = QString::fromLatin1(c.realname);
            f.expire = QString::fromLatin1(c.expire);
            f.statusvalue = QString::fromLatin1(c.status);
            f.noreal = QStringLiteral("noreal");
            // With both prompts empty, the fourth case expects no box but still one recharge
            // window, so the recharge window does not depend on the prompt text.
            f.yesrealnotime = emptyPrompts ? QString() : QStringLiteral("yes");
            f.norealnotime = emptyPrompts ? QString() : QStringLiteral("no");
            f.statusprompt = QStringLiteral("status");
        });
        select(QStringLiteral("own"));
        tunnel.connect().btn_connClick();
        EXPECT_EQ(view.boxes, c.boxes);
        EXPECT_EQ(view.realName, c.realName);
        EXPECT_EQ(view.recharge, c.recharge);
        // No status text and no RAS connection show that each check stopped the connect before
        // anything was dialled.
        EXPECT_TRUE(view.statusHistory.isEmpty());
        EXPECT_EQ(ras.connections().size(), 0u);
    }
}

// The switch connect (btn_conn2Click) skips the checks that stop btn_connClick. An expired account
// raises no box or recharge window, and a status prompt with status "2" still lets the dial reach
// Connected.
TEST_F(TunnelConnect, SwitchConnectIgnoresAccountWindowsAndAStatusPrompt) {
    mysession.setValue(&vc::SessionFields::expire, QStringLiteral("1"));
    select(QStringLiteral("own"));
    tunnel.connect().btn_conn2Click();
    EXPECT_TRUE(view.boxes.isEmpty());
    EXPECT_EQ(view.recharge, 0);
    EXPECT_TRUE(view.statusHistory.isEmpty());

    // A status prompt that would stop the full connect does not stop the switch.
    mysession.update([](vc::SessionFields& f) {
        f.expire = QStringLiteral("0");
        f.statusvalue = QStringLiteral("2");
        f.statusprompt = QStringLiteral("status");
    });
    tunnel.connect().btn_conn2Click();
    // Waits for the background dial to finish; later checks read its final state, so the test
    // stops here if it never settles.
    ASSERT_TRUE(dialSettled());
    EXPECT_EQ(tunnel.session().dialstate, rs::Connected);
    EXPECT_TRUE(view.boxes.isEmpty());
}

// Each line uses a different authentication path. checkSent says whether one connect check reaches
// the service, and own says whether the dial used the user's own account. For example, "sepA"
// sends one check and dials without the own account, so the status and date timers start.
TEST_F(TunnelConnect, EachAuthenticationTypeDialsWithItsCredentials) {
    struct Case {
        const char* line;
        bool checkSent;
        bool own;
    };
    const Case cases[] = {
        {"own", false, true},  {"realm", false, true}, {"marker", true, true},
        {"sepA", true, false}, {"sepB", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Counts checks before the connect, so the difference covers this connect alone.
        const int checksBefore = connectChecks();
        connectUp(QString::fromLatin1(c.line));
        EXPECT_EQ(connectChecks() - checksBefore, c.checkSent ? 1 : 0);
        EXPECT_EQ(tunnel.session().ownaccountdial, c.own);
        EXPECT_TRUE(app.vpnconnected);
        EXPECT_EQ(view.status, QStringLiteral("Connected"));
        EXPECT_EQ(view.colour, StatusColour::Yellow);
        // The session report runs only when the service gave its own tunnel password.
        EXPECT_EQ(timers.statuscheck.isActive(), !c.own);
        EXPECT_EQ(timers.datecheck.isActive(), !c.own);
        // The dial entry is deleted once the tunnel is up, so no phonebook entry is left behind.
        EXPECT_FALSE(ras.entryExists(tunnel.session().dialentryname));
        EXPECT_FALSE(timers.dialupstatus.isActive());
        EXPECT_TRUE(timers.autodialstatus.isActive());
        EXPECT_TRUE(timers.rast12.isActive());
        // Disconnects between cases. The two report timers are stopped by hand, so the next case's
        // expectation about them starts from inactive.
        tunnel.disconnector().btn_disconnClick();
        timers.statuscheck.stop();
        timers.datecheck.stop();
    }
}

// A connected "sepA" tunnel has a client address, adds the game route and names the game and area.
// It then shows traffic, a notice balloon and a full teardown on disconnect.
TEST_F(TunnelConnect, ConnectedTunnelCarriesTheGameRoutesAndShowsTraffic) {
    connectUp(QStringLiteral("sepA"));
    const QString tunnelAddress = tunnel.monitor().clientAddress();
    ASSERT_FALSE(tunnelAddress.isEmpty());
    EXPECT_TRUE(routing.gamerouteadded);
    EXPECT_EQ(view.jiasulabel, QStringLiteral("正在加速: Game | East"));
    EXPECT_EQ(view.panel[0], QStringLiteral("Connected"));

    // These bytes are wiped by the reset below, so only the second addition reaches the label.
    machine->addTraffic(tunnel.session().connhandle, 1499, 1501);
    mysession.setValue(&vc::SessionFields::ipremote, QStringLiteral("[1.2.3.4]"));
    // A statistics read right after the connect: only the added bytes count.
    machine->resetStatistics(tunnel.session().connhandle);
    machine->addTraffic(tunnel.session().connhandle, 1499, 1501);
    // The clock moves 25 hours, yet the label's time field starts "01:00:0", so the day drops out
    // of the shown time. The prefix stops before the last seconds digit. The two byte counts sit
    // either side of 1500 and show as 1KB and 2KB.
    clock = clock.addSecs(25 * 3600);
    tunnel.monitor().rast12Timer();
    EXPECT_TRUE(view.datalabel.startsWith(QStringLiteral("Data: 1KB/2KB[1.2.3.4]|Time:01:00:0")))
        << view.datalabel.toStdString();

    // The one-shot notice timer shows a single balloon with the user name and sets the tray hint.
    // It does not minimise, because taskmincheck is unset, and it stops itself.
    tunnel.monitor().Timer2Timer();
    EXPECT_EQ(view.balloons, QStringList{QStringLiteral("Velocor|UserName:alice\n")});
    EXPECT_EQ(view.trayHint, QStringLiteral("Velocor"));
    EXPECT_EQ(view.minimized, 0);
    EXPECT_FALSE(timers.Timer2.isActive());

    // The user's disconnect undoes the connect: the game route, the handle, the connection and
    // both monitor timers. The status text is compared with its spelling as the code produces it.
    tunnel.disconnector().btn_disconnClick();
    EXPECT_TRUE(view.idle());
    EXPECT_EQ(view.status, QStringLiteral("Disconected"));
    EXPECT_EQ(view.panel[0], QStringLiteral("Disconnected"));
    EXPECT_TRUE(view.jiasulabel.isEmpty());
    EXPECT_FALSE(routing.gamerouteadded);
    EXPECT_FALSE(app.vpnconnected);
    EXPECT_EQ(tunnel.session().connhandle, 0u);
    EXPECT_TRUE(ras.connections().empty());
    EXPECT_FALSE(timers.rast12.isActive());
    EXPECT_FALSE(timers.autodialstatus.isActive());
}

// With taskmincheck "2", the same notice tick also minimises the window once while still showing
// one balloon.
TEST_F(TunnelConnect, TaskMinimiseSendsTheWindowToTheTray) {
    prefs.taskmincheck = QStringLiteral("2");
    connectUp(QStringLiteral("own"));
    tunnel.monitor().Timer2Timer();
    EXPECT_EQ(view.minimized, 1);
    EXPECT_EQ(view.balloons.size(), 1);
}

// The "empty" line ends with the poor-network status text, and the "junk" line with a box about
// the line information. Both leave the window idle, and no RAS entry is ever created.
TEST_F(TunnelConnect, ConnectCheckFailuresEndIdleWithTheirMessages) {
    select(QStringLiteral("empty"));
    tunnel.connect().btn_connClick();
    EXPECT_EQ(view.status, QStringLiteral("network quality is poor, please try connecting "
                                          "again or try again later"));
    EXPECT_TRUE(view.idle());
    EXPECT_TRUE(ras.entryNames().isEmpty());

    select(QStringLiteral("junk"));
    tunnel.connect().btn_connClick();
    EXPECT_EQ(view.boxes, QStringList{QStringLiteral("Unable to query the server line "
                                                     "information, please try connecting again "
                                                     "or try again later.")});
    EXPECT_TRUE(view.idle());
    EXPECT_TRUE(ras.entryNames().isEmpty());
}

// A connect check that hangs ends with the poor-network status. A reply body that cannot be read
// ends with one box instead. An empty expected status in a case means the box is checked.
TEST_F(TunnelConnect, ASilentOrBrokenConnectCheckEndsIdle) {
    struct Case {
        const char* name;
        vcemu::Fault fault;
        QString status;
    };
    vcemu::Fault hang;
    hang.hang = true;
    vcemu::Fault junk;
    junk.body = QByteArray("\x01\xfe<html>not a reply</html>");
    const QString poor = QStringLiteral("network quality is poor, please try connecting again "
                                        "or try again later");
    const Case cases[] = {{"never answers", hang, poor}, {"garbage", junk, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view = {};
        // The fault is set only on the connect check, so other requests still answer normally.
        emu.setFault(vctest::kConnectCheck, c.fault);
        select(QStringLiteral("sepA"));
        tunnel.connect().btn_connClick();
        if (!c.status.isEmpty())
            EXPECT_EQ(view.status, c.status);
        else
            EXPECT_EQ(view.boxes.size(), 1);
        EXPECT_TRUE(view.idle());
        EXPECT_TRUE(ras.entryNames().isEmpty());
        // The server route is never added when the check fails.
        EXPECT_FALSE(routing.serverrouteadded);
        // Clears the fault so the next case runs with only its own.
        emu.clearFaults();
    }
}

// A refused login settles with dial state 691. The next status tick turns it into the error text
// for the current language: index 2 gives English, index 1 Chinese.
TEST_F(TunnelConnect, RefusedCredentialsShowTheErrorAndReleaseTheAttempt) {
    for (const int lang : {2, 1}) {
        app.langindex = lang;
        select(QStringLiteral("refused"));
        tunnel.connect().btn_connClick();
        ASSERT_TRUE(dialSettled());
        EXPECT_EQ(tunnel.session().dialstate, 691u);
        tunnel.monitor().dialupstatusTimer();
        EXPECT_EQ(view.status,
                  lang == 2 ? QStringLiteral("Error:691 Username or password cannot be verified")
                            : QStringLiteral("错误：691 用户名和密码无法验证"));
        EXPECT_TRUE(view.idle());
        // A failed dial leaves the route type locked until the next disconnect.
        EXPECT_FALSE(view.enabled.value(vc::TunnelControl::routetype, true));
        EXPECT_FALSE(timers.dialupstatus.isActive());
        EXPECT_FALSE(app.vpnconnected);
        EXPECT_TRUE(ras.entryNames().isEmpty());
    }
}

// Each of these states counts as still in progress. The status tick leaves the poll running and
// writes no status text.
TEST_F(TunnelConnect, StatesInProgressKeepTheStatusTimerWaiting) {
    for (const std::uint32_t state : {601u, 1001u, 6u}) {
        tunnel.session().dialstate = state;
        timers.dialupstatus.start();
        view.status.clear();
        tunnel.monitor().dialupstatusTimer();
        EXPECT_TRUE(timers.dialupstatus.isActive()) << state;
        EXPECT_TRUE(view.status.isEmpty()) << state;
    }
    timers.dialupstatus.stop();
}

// While the tunnel hangs, the dial stops at Authenticate. Calling the dial check timer by hand
// then abandons it: it shows the retry text, deletes the entry, zeroes the handle and re-enables
// the route type.
TEST_F(TunnelConnect, ADialThatNeverAnswersIsAbandonedBySeventeenSecondCheck) {
    emu.setTunnelHang(true);
    select(QStringLiteral("own"));
    tunnel.connect().btn_connClick();
    // Waits for Authenticate so the entry exists before the time-out runs.
    ASSERT_TRUE(waitFor([this] { return tunnel.session().dialstate == rs::Authenticate; }));
    ASSERT_TRUE(view.locked());
    // Copied first because the time-out clears the session's entry.
    const QString entry = tunnel.session().dialentryname;
    EXPECT_TRUE(ras.entryExists(entry));

    tunnel.monitor().dialupcheckTimer();
    EXPECT_EQ(view.status,
              QStringLiteral("Unable to connect, please replace the other line retry"));
    EXPECT_EQ(view.colour, StatusColour::Window);
    EXPECT_TRUE(view.idle());
    EXPECT_TRUE(view.enabled.value(vc::TunnelControl::routetype));
    EXPECT_FALSE(ras.entryExists(entry));
    EXPECT_EQ(tunnel.session().connhandle, 0u);
    EXPECT_TRUE(ras.connections().empty());
    EXPECT_FALSE(timers.dialupcheck.isActive());
    // The status poll keeps going after a time-out, harmlessly.
    EXPECT_TRUE(timers.dialupstatus.isActive());
    timers.dialupstatus.stop();
    emu.setTunnelHang(false);
}

// A disconnect while the dial hangs unlocks the window and removes the connection. The status poll
// keeps running, and its next tick shows the disconnected text.
TEST_F(TunnelConnect, DisconnectDuringTheDialUnlocksAndLeavesThePollRunning) {
    emu.setTunnelHang(true);
    select(QStringLiteral("own"));
    tunnel.connect().btn_connClick();
    ASSERT_TRUE(waitFor([this] { return tunnel.session().dialstate == rs::Authenticate; }));
    tunnel.disconnector().btn_disconnClick();
    EXPECT_TRUE(view.idle());
    EXPECT_TRUE(ras.connections().empty());
    EXPECT_TRUE(timers.dialupstatus.isActive());
    tunnel.monitor().dialupstatusTimer();
    EXPECT_EQ(view.status, QStringLiteral("Disconected"));
    timers.dialupstatus.stop();
    emu.setTunnelHang(false);
}

// With smart choice on and shortcutkeycheck "2", the connect is refused with a box. The status
// stays at the preparing text, and no entry is made.
TEST_F(TunnelConnect, SmartChoiceIsRefusedWhileSwitchingIsOn) {
    view.aichose = true;
    prefs.shortcutkeycheck = QStringLiteral("2");
    select(QStringLiteral("own"));
    tunnel.connect().btn_connClick();
    EXPECT_EQ(view.boxes,
              QStringList{QStringLiteral("手工或自动换节点启用时，不能选择智能选线功能")});
    EXPECT_EQ(view.status, QStringLiteral("准备连接......请稍候"));
    EXPECT_TRUE(ras.entryNames().isEmpty());
}

// Route information from the service is checked against the game and area settings before
// dialling. Every case ends with a red status and no RAS entry.
TEST_F(TunnelConnect, GameAndSessionChecksUseTheRouteInformation) {
    struct Case {
        const char* routeinfo;
        const char* localiprange;
        int gfareaindex;
        QString status;
    };
    const Case cases[] = {
        {R"({"id": "7"})", "2", 0, QStringLiteral("未添加游戏,不能连接线路")},
        {R"({"id": "7"})", "1", 1, QStringLiteral("未添加游戏，只能连接  的线路")}, // no such area
        {R"({"id": "1", "simstr": "2", "routes": ["10.0.0.0|255.0.0.0"]})", "1", 0,
         QStringLiteral(
             "您的帐户可能因异常情况已经超出连接数，请检查以前的连接是否断开或稍后再试")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routeinfo);
        // Parses each raw JSON string into the object the emulator returns for user alice.
        emu.setRouteInfo(QStringLiteral("alice"), QJsonDocument::fromJson(c.routeinfo).object());
        mysession.update([&](vc::SessionFields& f) {
            f.localiprange = QString::fromLatin1(c.localiprange);
            f.gfareaindex = c.gfareaindex;
        });
        select(QStringLiteral("own"));
        tunnel.connect().btn_connClick();
        EXPECT_EQ(view.status, c.status);
        EXPECT_EQ(view.colour, StatusColour::Red);
        EXPECT_TRUE(ras.entryNames().isEmpty());
    }
}

// Putting a line name the catalogue does not hold straight into the combo, bypassing select(),
// yields an error box. The window stays locked.
TEST_F(TunnelConnect, ALineMissingFromTheCatalogueLeavesTheWindowLocked) {
    vc::LineCatalog& lines = lineLogic.lines();
    lines.IPAddrTxt().setItems({QStringLiteral("gone")});
    lines.IPAddrTxt().select(0);
    tunnel.connect().btn_connClick();
    EXPECT_EQ(view.boxes,
              QStringList{QStringLiteral("Error occurred, please close the program to run")});
    EXPECT_TRUE(view.locked());
    EXPECT_TRUE(ras.entryNames().isEmpty());
}

// With automatic line change on, acltime "29" arms nothing, while "30" arms the timer with a 40000
// ms interval.
TEST_F(TunnelConnect, AutomaticLineChangeArmsFromThirtySeconds) {
    prefs.aclcheck = QStringLiteral("2");
    prefs.acltime = QStringLiteral("29");
    select(QStringLiteral("own"));
    tunnel.connect().btn_connClick();
    EXPECT_FALSE(timers.autochangeline.isActive());
    ASSERT_TRUE(dialSettled());
    tunnel.disconnector().btn_disconnClick();

    prefs.acltime = QStringLiteral("30");
    tunnel.connect().btn_connClick();
    EXPECT_TRUE(timers.autochangeline.isActive());
    EXPECT_EQ(timers.autochangeline.interval(), 40000);
    ASSERT_TRUE(dialSettled());
    // The switch disconnect keeps the period running; the user's stops it.
    tunnel.disconnector().btn_disconn2Click();
    EXPECT_TRUE(timers.autochangeline.isActive());
    tunnel.disconnector().btn_disconnClick();
    EXPECT_FALSE(timers.autochangeline.isActive());
}

// While the automatic change runs, the status tick that sees the refused dial switches straight to
// another line. That new attempt has its own uniqueid.
TEST_F(TunnelConnect, ADialErrorSwitchesAtOnceWhileTheAutomaticChangeRuns) {
    prefs.aclcheck = QStringLiteral("2");
    prefs.acltime = QStringLiteral("30");
    select(QStringLiteral("refused"));
    tunnel.connect().btn_connClick();
    ASSERT_TRUE(timers.autochangeline.isActive());
    ASSERT_TRUE(dialSettled());
    // Saved to prove a new attempt replaced the refused one.
    const QString refusedAttempt = tunnel.session().uniqueid;
    tunnel.monitor().dialupstatusTimer();
    // The switch has dialled the next line along the list.
    EXPECT_NE(lineLogic.lines().IPAddrTxt().text(), QStringLiteral("refused"));
    EXPECT_NE(tunnel.session().uniqueid, refusedAttempt);
    EXPECT_TRUE(timers.autochangeline.isActive());
    timers.autochangeline.stop();
    tunnel.disconnector().btn_disconnClick();
}

// In L2TP mode, the first connect writes ProhibitIPSec = 1 under the RasMan key and shows one
// setup box. A second connect prepares nothing more: the count stays 1 and no box is added.
TEST_F(TunnelConnect, ModeTwoSetsTheL2tpSwitchOnce) {
    view.lp2p = true;
    const QString key(vc::ConnectProcedure::kRasManKey);
    connectUp(QStringLiteral("own"));
    EXPECT_EQ(l2tpPrepared(), 1);
    ASSERT_EQ(view.boxes.size(), 1);
    EXPECT_TRUE(view.boxes.first().startsWith(QStringLiteral("1、Setting L2TP parameters")));
    const auto value =
        registry.readValue(vc::Hive::LocalMachine, key, QStringLiteral("ProhibitIPSec"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->integer, 1u);
    tunnel.disconnector().btn_disconnClick();

    connectUp(QStringLiteral("own"));
    EXPECT_EQ(l2tpPrepared(), 1);
    EXPECT_EQ(view.boxes.size(), 1);
}

// Checks the phonebook entry while the tunnel hangs. Strong encryption sets maximum encryption,
// and without L2TP the device is PPTP. The entry name is the uniqueid's first fourteen characters
// less the first four, and eight more characters follow.
TEST_F(TunnelConnect, EntryFollowsModeLanguageAndEncryption) {
    // Catch the entry before the connected tunnel deletes it.
    emu.setTunnelHang(true);
    view.strong = true;
    select(QStringLiteral("own"));
    tunnel.connect().btn_connClick();
    auto entry = ras.readEntry(tunnel.session().dialentryname);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->deviceName, QStringLiteral("WAN Miniport (PPTP)"));
    EXPECT_FALSE(entry->l2tpOnly);
    EXPECT_TRUE(entry->maximumEncryption);
    EXPECT_EQ(entry->server, QStringLiteral("127.0.6.1"));
    EXPECT_EQ(tunnel.session().serverip, QStringLiteral("127.0.6.1"));
    EXPECT_EQ(tunnel.session().dialentryname, QStringLiteral("1212100005"));
    EXPECT_TRUE(tunnel.session().uniqueid.startsWith(QStringLiteral("20261212100005")));
    EXPECT_EQ(tunnel.session().uniqueid.size(), 14 + 8);
    tunnel.disconnector().btn_disconnClick();
    emu.setTunnelHang(false);
}

// With the local block on, the connect removes the default route, and it is still gone after the
// disconnect. The next connect with the block off puts it back.
TEST_F(TunnelConnect, LocalNetworkBlockTakesEffectAtTheNextConnectAndOutlivesTheDisconnect) {
    // Counts default routes, i.e. rows with destination and mask both 0; each match adds 1.
    const auto defaultRoutes = [this] {
        int n = 0;
        for (const vc::RouteRow& r : routes.routes().value_or(std::vector<vc::RouteRow>{}))
            n += r.dest == 0 && r.mask == 0;
        return n;
    };
    ASSERT_EQ(defaultRoutes(), 1);
    prefs.stoplocalcheck = QStringLiteral("2");
    connectUp(QStringLiteral("own"));
    EXPECT_TRUE(routing.defrouteremoved);
    tunnel.disconnector().btn_disconnClick();
    EXPECT_EQ(defaultRoutes(), 0);

    // Switched off, the next connect puts the default route back.
    prefs.stoplocalcheck = QStringLiteral("1");
    connectUp(QStringLiteral("own"));
    EXPECT_FALSE(routing.defrouteremoved);
    EXPECT_EQ(defaultRoutes(), 1);
    tunnel.disconnector().btn_disconnClick();
}

// With redial on and VPN DNS set, the user disconnects after the dial reached Connected but before
// the status tick. That tick then starts nothing: no connected flag, autodial timer, game route,
// DNS change or balloon.
TEST_F(TunnelConnect, AHangUpRightAfterTheConnectedNoticeBringsNothingUp) {
    prefs.redialcheck = QStringLiteral("2");
    dns.setVpndns(QStringLiteral("8.8.8.8,8.8.4.4"));
    select(QStringLiteral("own"));
    tunnel.connect().btn_connClick();
    ASSERT_TRUE(dialSettled());
    ASSERT_EQ(tunnel.session().dialstate, vc::rasstate::Connected);
    // The user stops within the second before the status tick sees "connected".
    tunnel.disconnector().btn_disconnClick();
    tunnel.monitor().dialupstatusTimer();
    EXPECT_FALSE(app.vpnconnected);
    EXPECT_FALSE(timers.autodialstatus.isActive());
    EXPECT_FALSE(routing.gamerouteadded);
    EXPECT_EQ(app.dnsstate, QStringLiteral("1"));
    EXPECT_TRUE(view.balloons.isEmpty());
    EXPECT_TRUE(view.idle());
}

// The route list answers 400 ms late while a 20 ms timer keeps clicking connect. More than three
// repeats can only fire if btn_connClick runs the event loop while it waits. One route-list
// request and one connection show that every repeat was refused.
TEST_F(TunnelConnect, AConnectUnderWayRefusesEverySecondStart) {
    const QString routeList = vctest::kRouteList;
    vcemu::Fault slow;
    slow.delayMs = 400;
    emu.setFault(routeList, slow);
    select(QStringLiteral("own"));
    // A click, Enter or key repeat arriving while the connect waits for the route list.
    int repeats = 0;
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout, [&] {
        ++repeats;
        tunnel.connect().btn_connClick();
    });
    repeat.start(20);
    tunnel.connect().btn_connClick();
    repeat.stop();
    ASSERT_TRUE(dialSettled());
    EXPECT_GT(repeats, 3);
    EXPECT_EQ(emu.requests(routeList).size(), 1);
    EXPECT_EQ(ras.connections().size(), 1u);
    tunnel.disconnector().btn_disconnClick();
}

TEST_F(TunnelConnect, ClosingWhileConnectedPutsTheMachineBack) {
    // Where each route leads; the tunnel's own on-link rows go with its adapter.
    const auto table = [this] {
        QStringList rows;
        for (const vc::RouteRow& r : routes.routes().value_or(std::vector<vc::RouteRow>{}))
            if (r.proto == 3 || r.dest == 0)
                rows << QStringLiteral("%1/%2 via %3 if %4")
                            .arg(vc::numtoip(r.dest), vc::numtoip(r.mask), vc::numtoip(r.nextHop))
                            .arg(r.ifIndex);
        return rows;
    };
    const QString lan = vc::DnsManager::interfaceKey(QStringLiteral("sim-lan"));
    // Reads the LAN adapter's NameServer value from the registry.
    const auto nameServer = [&] {
        return registry.readValue(vc::Hive::LocalMachine, lan, QStringLiteral("NameServer"));
    };
    const auto routesBefore = table();
    const auto dnsBefore = nameServer();
    prefs.stoplocalcheck = QStringLiteral("2");
    dns.setVpndns(QStringLiteral("8.8.8.8,8.8.4.4"));
    connectUp(QStringLiteral("own"));
    // Both the routes and the DNS must change on connect, otherwise the restore below would prove
    // nothing.
    ASSERT_NE(table(), routesBefore);
    ASSERT_NE(nameServer(), dnsBefore);

    // The close the window runs once its prompt has been answered.
    client->lifecycle().FormClose();
    EXPECT_EQ(view.ended, 0);
    EXPECT_EQ(table(), routesBefore);
    EXPECT_EQ(nameServer(), dnsBefore);
    EXPECT_TRUE(ras.connections().empty());
}

// Each mode button rewrites the protocol label in the current language, English for the default
// index and Chinese once langindex is 1.
TEST_F(TunnelConnect, ModeButtonsNameTheMode) {
    tunnel.connect().rb_lp2pClick();
    EXPECT_EQ(view.protocollabel, QStringLiteral("Mode: L2TP"));
    app.langindex = 1;
    tunnel.connect().rb_pptpClick();
    EXPECT_EQ(view.protocollabel, QStringLiteral("连接方式:自动"));
}

} // namespace
} // namespace vctest
