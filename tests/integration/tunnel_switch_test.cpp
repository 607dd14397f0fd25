/*
 * Tests the line switcher's drop watch, redials, automatic line change and one-key switch against
 * the emulator, on top of the shared tunnel fixture. Each test connects a line, provokes a drop or
 * a switch, and then runs the timer handlers by hand. The order matters: the monitor's status tick
 * must see a dial settle before the switcher's watch tick reacts. Tests stop timers they leave
 * running, so nothing fires after the check.
 */
#include "tests/integration/tunnel_fixture.h"

#include "client/platform/sim/simbrowserdata.h"
#include "client/platform/sim/simhotkey.h"
#include "client/tunnel/lineswitcher.h"

namespace vctest {
namespace {

namespace rs = vc::rasstate;

class TunnelSwitch : public TunnelWorld {
protected:
    // Makes the simulated machine drop the current connection, as if the line went down on its
    // own.
    void drop() { ASSERT_TRUE(machine->dropConnection(tunnel.session().connhandle)); }
    // The line text the switcher dials next, read from the list's selection.
    QString selected() { return lineLogic.lines().IPAddrTxt().text(); }

    // The simulated browser and hot-key services, taken from the client's platform so tests can
    // seed and inspect them.
    vc::SimBrowserData& browser = static_cast<vc::SimBrowserData&>(*client->platform().browser);
    vc::SimHotKey& hotKey = static_cast<vc::SimHotKey&>(*client->platform().hotKey);
};

TEST_F(TunnelSwitch, ADropWithoutRedialIsReportedOnEveryTick) {
    connectUp(QStringLiteral("own"));
    drop();
    // Redials are off by default here, so the watch tick only reports the drop and cleans up.
    switcher.autodialstatusTimer();
    EXPECT_EQ(view.balloons.last(), QStringLiteral("Status Info|vpn is disconnected"));
    EXPECT_EQ(view.status, QStringLiteral("Disconnected"));
    EXPECT_FALSE(app.vpnconnected);
    EXPECT_TRUE(view.idle());
    EXPECT_FALSE(view.enabled.value(vc::TunnelControl::routetype, true));
    EXPECT_FALSE(routing.gamerouteadded);
    EXPECT_TRUE(ras.connections().empty());
    // The watch keeps running after reporting a drop.
    EXPECT_TRUE(timers.autodialstatus.isActive());

    const qsizetype balloons = view.balloons.size();
    switcher.autodialstatusTimer();
    // Each further tick reports the same drop again with one more balloon, and still no redial is
    // counted.
    EXPECT_EQ(view.balloons.size(), balloons + 1);
    EXPECT_EQ(switcher.redialcount(), 0);
    timers.autodialstatus.stop();
}

TEST_F(TunnelSwitch, ATunnelThatDropsRightAfterComingUpIsReleasedByTheWatch) {
    // No status tick runs between the dial and the drop, so the client never saw the tunnel as
    // connected.
    select(QStringLiteral("sepA"));
    tunnel.connect().btn_connClick();
    ASSERT_TRUE(dialSettled());
    drop();
    // The status tick goes by the state it was told, so the watch finds the drop.
    tunnel.monitor().dialupstatusTimer();
    switcher.autodialstatusTimer();
    EXPECT_TRUE(view.idle());
    EXPECT_FALSE(app.vpnconnected);
    EXPECT_FALSE(routing.gamerouteadded);
    EXPECT_TRUE(ras.connections().empty());
    // Besides the connection, the dial-up entry is removed too.
    EXPECT_TRUE(ras.entryNames().isEmpty());
    timers.autodialstatus.stop();
}

TEST_F(TunnelSwitch, ADropIsRedialledAndTheWatchWaitsForTheNewDial) {
    prefs.redialcheck = QStringLiteral("2");
    prefs.redialtime = QStringLiteral("15");
    connectUp(QStringLiteral("sepA"));
    drop();
    switcher.autodialstatusTimer();
    EXPECT_EQ(switcher.redialcount(), 1);
    // The redial time preference is in seconds: 15 gives a watch interval of 15000 ms.
    EXPECT_EQ(timers.autodialstatus.interval(), 15000);
    // The new dial runs without the watch, so no tick can take it for a drop.
    EXPECT_FALSE(timers.autodialstatus.isActive());
    ASSERT_TRUE(dialSettled());
    tunnel.monitor().dialupstatusTimer();
    EXPECT_TRUE(app.vpnconnected);
    EXPECT_TRUE(timers.autodialstatus.isActive());
    // The redial uses the line that dropped, not the next one.
    EXPECT_EQ(selected(), QStringLiteral("sepA"));
}

TEST_F(TunnelSwitch, AFailedRedialHandsTheTunnelBackToTheWatch) {
    prefs.redialcheck = QStringLiteral("2");
    connectUp(QStringLiteral("own"));
    drop();
    // Selecting another line before the tick makes the redial dial the refused line, whose check
    // the emulator refuses.
    select(QStringLiteral("refused"));
    switcher.autodialstatusTimer();
    EXPECT_FALSE(timers.autodialstatus.isActive());
    ASSERT_TRUE(dialSettled());
    tunnel.monitor().dialupstatusTimer();
    EXPECT_EQ(view.status, QStringLiteral("Error:691 Username or password cannot be verified"));
    // The failed redial restarts the watch, so the next tick can try again.
    EXPECT_TRUE(timers.autodialstatus.isActive());
    timers.autodialstatus.stop();
}

TEST_F(TunnelSwitch, ARedialThatSucceededLeavesALaterFailedConnectAlone) {
    prefs.redialcheck = QStringLiteral("2");
    connectUp(QStringLiteral("own"));
    drop();
    switcher.autodialstatusTimer();
    ASSERT_TRUE(dialSettled());
    tunnel.monitor().dialupstatusTimer();
    ASSERT_TRUE(app.vpnconnected);
    tunnel.disconnector().btn_disconnClick();
    // A user disconnect stops the watch.
    EXPECT_FALSE(timers.autodialstatus.isActive());

    // The user's own connect fails: nobody asked for a drop watch or a redial.
    select(QStringLiteral("refused"));
    tunnel.connect().btn_connClick();
    ASSERT_TRUE(dialSettled());
    tunnel.monitor().dialupstatusTimer();
    EXPECT_EQ(view.status, QStringLiteral("Error:691 Username or password cannot be verified"));
    EXPECT_FALSE(timers.autodialstatus.isActive());
    // The count left by the earlier redial is unchanged: the failed connect was not counted as
    // one.
    EXPECT_EQ(switcher.redialcount(), 1);
}

TEST_F(TunnelSwitch, ARedialNeverWaitsForAClick) {
    prefs.redialcheck = QStringLiteral("2");
    connectUp(QStringLiteral("own"));
    // The first connect in mode one shows no message box.
    ASSERT_TRUE(view.boxes.isEmpty());
    // The first dial in mode two has a notice to give; the redial gives it unattended.
    view.lp2p = true;
    drop();
    switcher.autodialstatusTimer();
    // The mode-two notice appears as a balloon instead of a box, so the redial goes on without a
    // click.
    EXPECT_TRUE(view.boxes.isEmpty());
    ASSERT_FALSE(view.balloons.isEmpty());
    EXPECT_TRUE(view.balloons.last().contains(QStringLiteral("Setting L2TP parameters")))
        << qPrintable(view.balloons.last());
    ASSERT_TRUE(dialSettled());
    tunnel.monitor().dialupstatusTimer();
    EXPECT_TRUE(app.vpnconnected);
    tunnel.disconnector().btn_disconnClick();
}

TEST_F(TunnelSwitch, ADropAndAFailedDialLeaveNothingOfTheLastSessionOnScreen) {
    connectUp(QStringLiteral("own"));
    // This tick fills the second panel and the speed label, so the test can see them cleared after
    // the drop.
    tunnel.monitor().rast12Timer();
    ASSERT_FALSE(view.panel[1].isEmpty());
    ASSERT_FALSE(view.jiasulabel.isEmpty());
    drop();
    switcher.autodialstatusTimer();
    timers.autodialstatus.stop();
    // After a drop or a failed dial, panel 0 shows Disconnected and the second panel, speed label
    // and data label are all cleared.
    const auto noTunnel = [this] {
        EXPECT_EQ(view.panel[0], QStringLiteral("Disconnected"));
        EXPECT_TRUE(view.panel[1].isEmpty()) << qPrintable(view.panel[1]);
        EXPECT_TRUE(view.jiasulabel.isEmpty());
        EXPECT_TRUE(view.datalabel.isEmpty());
    };
    noTunnel();

    select(QStringLiteral("refused"));
    tunnel.connect().btn_connClick();
    EXPECT_EQ(view.panel[0], QStringLiteral("Connecting...."));
    // A new dial shows Connecting in panel 0, and the speed label stays empty.
    EXPECT_TRUE(view.jiasulabel.isEmpty());
    ASSERT_TRUE(dialSettled());
    tunnel.monitor().dialupstatusTimer();
    EXPECT_EQ(view.status, QStringLiteral("Error:691 Username or password cannot be verified"));
    noTunnel();
}

TEST_F(TunnelSwitch, RedialsStopAfterTwoHundred) {
    prefs.redialcheck = QStringLiteral("2");
    connectUp(QStringLiteral("own"));
    drop();
    // An account that needs its real-name check ends every redial at once.
    mysession.setValue(&vc::SessionFields::realnamevalue, QStringLiteral("1"));
    // Each tick counts one redial that ends at once, so after 200 ticks the count is 200 and the
    // watch has stopped.
    for (int i = 0; i < 200; ++i)
        switcher.autodialstatusTimer();
    EXPECT_EQ(switcher.redialcount(), 200);
    EXPECT_FALSE(timers.autodialstatus.isActive());
    // A later drop is still reported, not redialled.
    switcher.autodialstatusTimer();
    // The count stays at 200.
    EXPECT_EQ(switcher.redialcount(), 200);
    // Nobody is asked while redialling: no account window holds a redial up.
    EXPECT_EQ(view.realName, 0);
}

TEST_F(TunnelSwitch, AutomaticChangeMovesDownTheListAndWraps) {
    // Automatic line change on, with a 30-second period.
    prefs.aclcheck = QStringLiteral("2");
    prefs.acltime = QStringLiteral("30");
    connectUp(QStringLiteral("own"));
    switcher.autochangelineTimer();
    EXPECT_EQ(selected(), QStringLiteral("sepA"));
    // The switch moves to the next row: from own at row 0 to sepA at row 1.
    EXPECT_EQ(tunnel.session().dialrow, 1);
    // The switch connect keeps the period running.
    EXPECT_TRUE(timers.autochangeline.isActive());
    ASSERT_TRUE(dialSettled());
    tunnel.monitor().dialupstatusTimer();
    EXPECT_TRUE(app.vpnconnected);

    // From the last row the next line is the first.
    tunnel.disconnector().btn_disconn2Click();
    // Puts the dial row on the last line, index 7 with eight lines, so the next change wraps to
    // row 0.
    tunnel.session().dialrow = lineLogic.lines().vt1().count() - 1;
    switcher.autochangelineTimer();
    EXPECT_EQ(selected(), QStringLiteral("own"));
    EXPECT_EQ(tunnel.session().dialrow, 0);
    ASSERT_TRUE(dialSettled());
    timers.autochangeline.stop();
}

TEST_F(TunnelSwitch, WithOneLineTheSameLineIsDialledAgain) {
    prefs.aclcheck = QStringLiteral("2");
    // Together with the automatic change, also turns on clearing the browser data before each
    // switch; both seeded cache entries are deleted.
    prefs.acldelcheck = QStringLiteral("2");
    browser.setCacheEntries({QStringLiteral("a"), QStringLiteral("b")});
    // Replaces the catalogue with a single line, then reloads the areas so the list holds only
    // that line.
    linecatalog = vc::IniDocument::parse(QStringLiteral("[A]\r\nonly=") +
                                         vcemu::encodeScrambledA(QStringLiteral("127.0.6.1")) +
                                         QStringLiteral(",10%,0,1,A,Z\r\n"));
    lineLogic.lines().reloadareas();
    lineLogic.lines().selectFirstArea();
    connectUp(QStringLiteral("only"));
    const int firstHandle = int(tunnel.session().connhandle);
    switcher.autochangelineTimer();
    EXPECT_TRUE(view.statusHistory.contains(QStringLiteral("cleaning IE cache and cookies")));
    EXPECT_EQ(browser.deletedEntries().size(), 2);
    ASSERT_TRUE(dialSettled());
    // A new handle shows the switch really dialled again rather than keeping the old connection.
    EXPECT_NE(int(tunnel.session().connhandle), firstHandle);
    EXPECT_EQ(selected(), QStringLiteral("only"));
}

TEST_F(TunnelSwitch, OneKeySwitchIsThrottledAndTheHotKeyDrivesIt) {
    // Registers F8 as the switch key under the switcher's fixed hot-key id.
    switcher.SetHotKeyClick(QStringLiteral("F8"));
    EXPECT_EQ(hotKey.registered().at(vc::LineSwitcher::kHotkeyId), QStringLiteral("F8"));

    // Switched off, the key only starts the throttle.
    connectUp(QStringLiteral("own"));
    ASSERT_TRUE(hotKey.trigger(vc::LineSwitcher::kHotkeyId));
    // With the one-key switch off, the key press only starts the throttle timer; the tunnel stays
    // on the same line.
    EXPECT_TRUE(timers.onechangetime.isActive());
    EXPECT_TRUE(app.vpnconnected);

    ASSERT_TRUE(hotKey.trigger(vc::LineSwitcher::kHotkeyId));
    // A second press while the throttle runs is refused with a message box.
    EXPECT_EQ(view.boxes, QStringList{QStringLiteral("You replace the IP too much, do not tired, "
                                                     "please wait a moment")});
    // The throttle tick ends the throttle, allowing the next switch.
    switcher.onechangetimeTimer();
    EXPECT_FALSE(timers.onechangetime.isActive());

    prefs.shortcutkeycheck = QStringLiteral("2");
    // Starting from row 0, the one-key switch focuses the line list once and moves to the next
    // row, sepA.
    lineLogic.lines().vt1().setFocusedRow(0);
    switcher.onechangelineClick();
    EXPECT_EQ(view.vt1Focus, 1);
    EXPECT_EQ(selected(), QStringLiteral("sepA"));
    ASSERT_TRUE(dialSettled());
    tunnel.monitor().dialupstatusTimer();
    EXPECT_TRUE(app.vpnconnected);
    // A successful switch starts the throttle again.
    EXPECT_TRUE(timers.onechangetime.isActive());
    timers.onechangetime.stop();

    switcher.releasehotkey();
    // Releasing unregisters the key, so triggering it finds no handler.
    EXPECT_TRUE(hotKey.registered().empty());
    EXPECT_FALSE(hotKey.trigger(vc::LineSwitcher::kHotkeyId));
}

} // namespace
} // namespace vctest
