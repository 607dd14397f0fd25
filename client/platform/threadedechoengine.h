#pragma once

#include "client/platform/icmp.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vc {

// Any Icmp backend behind a fixed number of threads; meant for backends that
// answer at once, like the simulated one.
class ThreadedEchoEngine : public EchoEngine {
public:
    ThreadedEchoEngine(Icmp& icmp, int threads);
    ~ThreadedEchoEngine() override;
    void submit(const EchoJob& job, Done done) override;

private:
    void run();

    Icmp& m_icmp;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::pair<EchoJob, Done>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace vc
