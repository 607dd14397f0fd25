// The line list against the emulated service, probed with real echo requests
// to the catalogue's loopback addresses.
#include "client/lines/linelogic.h"
#include "client/lines/lineview.h"
#include "client/platform/linux/linuxicmp.h"
#include "client/platform/sim/simicmp.h"
#include "client/routing/routeinfo.h"
#include "emulator/codes.h"
#include "emulator/emulator.h"
#include "tests/support/lines_fixture.h"
#include "tests/support/servicepaths.h"

#include <gtest/gtest.h>

using namespace vc;

namespace {

// The account the session is filled with; the emulator's expected view string is derived from it
// and its password.
const QString kUser = QStringLiteral("lines");

class LinesAgainstService : public ::testing::Test {
protected:
    // Loads the line scenario and starts the emulator on ephemeral ports. It then points the
    // session's sys2 host at the emulator, with the view string the emulator accepts for this user
    // and password.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(emu.loadScenarioFile(
            QStringLiteral(VC_SOURCE_DIR "/emulator/scenarios/lines.json"), &error))
            << error.toStdString();
        emu.useEphemeralPorts();
        ASSERT_TRUE(emu.start(&error)) << error.toStdString();
        w.mysession.update([&](SessionFields& f) {
            f.sys2domainname = emu.authority(QStringLiteral("sys2"));
            f.loginuser = kUser;
            f.viewstr = vcemu::expectedViewStr(kUser, QStringLiteral("lines1234"));
            f.localiprange = QStringLiteral("1");
        });
        // Index 1 is the language whose texts the captions below are compared against.
        w.app.langindex = 1;
    }
    // Builds the logic over the fixture's shared state with the given echo implementation, so one
    // test can use simulated echoes and another real ones.
    std::unique_ptr<LineLogic> makeLogic(Icmp& icmp) {
        auto logic = std::make_unique<LineLogic>(LineLogicDeps{
            w.app, w.mysession, w.registry, w.linecatalog, w.routeinfo, icmp, w.Timer1});
        logic->setView(&w.view);
        return logic;
    }

    vcemu::Emulator emu;
    vctest::LineWorld w;
};

TEST_F(LinesAgainstService, RefreshLoadsTheCatalogueAsSent) {
    SimIcmp icmp;
    auto logic = makeLogic(icmp);
    LineCatalog& lines = logic->lines();
    lines.flushlineClick();
    // A good load shows no message box; the join prints any that appeared.
    EXPECT_TRUE(w.view.captionedBoxes().isEmpty())
        << w.view.captionedBoxes().join(QLatin1Char('\n')).toStdString();
    const auto requests = emu.requests(vctest::kFlushLineList);
    // Exactly one list request, neither refused nor noted, shows the query matched what the
    // emulator expects.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests.first().refused);
    EXPECT_TRUE(requests.first().notes.isEmpty())
        << requests.first().notes.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(lines.AreaTxt2().items(),
              (QStringList{QStringLiteral("华东电信"), QStringLiteral("Asia 亚洲"),
                           QStringLiteral("Europe"), QStringLiteral("Empty")}));
    ASSERT_EQ(lines.vt1().count(), 5);
    EXPECT_EQ(lines.vt1().rowAt(0)->ip, QStringLiteral("127.0.1.1"));
    EXPECT_EQ(lines.vt1().rowAt(0)->zonename, QStringLiteral("国服"));
    // An empty load: the later fields move forward by one.
    EXPECT_EQ(lines.vt1().rowAt(3)->onlinerate, QStringLiteral("0"));
    EXPECT_EQ(lines.vt1().rowAt(3)->areaname, QStringLiteral("国服"));
    EXPECT_EQ(lines.vt1().rowAt(3)->zonename, QString());
    EXPECT_EQ(lines.vt1().rowAt(4)->zonename, QString());
    EXPECT_EQ(w.view.bar.XZ, 0);

    // A reply that comes back empty changes nothing.
    vcemu::Fault empty;
    empty.emptyBody = true;
    emu.setFault(vctest::kFlushLineList, empty);
    // With the empty-body fault set, the area click still leaves the five rows already loaded.
    lines.areaitemClick(1);
    EXPECT_EQ(lines.vt1().count(), 5);
    w.view.search = QStringLiteral("okyo");
    // The search runs over the rows already held, and the failed refresh after it keeps the
    // filtered rows and shows one captioned box.
    lines.linenamesearchClick();
    lines.flushlineClick();
    EXPECT_EQ(w.view.captionedBoxes(),
              QStringList{QStringLiteral("|无法更新服务器列表，请稍后再试")});
    // A fresh LineWorld is used only for its names helper.
    EXPECT_EQ(vctest::LineWorld().names(lines.vt1()),
              (QStringList{QStringLiteral("Tokyo 01"), QStringLiteral("tokyo 02")}));
}

TEST_F(LinesAgainstService, RealEchoesChooseAndMeasureLoopbackLines) {
    QString why;
    // Real echoes need an ICMP socket the process may open; without one the test is skipped with
    // the reason given.
    if (!probeIcmpSocketKind(&why))
        GTEST_SKIP() << why.toStdString();
    LinuxIcmp icmp;
    auto logic = makeLogic(icmp);
    LineCatalog& lines = logic->lines();
    LineProbes& probes = logic->probes();
    lines.flushlineClick();

    // The smart choice over the game's area and zone.
    w.routeinfo.update([](RouteInfoTexts& t) {
        t.gameregion = QStringLiteral("Asia 亚洲");
        t.gamezone = QStringLiteral("亚服");
    });
    // Marks the route info ready so the smart choice uses the area and zone set just above.
    w.routeinfo.setRouteinfoready(true);
    probes.ailineClick();
    EXPECT_TRUE(w.routeinfo.aichosen());
    // Loopback lines answer well within a second, so the best delay and every probed row stay
    // under 1000.
    EXPECT_LT(probes.bestdelay(), 1000);
    EXPECT_EQ(lines.AreaTxt2().text(), QStringLiteral("Asia 亚洲"));
    EXPECT_EQ(lines.IPAddrTxt().text(), probes.bestlinename());
    for (const LineRow& row : probes.vt2().rows())
        EXPECT_LT(row->delay().toInt(), 1000) << row->name.toStdString();

    // The single-line probe of the chosen line appends its latency.
    ASSERT_TRUE(vctest::waitFor([&] { return w.view.linelabel.contains(QStringLiteral("延时")); }));

    // The batch test fills every row with a number.
    probes.btn_speedClick();
    // Polls until every row's delay parses as an integer, meaning each probe has reported.
    ASSERT_TRUE(vctest::waitFor([&] {
        for (const LineRow& row : lines.vt1().rows()) {
            bool ok = false;
            row->delay().toInt(&ok);
            if (!ok)
                return false;
        }
        return true;
    }));
    // The second click ends the batch test and clears speedtesting.
    probes.btn_speedClick();
    EXPECT_FALSE(w.app.speedtesting);

    // The speed test window: seven answers of the selected line.
    logic->speedTest().cesuClick();
    // The speed test window gets seven results, each starting with the selected line's text.
    ASSERT_EQ(w.view.results.size(), 7);
    for (const QString& line : w.view.results)
        EXPECT_TRUE(line.startsWith(lines.IPAddrTxt().text() + QStringLiteral(":  time")))
            << line.toStdString();
}

} // namespace
