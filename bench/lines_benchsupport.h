#pragma once

// What the line benchmarks share: process figures read from /proc and a
// sampler that keeps the peak thread count while the event loop runs.

#include <QFile>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <sys/resource.h>
#include <time.h>

namespace linesbench {

// A number from /proc/self/status ("Threads", "VmHWM" in kB...), -1 when absent.
inline long procStatus(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Samples the thread count every few milliseconds on the event loop.
class ThreadSampler : public QObject {
public:
    explicit ThreadSampler(int everyMs = 5) {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const double before = threadCpuSeconds();
            m_peak = std::max(m_peak, procStatus("Threads"));
            m_ownCpu += threadCpuSeconds() - before;
        });
        m_timer.start(everyMs);
        m_peak = procStatus("Threads");
    }
    long peak() const { return m_peak; }
    // CPU seconds the sampling itself took, on the thread that runs the loop.
    double ownCpu() const { return m_ownCpu; }

private:
    QTimer m_timer;
    long m_peak = 0;
    double m_ownCpu = 0;
};

} // namespace linesbench
