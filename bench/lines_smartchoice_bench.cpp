// The smart line choice over one area of lines with real latencies: an echo
// responder on a TUN device in a network namespace of the benchmark's own
// answers each line after a delay of its own (30 ms for the fastest line, 40
// to 199 ms for the others; nothing leaves the namespace). Time from the call
// to the chosen line, whether the fastest line was chosen, and the peak number
// of threads (which must not grow with the number of lines).
//
//   lines_smartchoice_bench [trials] [lines...]   (default: 5 100 1000)

#include "bench/benchstats.h"
#include "bench/lines_benchsupport.h"
#include "client/lines/linelogic.h"
#include "client/platform/linux/linuxicmp.h"
#include "tests/support/latencylab.h"
#include "tests/support/lines_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>

using namespace vc;

int main(int argc, char** argv) {
    // First, while the process has one thread: every thread after this one
    // lives in the private namespace.
    std::string why;
    if (!netnslab::enterPrivateNetworkNamespace(&why)) {
        std::printf("smart choice: skipped (%s)\n", why.c_str());
        return 0;
    }
    QCoreApplication app(argc, argv);
    latencylab::Lab lab;
    why = lab.setUp();
    if (!why.empty()) {
        std::printf("smart choice: skipped (%s)\n", why.c_str());
        return 0;
    }
    const int trials = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {100, 1000};

    std::mt19937 random(14);
    for (int n : sizes) {
        vctest::LineWorld w;
        LinuxIcmp icmp;
        LineLogic logic(
            {w.app, w.mysession, w.registry, w.linecatalog, w.routeinfo, icmp, w.Timer1});
        logic.setView(&w.view);
        QList<vctest::CatLine> lines;
        for (int i = 0; i < n; ++i)
            lines.append({QStringLiteral("L%1").arg(i + 1),
                          QString::fromStdString(latencylab::lineAddress(i))});
        w.linecatalog =
            IniDocument::parse(vctest::catalogueText({{QStringLiteral("Area"), lines}}));
        logic.lines().restoreselection();
        logic.lines().clickzz();
        w.routeinfo.update([](RouteInfoTexts& t) { t.gameregion = QStringLiteral("Area"); });
        w.routeinfo.setRouteinfoready(true);

        std::vector<double> times;
        int found = 0, complete = 0;
        long peak = 0;
        const long before = linesbench::procStatus("Threads");
        for (int t = 0; t < trials; ++t) {
            // First, middle and last place, then anywhere.
            const int places[] = {0, n / 2 - 1, n - 1};
            const int fastest =
                t < 3 ? places[t] : std::uniform_int_distribution<int>(0, n - 1)(random);
            std::uniform_int_distribution<int> slower(40, 199);
            for (int i = 0; i < n; ++i)
                lab.setDelay(i, i == fastest ? 30 : slower(random));

            linesbench::ThreadSampler sampler;
            QElapsedTimer clock;
            clock.start();
            logic.probes().ailineClick();
            times.push_back(double(clock.elapsed()));
            sampler.stop();
            peak = std::max(peak, sampler.peak());
            found += logic.lines().IPAddrTxt().text() == QStringLiteral("L%1").arg(fastest + 1);
            int measured = 0;
            for (const LineRow& row : logic.probes().vt2().rows())
                measured += row->delay().toInt() > 0 && row->delay().toInt() < 1000;
            complete += measured == n;
        }
        std::printf("smart choice %d lines (real delays 30-199 ms): %s to the chosen line\n", n,
                    benchstats::text(times, "ms").c_str());
        std::printf("smart choice %d lines: fastest found in %d of %d trials; every line measured "
                    "in %d of %d\n",
                    n, found, trials, complete, trials);
        std::printf("smart choice %d lines: peak threads %ld (%ld before)\n", n, peak, before);
    }
    return 0;
}
