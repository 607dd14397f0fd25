#pragma once

#include <QObject>
#include <functional>
#include <mutex>
#include <thread>

namespace vc {

// Runs its handler once on a fresh thread per start; a start while a run is
// still going is refused. The handler must not touch widgets: it hands work to
// the UI thread with QMetaObject::invokeMethod(receiver, fn, Qt::QueuedConnection).
class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> handler);
    ~WorkerThread(); // waits for a running handler
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    bool execute(); // false when a run is still going
    bool running() const;
    void wait();

private:
    std::function<void()> m_handler;
    mutable std::mutex m_mutex;
    std::thread m_thread;
    bool m_running = false;
};

} // namespace vc
