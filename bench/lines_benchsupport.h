#pragma once

// What the line benchmarks share: process figures read from /proc and a
// sampler that keeps the peak thread count while the code measured runs.

#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <thread>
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

// Samples the thread count every few milliseconds on a thread of its own, so
// the code measured is not woken for it; that thread counts neither in the
// peak nor, through ownCpu(), in a benchmark's CPU figure.
class ThreadSampler {
public:
    explicit ThreadSampler(int everyMs = 5)
        : m_peak(procStatus("Threads")), m_thread([this, everyMs] { run(everyMs); }) {}
    ~ThreadSampler() { stop(); }
    ThreadSampler(const ThreadSampler&) = delete;
    ThreadSampler& operator=(const ThreadSampler&) = delete;

    // Takes a last sample and ends the sampling.
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    long peak() const { return m_peak; }
    // CPU seconds the sampling took; complete once stopped.
    double ownCpu() const { return m_ownCpu; }

private:
    void run(int everyMs) {
        std::unique_lock lock(m_mutex);
        for (bool last = false; !last;) {
            last = m_wake.wait_for(lock, std::chrono::milliseconds(everyMs),
                                   [this] { return m_stop; });
            m_peak = std::max<long>(m_peak, procStatus("Threads") - 1);
        }
        m_ownCpu = threadCpuSeconds();
    }

    std::atomic<long> m_peak;
    std::atomic<double> m_ownCpu{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace linesbench
