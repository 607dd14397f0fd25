// CPU per probe of the smart choice next to `fping -c1` on the same targets:
// one area of many loopback lines (127.x, nothing leaves the machine), the
// choice run through the client's own logic, fping paced as the choice is
// (one request per millisecond). CPU is user + system time of all threads;
// context switches are voluntary + involuntary. The choice's peak thread count
// shows that threads stay flat whatever the number of lines.
//
//   lines_probecpu_bench [targets] [runs]   (default: 10000 7; single runs spread widely)

#include "bench/benchstats.h"
#include "bench/lines_benchsupport.h"
#include "client/lines/linelogic.h"
#include "client/platform/linux/linuxicmp.h"
#include "tests/support/lines_fixture.h"

#include <QCoreApplication>
#include <QTemporaryFile>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vc;

namespace {

struct Cost {
    double cpuUs = 0;    // per probe
    double switches = 0; // per probe
    double windowUs = 0; // per probe, the part of the window thread (list loads, the wait)
};

double seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

Cost ours(int n, long* peakThreads) {
    vctest::LineWorld w;
    LinuxIcmp icmp;
    LineLogic logic({w.app, w.mysession, w.registry, w.linecatalog, w.routeinfo, icmp, w.Timer1});
    logic.setView(&w.view);
    w.linecatalog = IniDocument::parse(vctest::catalogueText(
        {{QStringLiteral("Area"), vctest::numberedLines(QStringLiteral("L"), n, 30)}}));
    logic.lines().restoreselection();
    logic.lines().clickzz();
    w.routeinfo.update([](RouteInfoTexts& t) { t.gameregion = QStringLiteral("Area"); });
    w.routeinfo.setRouteinfoready(true);

    linesbench::ThreadSampler sampler(100);
    rusage before{}, after{}, windowBefore{}, windowAfter{};
    getrusage(RUSAGE_SELF, &before);
    getrusage(RUSAGE_THREAD, &windowBefore);
    logic.probes().ailineClick();
    sampler.stop();
    getrusage(RUSAGE_THREAD, &windowAfter);
    getrusage(RUSAGE_SELF, &after);
    *peakThreads = sampler.peak();
    // The sampler is the benchmark's instrument, not the client: its time is left out.
    const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) +
                       seconds(after.ru_stime) - seconds(before.ru_stime) - sampler.ownCpu();
    const double cs = double(after.ru_nvcsw - before.ru_nvcsw + after.ru_nivcsw - before.ru_nivcsw);
    const double window = seconds(windowAfter.ru_utime) - seconds(windowBefore.ru_utime) +
                          seconds(windowAfter.ru_stime) - seconds(windowBefore.ru_stime);
    return {cpu * 1e6 / n, cs / n, window * 1e6 / n};
}

// `fping -c1` over the targets in the file; nothing when it cannot run.
std::optional<Cost> fping(const QString& targets, int n) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        const QByteArray file = targets.toLocal8Bit();
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("fping", "fping", "-q", "-c1", "-i1", "-t1000", "-f", file.constData(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage u{};
    if (::wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 2)
        return std::nullopt;
    const double cpu = seconds(u.ru_utime) + seconds(u.ru_stime);
    return Cost{cpu * 1e6 / n, double(u.ru_nvcsw + u.ru_nivcsw) / n};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 7;
    QString why;
    if (!probeIcmpSocketKind(&why)) {
        std::printf("probe CPU: skipped (%s)\n", qPrintable(why));
        return 0;
    }
    // The same addresses as the catalogue's lines.
    QTemporaryFile list;
    if (!list.open())
        return 1;
    for (const vctest::CatLine& line : vctest::numberedLines(QStringLiteral("L"), n, 30))
        list.write(line.address.toLatin1() + '\n');
    list.flush();

    std::vector<double> ourCpu, ourCs, ourWindow, theirCpu, theirCs, ratios;
    long peak = 0;
    for (int r = 0; r < runs; ++r) {
        long threads = 0;
        const Cost a = ours(n, &threads);
        peak = std::max(peak, threads);
        const auto b = fping(list.fileName(), n);
        if (!b) {
            std::printf("probe CPU: fping did not run\n");
            return 0;
        }
        ourCpu.push_back(a.cpuUs);
        ourCs.push_back(a.switches);
        ourWindow.push_back(a.windowUs);
        theirCpu.push_back(b->cpuUs);
        theirCs.push_back(b->switches);
        ratios.push_back(a.cpuUs / b->cpuUs);
    }
    const auto us = benchstats::summarize(ourCpu);
    const auto them = benchstats::summarize(theirCpu);
    std::printf("CPU per probe at %d targets: smart choice %s, fping -c1 %s\n", n,
                benchstats::text(us, "µs", 1).c_str(), benchstats::text(them, "µs", 1).c_str());
    std::printf("CPU per probe, smart choice / fping: %.2f (ratio of medians; per run %s)\n",
                us.median / them.median, benchstats::text(ratios, "", 2).c_str());
    std::printf("of the smart choice's CPU per probe, on the window thread: %s\n",
                benchstats::text(ourWindow, "µs", 1).c_str());
    std::printf("context switches per probe: smart choice %s, fping %s\n",
                benchstats::text(ourCs, "", 2).c_str(), benchstats::text(theirCs, "", 2).c_str());
    std::printf("smart choice at %d targets: peak threads %ld\n", n, peak);
    return 0;
}
