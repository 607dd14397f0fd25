#include "client/platform/threadedechoengine.h"

namespace vc {

ThreadedEchoEngine::ThreadedEchoEngine(Icmp& icmp, int threads) : m_icmp(icmp) {
    for (int i = 0; i < std::max(threads, 1); ++i)
        m_threads.emplace_back([this] { run(); });
}

ThreadedEchoEngine::~ThreadedEchoEngine() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_cv.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void ThreadedEchoEngine::submit(const EchoJob& job, Done done) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.emplace_back(job, std::move(done));
    }
    // A thread waiting for a paced request's time must not swallow the wake-up.
    m_cv.notify_all();
}

void ThreadedEchoEngine::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        auto [job, done] = std::move(m_queue.front());
        m_queue.pop_front();
        // Requests come in the order of their times, so waiting here keeps the pace.
        if (m_cv.wait_until(lock, job.notBefore, [this] { return m_stopping; }))
            return;
        lock.unlock();
        EchoReply reply;
        try {
            reply = m_icmp.echo(job.host, job.payloadSize, job.ttl, job.timeoutMs);
        } catch (...) {
            reply.failure(EchoStatus::Failed, QStringLiteral("echo failed"));
        }
        try {
            if (done)
                done(reply);
        } catch (...) {
            // One caller's failure must not end the thread.
        }
        lock.lock();
    }
}

} // namespace vc
