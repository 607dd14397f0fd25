// The batch speed test over one area of many lines with real latencies (the
// latency lab: an echo responder on a TUN device in a network namespace of the
// benchmark's own, 30 to 199 ms per line, nothing leaves the namespace). It
// runs until at least one full pass over the rows and a re-sort after it have
// been measured (and at least the given seconds): time of the first full pass,
// time per re-sort of all rows by the 2 s timer, peak threads, peak memory,
// and the CPU share per 5 s window.
//
//   lines_batch_bench [rows] [seconds]   (default: 5000 30)

#include "bench/benchstats.h"
#include "bench/lines_benchsupport.h"
#include "client/base/delay.h"
#include "client/lines/linelogic.h"
#include "client/platform/linux/linuxicmp.h"
#include "tests/support/latencylab.h"
#include "tests/support/lines_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>

using namespace vc;

namespace {

constexpr int kWindowMs = 5000;
constexpr int kGiveUpMs = 600000;

int measuredRows(LineTable& table) {
    int measured = 0;
    for (const LineRow& row : table.rows()) {
        bool ok = false;
        row->delay().toInt(&ok);
        measured += ok;
    }
    return measured;
}

} // namespace

int main(int argc, char** argv) {
    // First, while the process has one thread.
    std::string nsWhy;
    if (!netnslab::enterPrivateNetworkNamespace(&nsWhy)) {
        std::printf("batch test: skipped (%s)\n", nsWhy.c_str());
        return 0;
    }
    QCoreApplication app(argc, argv);
    latencylab::Lab lab;
    nsWhy = lab.setUp();
    if (!nsWhy.empty()) {
        std::printf("batch test: skipped (%s)\n", nsWhy.c_str());
        return 0;
    }
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    const int seconds = argc > 2 ? QByteArray(argv[2]).toInt() : 30;
    QString why;
    if (!probeIcmpSocketKind(&why)) {
        std::printf("batch test: skipped (%s)\n", qPrintable(why));
        return 0;
    }
    vctest::LineWorld w;
    QElapsedTimer clock;
    // Every re-sort of the 2 s timer, timed whole: this start runs before the
    // handler, the stop after it (slots run in the order they were connected).
    QElapsedTimer sortClock;
    std::vector<double> sortMs;
    std::vector<qint64> sortEnds;
    QObject::connect(&w.Timer1, &QTimer::timeout, [&] { sortClock.start(); });
    LinuxIcmp icmp;
    LineLogic logic({w.app, w.mysession, w.registry, w.linecatalog, w.routeinfo, icmp, w.Timer1});
    QObject::connect(&w.Timer1, &QTimer::timeout, [&] {
        sortMs.push_back(double(sortClock.nsecsElapsed()) / 1e6);
        sortEnds.push_back(clock.elapsed());
    });
    logic.setView(&w.view);
    std::mt19937 random(14);
    QList<vctest::CatLine> lines;
    for (int i = 0; i < rows; ++i) {
        lines.append(
            {QStringLiteral("L%1").arg(i + 1), QString::fromStdString(latencylab::lineAddress(i))});
        lab.setDelay(i, std::uniform_int_distribution<int>(30, 199)(random));
    }
    w.linecatalog = IniDocument::parse(vctest::catalogueText({{QStringLiteral("Area"), lines}}));
    logic.lines().restoreselection();
    logic.lines().clickzz();
    LineTable& vt1 = logic.lines().vt1();

    std::vector<double> cpuShare;
    double windowCpu = 0;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        const double now = linesbench::cpuSeconds();
        cpuShare.push_back(100.0 * (now - windowCpu) * 1000.0 / kWindowMs);
        windowCpu = now;
    });

    const long threadsBefore = linesbench::procStatus("Threads");
    linesbench::ThreadSampler sampler(50); // threads here live long; keep the sampler cheap
    clock.start();
    windowCpu = linesbench::cpuSeconds();
    window.start(kWindowMs);
    logic.probes().btn_speedClick();
    qint64 fullPass = -1;
    for (;;) {
        delay(100);
        if (fullPass < 0 && measuredRows(vt1) == rows)
            fullPass = clock.elapsed();
        const bool resorted = fullPass >= 0 && !sortEnds.empty() && sortEnds.back() >= fullPass;
        if ((resorted && clock.elapsed() >= seconds * 1000) || clock.elapsed() > kGiveUpMs)
            break;
    }
    logic.probes().btn_speedClick();
    const double wall = double(clock.elapsed()) / 1000.0;

    std::printf("batch test %d rows, %.0f s: first full pass in %s\n", rows, wall,
                fullPass < 0 ? "(not reached)" : (std::to_string(fullPass) + " ms").c_str());
    std::printf("batch test %d rows: re-sort by the timer %s\n", rows,
                benchstats::text(sortMs, "ms", 2).c_str());
    std::printf("batch test %d rows: peak threads %ld (%ld before)\n", rows, sampler.peak(),
                threadsBefore);
    std::printf("batch test %d rows: peak memory %ld kB (VmHWM)\n", rows,
                linesbench::procStatus("VmHWM"));
    std::printf("batch test %d rows: CPU %s of one core per %d s window\n", rows,
                benchstats::text(cpuShare, "%", 1).c_str(), kWindowMs / 1000);
    std::printf("batch test %d rows: peak %d probes in flight\n", rows,
                logic.probes().tp1().peakRunning());
    return fullPass < 0 ? 1 : 0;
}
