/*
 * Shared fixture for tunnel integration tests: a whole client, assembled as the program assembles
 * it, runs against an in-process emulator on a simulated machine. FakeTunnelView stands in for the
 * window, recording status texts, panels, labels and control states, with counters for focus,
 * account windows and process end. TunnelWorld starts the emulator during member construction,
 * assembles the client with test seams for delays, time and echo, then fills the session and line
 * catalogue in SetUp. Helpers select a line, wait for a dial to settle and run a full connect;
 * members after the client give tests direct names for its parts.
 */
#pragma once

#include "client/app/clientassembly.h"
#include "client/app/mainlifecycle.h"
#include "client/base/appstate.h"
#include "client/base/maintimers.h"
#include "client/base/view.h"
#include "client/common/deployconfig.h"
#include "client/common/inidocument.h"
#include "client/lines/linelogic.h"
#include "client/platform/sim/simicmp.h"
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simprocesslist.h"
#include "client/platform/sim/simras.h"
#include "client/platform/sim/simregistry.h"
#include "client/platform/sim/simroutetable.h"
#include "client/routing/dnsmanager.h"
#include "client/routing/routemanager.h"
#include "client/service/session.h"
#include "client/service/sessioncodes.h"
#include "client/settings/preferences.h"
#include "client/tunnel/lineswitcher.h"
#include "client/tunnel/sessionchecks.h"
#include "client/tunnel/tunnellogic.h"
#include "client/tunnel/tunnelview.h"
#include "emulator/emulator.h"
#include "emulator/encoders.h"
#include "tests/support/lines_fixture.h"
#include "tests/support/messagerecorder.h"
#include "tests/support/simconfig.h"

#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace vctest {

// Records what the connect steps show and which controls they switch; the
// window's main-view side answers as a window with nothing in it would.
class FakeTunnelView : public MessageRecorder<vc::MainView>,
                       public vc::TunnelView,
                       public vc::AccountView {
public:
    // Last status text; statusHistory keeps every text in order for tests that look for a message
    // shown in passing.
    QString status;
    // Only changed when a caller passes a colour other than Keep, so it holds the last explicit
    // colour.
    vc::StatusColour colour = vc::StatusColour::Keep;
    QStringList statusHistory;
    // Two status panels, indexed 0 and 1 by setStatusPanel without a bounds check.
    QString panel[2];
    // The marker text lets tests tell an explicit clear, an empty string, from no call at all.
    QString datalabel = QStringLiteral("<untouched>");
    QString jiasulabel;
    QString linelabel;
    QString protocollabel;
    // Controls never set are absent, so each reader chooses its own default through value().
    QMap<vc::TunnelControl, bool> enabled;
    QMap<vc::TunnelControl, bool> shown;
    bool aichose = false;
    // Read back by the client through lp2pChecked; a test flips it to make the next dial use mode
    // two.
    bool lp2p = false; // mode one unless a test asks for mode two
    bool strong = false;
    // Counters for calls, so a test can check how often focus moved or a window was asked for.
    int ipFocus = 0;
    int vt1Focus = 0;
    int realName = 0;
    int recharge = 0;
    int minimized = 0;
    QString trayHint;

    void setStatuslabel(const QString& text, vc::StatusColour c) override {
        status = text;
        statusHistory << text;
        // Keep means the caller left the colour alone.
        if (c != vc::StatusColour::Keep)
            colour = c;
    }
    void setStatusPanel(int p, const QString& text) override { panel[p] = text; }
    void setDatalabel(const QString& text) override { datalabel = text; }
    void setJiasulabel(const QString& text) override { jiasulabel = text; }
    void setLinelabel(const QString& text) override { linelabel = text; }
    void setProtocollabel(const QString& text) override { protocollabel = text; }
    void setControlEnabled(vc::TunnelControl c, bool on) override { enabled[c] = on; }
    void setControlShown(vc::TunnelControl c, bool on) override { shown[c] = on; }
    bool aichoseChecked() const override { return aichose; }
    bool lp2pChecked() const override { return lp2p; }
    bool sCheckBox1Checked() const override { return strong; }
    void focusIPAddrTxt() override { ++ipFocus; }
    void focusVt1() override { ++vt1Focus; }
    void openRealName() override { ++realName; }
    void openRecharge() override { ++recharge; }
    void minimizeToTray() override { ++minimized; }
    void setTrayHint(const QString& text) override { trayHint = text; }
    // Lets the client's message pumping run the real Qt event loop, so queued dial callbacks are
    // delivered.
    void pumpMessages() override { QCoreApplication::processEvents(); }

    // MainView
    QString ipAddrText() const override { return {}; }
    // No area or line row is reported as chosen in the window itself.
    int areaItemIndex() const override { return -1; }
    int lineItemIndex() const override { return -1; }
    QString gamefilepathText() const override { return {}; }
    void setGamefilepathText(const QString&) override {}
    // Keeps the check box state readable through aichoseChecked.
    void setAichoseChecked(bool on) override { aichose = on; }
    void setSideButton(int, const QString&, bool) override {}
    void navigateWeb1(const QString&) override {}
    void navigateWeb2(const QString&) override {}
    void reloadWeb2() override {}
    void restoreFromTray() override {}
    // Counts close requests instead of closing anything.
    void closeWindow() override { ++closed; }
    int closed = 0;

    // AccountView
    void setUsertimelabel(const QString& text) override { usertimelabel = text; }
    // Unset until the client reports a state, so tests can tell none reported from not verified.
    void setRealNameState(bool verified) override { realNameVerified = verified; }
    QString usertimelabel = QStringLiteral("<untouched>");
    std::optional<bool> realNameVerified;
    // Counts the connect button as offered until it is explicitly hidden or disabled.
    bool connectOffered() const override {
        return shown.value(vc::TunnelControl::btn_conn, true) &&
               enabled.value(vc::TunnelControl::btn_conn, true);
    }
    void disableTray() override {}
    void copyToClipboard(const QString&) override {}
    // Failures land in the status line in red, so tests check them through status and colour.
    void showFailure(const QString& text) override { setStatuslabel(text, vc::StatusColour::Red); }
    void openRegistration() override {}
    void openPasswordChange() override {}
    void openSettings() override {}
    // Keeps the exit code; -1 means endProcess was never called.
    void endProcess(int code) override { ended = code; }
    int ended = -1;

    // Idle: connect offered, line tools usable.
    bool idle() const {
        // Unlike connectOffered, requires the connect button to have been shown explicitly and the
        // line list enabled.
        return shown.value(vc::TunnelControl::btn_conn) &&
               !shown.value(vc::TunnelControl::btn_disconn) &&
               enabled.value(vc::TunnelControl::vt1);
    }
    // Locked means connect hidden, disconnect shown and the line list disabled, each set
    // explicitly.
    bool locked() const {
        return !shown.value(vc::TunnelControl::btn_conn, true) &&
               shown.value(vc::TunnelControl::btn_disconn) &&
               !enabled.value(vc::TunnelControl::vt1, true);
    }
};

// One line of the test catalogue: name, loopback address, authentication type.
struct TestLine {
    // The line's name in the list, also used to select it.
    const char* name;
    const char* address;
    // The authentication type as text; it also keys the account's connectcheck map in the
    // scenario.
    const char* mark;
};

// A client's tunnel world against an in-process emulator: the simulated
// machine with its dial-up service, routes, DNS, line list and the tunnel logic.
class TunnelWorld : public ::testing::Test {
protected:
    // Eight lines shared by the emulator scenario and the client's line catalogue, so both sides
    // agree on names, addresses and types.
    static constexpr TestLine kLines[] = {
        {"own", "127.0.6.1", "1"},  {"sepA", "127.0.6.2", "2"},     {"realm", "127.0.6.3", "4"},
        {"sepB", "127.0.6.4", "8"}, {"marker", "127.0.6.5", "0"},   {"empty", "127.0.6.6", "9"},
        {"junk", "127.0.6.7", "x"}, {"refused", "127.0.6.8", "7b"},
    };

    // Builds the scenario JSON with kLines as the catalogue and one account with tunnel
    // credentials, connect-check answers and route information.
    static QByteArray scenario() {
        QByteArray lines;
        for (const TestLine& l : kLines)
            lines += QByteArray(lines.isEmpty() ? "" : ",") + "{\"name\":\"" + l.name +
                     "\",\"address\":\"" + l.address + "\",\"mark\":\"" + l.mark + "\"}";
        return R"({"hosts": {"sys": "127.0.0.3:0", "sys2": "127.0.0.4:0",
                    "sysfallback": "127.0.0.5:0", "ip": "127.0.0.8:0", "wap": "127.0.0.7:0"},
          "accounts": [{"user": "alice", "password": "pw1", "tunneluser": "t-alice",
                        "tunnelpassword": "tp-9",
                        "connectcheck": {"2": "separatorA", "8": "separatorB", "9": "empty",
                                         "x": "no such form", "7b": "refused"},
                        "routeinfo": {"id": "1", "simstr": "1",
                          "gameinfo": {"name": "Game", "area": "East", "region": "", "zone": "Z"},
                          "routes": ["10.0.0.0|255.0.0.0"]}}],
          "catalogue": {"areas": [{"name": "A", "lines": [)" +
               lines + "]}]}}";
    }

    // Starts the emulator before the client is assembled: the client's
    // configuration names the emulator's tunnel servers.
    static bool startEmulator(vcemu::Emulator& emu) {
        // Runs from a member initializer, where gtest assertions cannot be used, so failure is
        // returned and SetUp asserts it.
        QString why;
        if (!emu.loadScenario(scenario(), &why))
            return false;
        emu.useEphemeralPorts();
        return emu.start(&why);
    }

    // Builds the client's setup from the simulated configuration under the temporary store, with
    // the tunnel servers set to the emulator's sys host.
    std::unique_ptr<vc::ClientAssembly> assemble() {
        vc::ClientSetup setup;
        setup.config = simConfig(store.path());
        const QStringList tunnels = emu.authority(QStringLiteral("sys")).split(QLatin1Char(':'));
        // The authority is split as host:port; a missing port would give 0 through value() and
        // toInt().
        setup.config.tunnels = vc::HostPort{tunnels.value(0), tunnels.value(1).toInt()};
        setup.programDir = store.path();
        // Waits run the event loop for at most 100 ms; blocking waits are skipped.
        setup.seams.delay = [](int ms) {
            // Waits are capped at 100 ms and spent processing events, so client code that waits
            // for a dial still lets it progress.
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < std::min(ms, 100)) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::msleep(1);
            }
        };
        // Plain sleeps return at once.
        setup.seams.sleep = [](int) {};
        // Reads clock at call time, so tests can move the client's clock by assigning the member.
        setup.seams.now = [this] { return clock; };
        setup.seams.echoEngine = &engine;
        auto made = std::make_unique<vc::ClientAssembly>(std::move(setup));
        // The one fake serves as all three views.
        made->attachViews(view, view, &view);
        return made;
    }

    void SetUp() override {
        // Stops the test when startEmulator failed during construction.
        ASSERT_TRUE(emuStarted);
        // Faster dial steps than in the dial test keep redial loops short.
        machine->setDialStepMs(2);
        // The service host that the L2TP preparation restarts.
        static_cast<vc::SimProcessList&>(*client->platform().processes)
            .addProcess(900, QStringLiteral("svchost.exe"),
                        QStringLiteral("C:\\Windows\\system32\\svchost.exe -k netsvcs"));

        // Session codes are derived the same way the emulator checks them, so the connect check is
        // accepted.
        const vc::SessionCodes codes = vc::deriveSessionCodes(
            QStringLiteral("alice"), QStringLiteral("pw1"), vc::sessionSalts(config));
        mysession.update([&](vc::SessionFields& f) {
            f.loginuser = QStringLiteral("alice");
            f.loginpass = QStringLiteral("pw1");
            f.checkcode = codes.checkcode;
            f.viewstr = codes.viewstr;
            f.connectcode = codes.connectcode;
            // Every service host the session names points at one of the emulator's hosts.
            f.sysdomainname = emu.authority(QStringLiteral("sys"));
            f.sys2domainname = emu.authority(QStringLiteral("sys2"));
            f.sysdomainname2 = emu.authority(QStringLiteral("sysfallback"));
            f.ipdomainname = emu.authority(QStringLiteral("ip"));
            f.wapdomainname = emu.authority(QStringLiteral("wap"));
            // The switch tests set this to 1 to make every redial end at once.
            f.realnamevalue = QStringLiteral("2");
            f.expire = QStringLiteral("0");
            f.useup = QStringLiteral("0");
            f.statusvalue = QStringLiteral("1");
            f.localiprange = QStringLiteral("1");
        });
        app.langindex = 2;
        app.title = QStringLiteral("Velocor");

        // One area A. Each line is name=encoded address followed by fixed fields, with the line's
        // mark as the fourth field, matching kLines.
        QString text = QStringLiteral("[A]\r\n");
        for (const TestLine& l : kLines)
            text += QString::fromLatin1(l.name) + QLatin1Char('=') +
                    vcemu::encodeScrambledA(QString::fromLatin1(l.address)) +
                    QStringLiteral(",10%,0,") + QString::fromLatin1(l.mark) +
                    QStringLiteral(",A,Z\r\n");
        linecatalog = vc::IniDocument::parse(text);
        // The line view must be attached before the areas are loaded, so the list is drawn into
        // it.
        lineLogic.setView(&lineView);
        lineLogic.lines().reloadareas();
        lineLogic.lines().selectFirstArea();
        dns.startupRead();
    }

    void TearDown() override {
        // Detaches the line view before the fixture's members are destroyed.
        lineLogic.setView(nullptr);
        emu.stop();
    }

    // Selects a line of the list by name, as a click on its row would.
    void select(const QString& name) {
        // Sets both the selected text and the focused row, so code that reads either one finds the
        // same line.
        vc::LineCatalog& lines = lineLogic.lines();
        lines.IPAddrTxt().selectText(name);
        vc::focusline(lines.vt1(), name);
    }

    // Runs the event loop until the dial has connected or failed.
    bool dialSettled() {
        // Besides Connected, any state from 602 to 1000 inclusive also ends the wait.
        return waitFor([this] {
            const auto st = tunnel.session().dialstate;
            return st == vc::rasstate::Connected || (st >= 602 && st <= 1000);
        });
    }

    // A full connect of a line that comes up, with the status tick that sees it.
    void connectUp(const QString& name) {
        select(name);
        // The connect click only starts the dial; dialSettled pumps events until it ends.
        tunnel.connect().btn_connClick();
        ASSERT_TRUE(dialSettled());
        ASSERT_EQ(tunnel.session().dialstate, vc::rasstate::Connected);
        // The client treats the tunnel as up only after this tick sees the connected state, as the
        // switch tests check through app.vpnconnected.
        tunnel.monitor().dialupstatusTimer();
    }

    // Counts the emulator's requests on the connect-check path, whatever their outcome.
    int connectChecks() const {
        int n = 0;
        for (const auto& r : emu.requests())
            n += r.path.endsWith(QStringLiteral("ipcheckvcnet2112.php"));
        return n;
    }

    // Each L2TP preparation ends the service host process added in SetUp, so the count of ended
    // processes counts preparations.
    int l2tpPrepared() const {
        return int(static_cast<const vc::SimProcessList&>(*client->platform().processes)
                       .terminated()
                       .size());
    }

    // The members' declaration order matters. The emulator is started before client is assembled,
    // and store, engine, view and clock exist before assemble() reads them. The references below
    // are bound only after client exists.
    vcemu::Emulator emu;
    bool emuStarted = startEmulator(emu);
    QTemporaryDir store;
    ManualEngine engine;
    FakeLineView lineView;
    FakeTunnelView view;
    // Fixed starting time returned by the now seam.
    QDateTime clock = QDateTime(QDate(2026, 12, 12), QTime(10, 0, 0, 5));
    // The client as the program assembles it, and names for what the tests look at.
    std::unique_ptr<vc::ClientAssembly> client = assemble();
    // References into the client's own parts, so tests change and inspect exactly the objects the
    // client uses.
    const vc::DeployConfig& config = client->config();
    std::shared_ptr<vc::SimMachine> machine = client->platform().machine;
    vc::SimRas& ras = static_cast<vc::SimRas&>(*client->platform().ras);
    vc::SimRouteTable& routes = static_cast<vc::SimRouteTable&>(*client->platform().routes);
    vc::SimRegistry& registry = static_cast<vc::SimRegistry&>(*client->platform().registry);
    vc::AppState& app = client->app();
    vc::Tmysession& mysession = client->mysession();
    vc::Preferences& prefs = client->prefs();
    vc::IniDocument& linecatalog = client->linecatalog();
    vc::MainTimers& timers = client->timers();
    vc::DnsManager& dns = client->dns();
    vc::RouteManager& routing = client->routing();
    vc::LineLogic& lineLogic = client->lineLogic();
    vc::TunnelLogic& tunnel = client->tunnel();
    vc::LineSwitcher& switcher = client->switcher();
};

} // namespace vctest
