/*
 * Exercises LineProbes, which measures lines with echo requests in three ways: the batch speed
 * test over every row of the line table, the single-line probe started when a line is taken, and
 * the smart choice that probes the lines of the routed region and zone and takes the fastest.
 * ProbeTest drives it with a ManualEngine whose open requests the test answers by hand, so the
 * test controls the timing. SmartChoiceTest uses a ThreadedEchoEngine over SimIcmp with scripted
 * round trips. Results land in the shared LineRow objects held by the LineCatalog's table, and
 * re-sorting after a pass happens on the window thread.
 */
#include "client/common/text.h"
#include "client/lines/lineprobes.h"
#include "client/platform/sim/simicmp.h"
#include "client/platform/threadedechoengine.h"
#include "tests/support/lines_fixture.h"

#include <gtest/gtest.h>

using namespace vc;
using vctest::CatLine;
using vctest::waitFor;

namespace {

// Probing with an engine the test answers by hand.
class ProbeTest : public ::testing::Test {
protected:
    vctest::LineWorld w;
    vctest::ManualEngine engine;
    // The fetch callback is left empty because these tests never refresh the catalogue.
    LineCatalog lines{{w.app, w.mysession, w.registry, w.linecatalog, {}}, w.view};
    std::unique_ptr<LineProbes> probes;

    void SetUp() override {
        w.app.langindex = 1;
        // LineProbes holds the catalogue, route information, engine and Timer1 by reference, so it
        // is built after them in SetUp.
        probes = std::make_unique<LineProbes>(
            LineProbeDeps{w.app, lines, w.routeinfo, engine, w.Timer1}, w.view);
    }
    void TearDown() override {
        // The flag is cleared first; then the probes object is destroyed while the catalogue and
        // engine it refers to still exist.
        w.app.speedtesting = false;
        probes.reset();
    }
    // Parses a catalogue, restores a selection and loads the given area into vt1.
    void show(const QString& text, int area = 0) {
        w.linecatalog = IniDocument::parse(text);
        lines.restoreselection();
        lines.AreaTxt2().select(area);
        lines.AreaTxt2Change();
    }
    // Returns the shared row with that name, or null when absent; holding the row lets a test
    // observe updates that the probes write into it.
    LineRow row(const QString& name) {
        for (const LineRow& r : lines.vt1().rows())
            if (r->name == name)
                return r;
        return nullptr;
    }
};

TEST_F(ProbeTest, BatchTestWritesLatencyFailuresAndLostCount) {
    show(vctest::catalogueText({{QStringLiteral("A"),
                                 {{QStringLiteral("five"), QStringLiteral("127.0.0.5")},
                                  {QStringLiteral("one"), QStringLiteral("127.0.0.1")},
                                  {QStringLiteral("dead"), QStringLiteral("127.0.0.9")}}}}));
    lines.vt1().setSort(0, Qt::DescendingOrder);
    // Starting the batch test sets speedtesting, changes the caption, starts Timer1 and forces the
    // sort to column 1 ascending, replacing the descending column 0 sort set just before.
    probes->btn_speedClick();
    EXPECT_TRUE(w.app.speedtesting);
    EXPECT_EQ(w.view.speedCaption, QStringLiteral("暂停测速"));
    EXPECT_TRUE(w.Timer1.isActive());
    EXPECT_EQ(lines.vt1().sortColumn(), 1);
    EXPECT_EQ(lines.vt1().sortOrder(), Qt::AscendingOrder);

    // Two passes: each row is probed again, a dead line counts every pass.
    for (int pass = 0; pass < 2; ++pass) {
        // A pass is ready to answer only once all three rows have a request open; answering them
        // lets the next pass start.
        ASSERT_TRUE(waitFor([&] { return engine.open() >= 3; }));
        for (const EchoJob& job : engine.openJobs()) {
            EXPECT_EQ(job.payloadSize, 56);
            EXPECT_EQ(job.ttl, 64);
            EXPECT_EQ(job.timeoutMs, 4000);
        }
        engine.answerAll([](const QString& host) -> std::optional<std::uint32_t> {
            if (host == QLatin1String("127.0.0.5"))
                return 5;
            if (host == QLatin1String("127.0.0.1"))
                return 1;
            return std::nullopt;
        });
    }
    // A 5 ms echo shows 4 and a 1 ms echo shows 0 after the nine-tenths truncation. The silent
    // host shows the failure word, and its lost count grew on each pass.
    EXPECT_EQ(row(QStringLiteral("five"))->delay(), QStringLiteral("4"));
    EXPECT_EQ(row(QStringLiteral("one"))->delay(), QStringLiteral("0"));
    EXPECT_EQ(row(QStringLiteral("dead"))->delay(), QStringLiteral("禁ping"));
    EXPECT_GE(row(QStringLiteral("dead"))->losttimes(), 2);
    EXPECT_EQ(row(QStringLiteral("five"))->losttimes(), 0);
    // The list is re-sorted after a pass, on the window thread.
    ASSERT_TRUE(waitFor([&] { return lines.vt1().rowAt(0)->name == QLatin1String("one"); }));
    EXPECT_EQ(w.names(lines.vt1()), (QStringList{"one", "five", "dead"}));

    // Stop: requests still out are worked off, their results dropped.
    ASSERT_TRUE(waitFor([&] { return engine.open() >= 1; }));
    probes->btn_speedClick();
    EXPECT_FALSE(w.app.speedtesting);
    EXPECT_EQ(w.view.speedCaption, QStringLiteral("批量测速"));
    EXPECT_FALSE(w.Timer1.isActive());
    const QString deadBefore = row(QStringLiteral("dead"))->delay();
    const int lostBefore = row(QStringLiteral("dead"))->losttimes();
    // Requests that were open at the stop are consumed but not written: the dead row keeps its
    // delay and count, and five keeps 4 instead of the 69 that 77 ms would give.
    engine.answerAll([](const QString&) { return std::optional<std::uint32_t>(77); });
    EXPECT_EQ(row(QStringLiteral("dead"))->delay(), deadBefore);
    EXPECT_EQ(row(QStringLiteral("dead"))->losttimes(), lostBefore);
    EXPECT_EQ(row(QStringLiteral("five"))->delay(), QStringLiteral("4"));
}

TEST_F(ProbeTest, FailureWordFollowsTheLanguage) {
    const QString text = vctest::catalogueText(
        {{QStringLiteral("A"), {{QStringLiteral("d"), QStringLiteral("127.0.0.9")}}}});
    for (const auto& [lang, word, caption] :
         {std::tuple{2, QStringLiteral("Unknown"), QStringLiteral("Pause Speed")},
          std::tuple{3, toTraditional(QStringLiteral("禁ping")),
                     toTraditional(QStringLiteral("暂停测速"))}}) {
        w.app.langindex = lang;
        show(text);
        probes->btn_speedClick();
        EXPECT_EQ(w.view.speedCaption, caption);
        ASSERT_TRUE(waitFor([&] { return engine.open() >= 1; }));
        // Answers the single open request with no time, so the row shows the language's failure
        // word: "Unknown" for 2, the converted word for 3.
        engine.answer({}, std::nullopt);
        EXPECT_EQ(lines.vt1().rowAt(0)->delay(), word);
        // Stopping and then answering what is left clears the engine's open requests before the
        // next language's run.
        probes->btn_speedClick();
        EXPECT_FALSE(w.app.speedtesting);
        engine.answerAll([](const QString&) { return std::nullopt; });
    }
}

TEST_F(ProbeTest, EmptySelectorOnlyFocusesIt) {
    // With no lines in the selector the button only moves the focus to the selector; no test
    // starts and Timer1 stays off.
    probes->btn_speedClick();
    EXPECT_EQ(w.view.selectorFocus, 1);
    EXPECT_FALSE(w.app.speedtesting);
    EXPECT_FALSE(w.Timer1.isActive());
}

TEST_F(ProbeTest, SilentLinesCannotGrowTheQueueWithoutEnd) {
    show(vctest::catalogueText({{QStringLiteral("A"), vctest::numberedLines("L", 150, 5)}}));
    probes->btn_speedClick();
    // Nothing answers: 40 probes run, 40 more wait, and the producer waits too.
    ASSERT_TRUE(waitFor([&] {
        return probes->tp1().running() == LineProbes::kTp1Workers &&
               probes->tp1().waiting() >= LineProbes::kTp1QueueBound;
    }));
    // The 200 ms pause checks that the producer really is blocked: the submitted count does not
    // move, the queue stays within its bound and no more than kTp1Workers ever ran at once.
    const int submitted = engine.submitted();
    QThread::msleep(200);
    EXPECT_EQ(engine.submitted(), submitted);
    EXPECT_LE(probes->tp1().waiting(), LineProbes::kTp1QueueBound);
    EXPECT_EQ(probes->tp1().peakRunning(), LineProbes::kTp1Workers);
    // Answers free the slots and the test moves on.
    engine.answerAll([](const QString&) { return std::nullopt; });
    ASSERT_TRUE(waitFor([&] { return engine.submitted() > submitted; }));
    probes->btn_speedClick();
}

TEST_F(ProbeTest, AreaClickRefusedWhileTestingWorksAfterStop) {
    show(vctest::catalogueText({{QStringLiteral("A"), vctest::numberedLines("a", 2, 1)},
                                {QStringLiteral("B"), vctest::numberedLines("b", 2, 2)}}));
    probes->btn_speedClick();
    // While the test runs, the area click shows the refusal box and leaves area A's rows. After
    // the stop the same click loads area B without a new box.
    lines.areaitemClick(1);
    EXPECT_EQ(w.view.captionedBoxes().size(), 1);
    EXPECT_EQ(lines.vt1().rowAt(0)->name, QStringLiteral("a01"));
    probes->btn_speedClick();
    lines.areaitemClick(1);
    EXPECT_EQ(w.view.captionedBoxes().size(), 1);
    EXPECT_EQ(lines.vt1().rowAt(0)->name, QStringLiteral("b01"));
}

TEST_F(ProbeTest, ProbesOutliveAReloadOfTheirRows) {
    show(vctest::catalogueText({{QStringLiteral("A"), vctest::numberedLines("a", 3, 1)},
                                {QStringLiteral("B"), vctest::numberedLines("b", 3, 2)}}));
    probes->btn_speedClick();
    ASSERT_TRUE(waitFor([&] { return engine.open() >= 2; }));
    probes->btn_speedClick();
    // The single-line probe of a taken row, then at once another area.
    lines.vt1().setFocusedRow(1);
    // With the batch test stopped, the only request left to watch is the single-line probe this
    // click starts through tpone.
    lines.vt1Click();
    ASSERT_TRUE(waitFor([&] { return probes->tpone().running() == 1; }));
    // A weak pointer watches the probed row without keeping it alive.
    const std::weak_ptr<ps> probed = lines.vt1().rowAt(1);
    // Switching to area B drops the probed row from the table, leaving the open request as its
    // only holder.
    lines.areaitemClick(1);
    EXPECT_FALSE(probed.expired()); // held by the request
    engine.answerAll([](const QString&) { return std::optional<std::uint32_t>(23); });
    // 23 ms shows as 20 (20.7 truncated). The label names b01, the line now selected, with the
    // delay appended, and the row is freed once the request is done.
    EXPECT_EQ(probes->onelinedelay(), QStringLiteral("20"));
    ASSERT_TRUE(waitFor([&] { return w.view.linelabel.contains(QStringLiteral("延时")); }));
    EXPECT_EQ(w.view.linelabel, QStringLiteral("当前节点：b01 | 延时：20ms"));
    EXPECT_TRUE(probed.expired());
}

TEST_F(ProbeTest, SingleProbeFailureLeavesTheLabel) {
    show(vctest::catalogueText({{QStringLiteral("A"), vctest::numberedLines("a", 2, 1)}}));
    lines.vt1().setFocusedRow(0);
    lines.vt1Click();
    ASSERT_TRUE(waitFor([&] { return engine.open() == 1; }));
    // The single-line probe waits 1000 ms, a quarter of the batch timeout.
    EXPECT_EQ(engine.openJobs().first().timeoutMs, 1000);
    engine.answer({}, std::nullopt);
    // A failed single probe leaves onelinedelay empty; once events are processed, the label still
    // shows only the line name, with no delay part.
    EXPECT_EQ(probes->onelinedelay(), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.view.linelabel, QStringLiteral("当前节点：a01"));
}

TEST_F(ProbeTest, TimerAndStopSort) {
    show(vctest::catalogueText({{QStringLiteral("A"), vctest::numberedLines("a", 3, 1)}}));
    lines.vt1().rowAt(2)->setDelay(QStringLiteral("1"));
    // Timer1Timer re-sorts by the delay column: a03, with delay 1, moves above the two rows still
    // at "NA", which sorts after any integer.
    probes->Timer1Timer();
    EXPECT_EQ(lines.vt1().rowAt(0)->name, QStringLiteral("a03"));
    lines.vt1().rowAt(2)->setDelay(QStringLiteral("0"));
    w.app.speedtesting = true;
    probes->stopspeedtest(LineProbes::startCaption(1), false); // tunnel up: no sort
    EXPECT_EQ(lines.vt1().rowAt(0)->name, QStringLiteral("a03"));
    EXPECT_FALSE(w.app.speedtesting);
}

// The smart choice, with echoes answered by a scripted backend in order.
class SmartChoiceTest : public ::testing::Test {
protected:
    vctest::LineWorld w;
    SimIcmp sim;
    // SimIcmp answers each host with the round trip or timeout set on it, so results are
    // reproducible without a network.
    ThreadedEchoEngine engine{sim, 1};
    LineCatalog lines{{w.app, w.mysession, w.registry, w.linecatalog, {}}, w.view};
    LineProbes probes{{w.app, lines, w.routeinfo, engine, w.Timer1}, w.view};

    void SetUp() override {
        w.app.langindex = 1;
        // The last field of each line sets its zone: Asia holds three asia lines and one eu line
        // with an empty load, and Europe holds one eu line.
        w.linecatalog = IniDocument::parse(
            vctest::catalogueText({{QStringLiteral("Asia"),
                                    {{QStringLiteral("hk"), QStringLiteral("127.0.3.1"),
                                      QStringLiteral("5%"), QStringLiteral("asia")},
                                     {QStringLiteral("tokyo"), QStringLiteral("127.0.3.2"),
                                      QStringLiteral("5%"), QStringLiteral("asia")},
                                     {QStringLiteral("sg"), QStringLiteral("127.0.3.3"),
                                      QStringLiteral("5%"), QStringLiteral("asia")},
                                     {QStringLiteral("eu-in-asia"),
                                      QStringLiteral("127.0.3.4"),
                                      {},
                                      QStringLiteral("eu")}}},
                                   {QStringLiteral("Europe"),
                                    {{QStringLiteral("fra"), QStringLiteral("127.0.4.1"),
                                      QStringLiteral("5%"), QStringLiteral("eu")}}}}));
        lines.restoreselection();
        lines.clickzz();
        // Route information starts ready, with region Asia and no zone, so ailineClick can proceed
        // in each test unless the test changes it.
        ready(QStringLiteral("Asia"), QString());
    }
    void ready(const QString& region, const QString& zone) {
        // The texts are updated before readiness is raised, so a waiting choice never sees ready
        // with stale region or zone.
        w.routeinfo.update([&](RouteInfoTexts& t) {
            t.gameregion = region;
            t.gamezone = zone;
        });
        w.routeinfo.setRouteinfoready(true);
    }
};

TEST_F(SmartChoiceTest, PicksTheFastestOfTheZone) {
    sim.setRtt(QStringLiteral("127.0.3.1"), 50);
    sim.setRtt(QStringLiteral("127.0.3.2"), 20);
    sim.setRtt(QStringLiteral("127.0.3.3"), 30);
    sim.setRtt(QStringLiteral("127.0.3.4"), 1); // fastest, but another zone
    // Region Asia with zone asia limits probing to hk, tokyo and sg. tokyo's 20 ms gives a best
    // delay of 18, and the area selector moves back to Asia although index 1 had been selected.
    ready(QStringLiteral("Asia"), QStringLiteral("asia"));
    lines.AreaTxt2().select(1);
    probes.ailineClick();
    EXPECT_TRUE(w.routeinfo.aichosen());
    EXPECT_EQ(probes.bestdelay(), 18);
    EXPECT_EQ(probes.bestlinename(), QStringLiteral("tokyo"));
    EXPECT_EQ(sim.echoCount(QStringLiteral("127.0.3.4")), 0);
    EXPECT_EQ(probes.vt2().count(), 3);
    EXPECT_EQ(probes.vt2().focused()->name, QStringLiteral("tokyo"));
    EXPECT_EQ(lines.AreaTxt2().text(), QStringLiteral("Asia"));
    EXPECT_EQ(lines.IPAddrTxt().text(), QStringLiteral("tokyo"));
    EXPECT_EQ(lines.vt1().focused()->name, QStringLiteral("tokyo"));
    EXPECT_EQ(w.view.bar.XZ, 0);
    EXPECT_TRUE(w.view.bar.XZlit);
    // The table is reloaded after the choice, so its rows show "NA", while vt2 keeps the three
    // probed lines with tokyo focused.
    EXPECT_EQ(lines.vt1().rowAt(0)->delay(), QStringLiteral("NA")); // reloaded
    EXPECT_FALSE(probes.aitesting());
}

TEST_F(SmartChoiceTest, FailsWithoutProbingWhenNothingQualifies) {
    const struct {
        QString region, zone;
    } cases[] = {
        {QStringLiteral("Americas"), QString()},            // no such area
        {QStringLiteral("asia"), QString()},                // area names match exactly
        {QStringLiteral("Europe"), QStringLiteral("asia")}, // every line of another zone
    };
    // In each case the choice must clear aichosen and send no echo: either no area has the
    // region's exact name, or the area has no line of the zone.
    for (const auto& c : cases) {
        w.routeinfo.setAichosen(true);
        ready(c.region, c.zone);
        probes.ailineClick();
        EXPECT_FALSE(w.routeinfo.aichosen()) << c.region.toStdString();
    }
    EXPECT_EQ(sim.echoCount(QStringLiteral("127.0.4.1")), 0);
    EXPECT_EQ(sim.echoCount(QStringLiteral("127.0.3.1")), 0);
}

TEST_F(SmartChoiceTest, NoAnswerKeepsBestDelayAndThePreviousWinnerWhenPresent) {
    for (const char* host : {"127.0.3.1", "127.0.3.2", "127.0.3.4", "127.0.4.1"})
        sim.setTimeout(QString::fromLatin1(host));
    sim.setRtt(QStringLiteral("127.0.3.3"), 10);
    // First run: only sg answers, so it becomes the winner.
    probes.ailineClick();
    ASSERT_EQ(probes.bestlinename(), QStringLiteral("sg"));
    sim.setTimeout(QStringLiteral("127.0.3.3"));
    lines.areaitemClick(0); // the label and the selection start elsewhere
    // Second run with every host silent: the choice still succeeds and takes the previous winner
    // sg, since it is in the area. The best delay is set to 1000 and the probed rows read "10000"
    // rather than the failure word.
    probes.ailineClick();
    EXPECT_TRUE(w.routeinfo.aichosen());
    EXPECT_EQ(probes.bestdelay(), 1000);
    EXPECT_EQ(lines.IPAddrTxt().text(), QStringLiteral("sg"));
    EXPECT_EQ(probes.vt2().rowAt(0)->delay(), QStringLiteral("10000"));
    // In an area without the old winner the first line is taken.
    ready(QStringLiteral("Europe"), QString());
    // fra is silent too; sg is not in Europe, so the first line, fra, is taken.
    probes.ailineClick();
    EXPECT_TRUE(w.routeinfo.aichosen());
    EXPECT_EQ(lines.IPAddrTxt().text(), QStringLiteral("fra"));
}

TEST_F(SmartChoiceTest, EmptyRegionUsesTheSelectedArea) {
    sim.setRtt(QStringLiteral("127.0.4.1"), 3);
    lines.areaitemClick(1);
    // An empty region makes the choice use the area selected by the click, Europe; 3 ms shows as
    // 2.
    ready(QString(), QString());
    probes.ailineClick();
    EXPECT_TRUE(w.routeinfo.aichosen());
    EXPECT_EQ(probes.bestlinename(), QStringLiteral("fra"));
    EXPECT_EQ(probes.bestdelay(), 2);
}

TEST_F(SmartChoiceTest, WaitsForTheRouteInformation) {
    w.routeinfo.setRouteinfoready(false);
    w.routeinfo.setAichosen(true);
    QElapsedTimer clock;
    clock.start();
    // With the information never ready, ailineClick blocks through all its waits and returns
    // without touching aichosen or sending an echo.
    probes.ailineClick();
    EXPECT_GE(clock.elapsed(), 2900);    // six waits of 500 ms
    EXPECT_TRUE(w.routeinfo.aichosen()); // untouched
    EXPECT_EQ(sim.echoCount(QStringLiteral("127.0.3.1")), 0);

    // Information that arrives during the wait lets the choice go on.
    QTimer::singleShot(700, [this] { w.routeinfo.setRouteinfoready(true); });
    probes.ailineClick();
    EXPECT_EQ(sim.echoCount(QStringLiteral("127.0.3.1")), 1);
    EXPECT_TRUE(w.routeinfo.aichosen());
}

// Ties: the line whose probe finished first wins, whatever its place.
TEST(SmartChoiceTies, FirstFinishedOfEqualLatenciesWins) {
    vctest::LineWorld w;
    vctest::ManualEngine engine;
    LineCatalog lines{{w.app, w.mysession, w.registry, w.linecatalog, {}}, w.view};
    LineProbes probes{{w.app, lines, w.routeinfo, engine, w.Timer1}, w.view};
    w.linecatalog = IniDocument::parse(
        vctest::catalogueText({{QStringLiteral("A"),
                                {{QStringLiteral("slow"), QStringLiteral("127.0.0.50")},
                                 {QStringLiteral("first20"), QStringLiteral("127.0.0.20")},
                                 {QStringLiteral("second20"), QStringLiteral("127.0.0.21")}}}}));
    lines.restoreselection();
    lines.clickzz();
    w.routeinfo.setRouteinfoready(true);
    // Once all three are out, answer the last row first.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (engine.open() < 3)
            return;
        poll.stop();
        engine.answer(QStringLiteral("127.0.0.21"), 20);
        engine.answer(QStringLiteral("127.0.0.20"), 20);
        engine.answer(QStringLiteral("127.0.0.50"), 50);
    });
    poll.start(5);
    probes.ailineClick();
    // Both 20 ms lines give 18. second20, answered first, beats first20 even though first20 comes
    // earlier in the list, and the label shows the winner with no delay part.
    EXPECT_EQ(probes.bestdelay(), 18);
    EXPECT_EQ(probes.bestlinename(), QStringLiteral("second20"));
    EXPECT_EQ(lines.IPAddrTxt().text(), QStringLiteral("second20"));
    EXPECT_EQ(w.view.linelabel, QStringLiteral("当前节点：second20"));
}

} // namespace
