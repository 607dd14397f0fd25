// The smart line choice over one area of many loopback lines, with real echo
// requests: wall time from the call to the chosen line, and the peak number of
// threads (which must not grow with the number of lines).
//
//   lines_smartchoice_bench [lines...]   (default: 100 1000)

#include "bench/lines_benchsupport.h"
#include "client/lines/linelogic.h"
#include "client/platform/linux/linuxicmp.h"
#include "tests/unit/lines_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace vc;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString why;
    if (!probeIcmpSocketKind(&why)) {
        std::printf("smart choice: skipped (%s)\n", qPrintable(why));
        return 0;
    }
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {100, 1000};

    for (int n : sizes) {
        vctest::LineWorld w;
        LinuxIcmp icmp;
        LineLogic logic(
            {w.app, w.mysession, w.registry, w.linecatalog, w.routeinfo, icmp, w.Timer1});
        logic.setView(&w.view);
        w.linecatalog = IniDocument::parse(vctest::catalogueText(
            {{QStringLiteral("Area"), vctest::numberedLines(QStringLiteral("L"), n, 20)}}));
        logic.lines().restoreselection();
        logic.lines().clickzz();
        w.routeinfo.update([](RouteInfoTexts& t) { t.gameregion = QStringLiteral("Area"); });
        w.routeinfo.setRouteinfoready(true);

        const long before = linesbench::procStatus("Threads");
        linesbench::ThreadSampler sampler;
        QElapsedTimer clock;
        clock.start();
        logic.probes().ailineClick();
        const qint64 ms = clock.elapsed();
        int probed = 0;
        for (const LineRow& row : logic.probes().vt2().rows())
            probed += row->delay() != QLatin1String("NA");
        std::printf("smart choice %d lines: %lld ms to chosen line %s (best %d, %d/%d probed)\n", n,
                    static_cast<long long>(ms), qPrintable(logic.lines().IPAddrTxt().text()),
                    logic.probes().bestdelay(), probed, n);
        std::printf("smart choice %d lines: peak threads %ld (%ld before)\n", n,
                    std::max(sampler.peak(), linesbench::procStatus("Threads")), before);
    }
    return 0;
}
