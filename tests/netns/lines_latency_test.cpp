/*
 * Runs the line probes' smart choice against a thousand real lines in the latency lab. The
 * catalogue lists one line per lab address, LineCatalog and LineProbes share the world's session
 * and route info, and a MuxEchoEngine sends the echoes. Each of three rounds redraws every delay,
 * silences two lines and makes one line the fastest. It then checks the chosen line, its shown
 * delay and every row's value.
 */
#include "client/lines/lineprobes.h"
#include "client/platform/linux/icmpmux.h"
#include "client/platform/linux/linuxicmp.h"
#include "client/platform/muxechoengine.h"
#include "tests/netns/netnsfixture.h"
#include "tests/support/latencylab.h"
#include "tests/support/lines_fixture.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace vc;

class LatencyLabTest : public netnslab::FreshNamespaceTest {
protected:
    void SetUp() override {
        FreshNamespaceTest::SetUp();
        if (!stopped())
            requireLab(lab.setUp());
    }
    // Names start at L1, so index 0 is L1 and index 999 is L1000, matching the catalogue built
    // from this same function.
    static QString name(int i) { return QStringLiteral("L%1").arg(i + 1); }

    latencylab::Lab lab;
};

// Real delays of 30 to 199 ms: every line gets its value, the silent ones their
// time-out, and the fastest line wins wherever it stands.
TEST_F(LatencyLabTest, SmartChoiceFindsTheFastestOfAThousandLines) {
    constexpr int kLines = 1000;
    vctest::LineWorld w;
    QList<vctest::CatLine> list;
    for (int i = 0; i < kLines; ++i)
        list.append({name(i), QString::fromStdString(latencylab::lineAddress(i))});
    w.linecatalog = IniDocument::parse(vctest::catalogueText({{QStringLiteral("Area"), list}}));
    // Made inside the namespace, so the echo threads live there.
    MuxEchoEngine engine(std::make_unique<IcmpMux>());
    LineCatalog lines{{w.app, w.mysession, w.registry, w.linecatalog, {}}, w.view};
    LineProbes probes{{w.app, lines, w.routeinfo, engine, w.Timer1}, w.view};
    lines.restoreselection();
    lines.clickzz();
    w.routeinfo.update([](RouteInfoTexts& t) { t.gameregion = QStringLiteral("Area"); });
    w.routeinfo.setRouteinfoready(true);

    std::mt19937 random(14);
    // The fastest line is placed first, in the middle and last; one generator seeded 14 feeds all
    // three rounds, so the drawn delays repeat from run to run.
    for (const int fastest : {0, 499, 999}) {
        // The others stay 10 ms behind, beyond any scheduling jitter.
        std::uniform_int_distribution<int> slower(40, 199);
        for (int i = 0; i < kLines; ++i)
            lab.setDelay(i, slower(random));
        // Silent indices wrap round: for fastest 999 they are 6 and 299. Neither can equal the
        // fastest, so the 30 ms set next is never overwritten.
        const int silent[] = {(fastest + 7) % kLines, (fastest + 300) % kLines};
        for (int i : silent)
            lab.setDelay(i, -1);
        lab.setDelay(fastest, 30);

        probes.ailineClick();
        SCOPED_TRACE(fastest);
        EXPECT_TRUE(w.routeinfo.aichosen());
        EXPECT_EQ(probes.bestlinename(), name(fastest));
        EXPECT_EQ(lines.IPAddrTxt().text(), name(fastest));
        EXPECT_GE(probes.bestdelay(), 27); // 30 ms shown as 27
        EXPECT_LT(probes.bestdelay(), 36);
        // Counts rows whose delay parses as a number under 1000; the two silent rows show 10000,
        // so 998 rows are expected.
        int measured = 0;
        for (const LineRow& row : probes.vt2().rows()) {
            bool ok = false;
            const int value = row->delay().toInt(&ok);
            measured += ok && value < 1000;
        }
        EXPECT_EQ(measured, kLines - 2);
        for (int i : silent)
            EXPECT_EQ(probes.vt2().rowAt(i)->delay(), QStringLiteral("10000")) << i;
    }
}

} // namespace
