#pragma once

#include "client/platform/icmp.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

namespace vc {

// A probe pool (`tp1`, `tpbat`, `tpone`) as the client sees it: requests wait
// in arrival order and at most `maxRunning` of them are probed at once. The
// echoes run on the shared engine, so the pool owns no threads; a slot stands
// for a worker of the pool. Requests are never merged.
class ProbePool {
public:
    using Work = std::function<void(const EchoReply&)>;

    ProbePool(EchoEngine& engine, int maxRunning);
    // Drops the waiting requests; running ones finish, their work still runs.
    ~ProbePool();
    ProbePool(const ProbePool&) = delete;
    ProbePool& operator=(const ProbePool&) = delete;

    // Thread-safe. `work` runs on an engine thread with the reply.
    void queue(const EchoJob& job, Work work);
    int waiting() const;
    int running() const;
    // The most requests that were probed at once.
    int peakRunning() const;
    // When the latest request handed to the engine was due to go out.
    std::chrono::steady_clock::time_point lastOut() const;

private:
    struct State;
    // Starts waiting requests while slots are free; `oneFinished` frees a slot first.
    static void dispatch(const std::shared_ptr<State>& s, bool oneFinished);
    std::shared_ptr<State> s;
};

} // namespace vc
