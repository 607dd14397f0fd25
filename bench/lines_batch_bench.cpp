// The batch speed test over one area of many loopback lines with real echo
// requests: peak threads, peak memory, CPU share and probes done.
//
//   lines_batch_bench [rows] [seconds]   (default: 5000 30)

#include "bench/lines_benchsupport.h"
#include "client/app/delay.h"
#include "client/lines/linelogic.h"
#include "client/platform/linux/linuxicmp.h"
#include "tests/unit/lines_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace vc;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    const int seconds = argc > 2 ? QByteArray(argv[2]).toInt() : 30;
    QString why;
    if (!probeIcmpSocketKind(&why)) {
        std::printf("batch test: skipped (%s)\n", qPrintable(why));
        return 0;
    }
    vctest::LineWorld w;
    LinuxIcmp icmp;
    LineLogic logic({w.app, w.mysession, w.registry, w.linecatalog, w.routeinfo, icmp, w.Timer1});
    logic.setView(&w.view);
    w.linecatalog = IniDocument::parse(vctest::catalogueText(
        {{QStringLiteral("Area"), vctest::numberedLines(QStringLiteral("L"), rows, 30)}}));
    logic.lines().restoreselection();
    logic.lines().clickzz();

    const long threadsBefore = linesbench::procStatus("Threads");
    linesbench::ThreadSampler sampler(50); // threads here live long; keep the sampler cheap
    const double cpu0 = linesbench::cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    logic.probes().btn_speedClick();
    delay(seconds * 1000);
    logic.probes().btn_speedClick();
    const double wall = double(clock.elapsed()) / 1000.0;
    const double cpu = linesbench::cpuSeconds() - cpu0;

    int measured = 0;
    for (const LineRow& row : logic.lines().vt1().rows()) {
        bool ok = false;
        row->delay().toInt(&ok);
        measured += ok;
    }
    std::printf("batch test %d rows %d s: peak threads %ld (%ld before)\n", rows, seconds,
                sampler.peak(), threadsBefore);
    std::printf("batch test %d rows %d s: peak memory %ld kB (VmHWM)\n", rows, seconds,
                linesbench::procStatus("VmHWM"));
    std::printf("batch test %d rows %d s: CPU %.1f%% of one core\n", rows, seconds,
                100.0 * cpu / wall);
    std::printf("batch test %d rows %d s: %d rows measured, peak %d probes in flight\n", rows,
                seconds, measured, logic.probes().tp1().peakRunning());
    return 0;
}
