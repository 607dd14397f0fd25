#include "client/base/workerthread.h"

namespace vc {

WorkerThread::WorkerThread(std::function<void()> handler) : m_handler(std::move(handler)) {}

WorkerThread::~WorkerThread() {
    wait();
}

bool WorkerThread::execute() {
    std::lock_guard lock(m_mutex);
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join(); // the previous run has finished; reap it
    m_running = true;
    m_thread = std::thread([this] {
        try {
            m_handler();
        } catch (...) {
            // A handler's failure ends only its own run.
        }
        std::lock_guard done(m_mutex);
        m_running = false;
    });
    return true;
}

bool WorkerThread::running() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

void WorkerThread::wait() {
    std::thread t;
    {
        std::lock_guard lock(m_mutex);
        t = std::move(m_thread);
    }
    if (t.joinable())
        t.join();
}

} // namespace vc
