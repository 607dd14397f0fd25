/*
 * Limits how many echo requests each pool has at the engine at once. queue() appends under the
 * lock and calls dispatch(), which hands waiting requests to the engine in arrival order while
 * slots are free. Each completion runs the caller's work, then calls dispatch() again to free its
 * slot and start the next request. Completions hold the shared State, so it lives on after the
 * pool is destroyed; `closed` then stops any further starts.
 */
#include "client/lines/probepool.h"

#include <algorithm>

namespace vc {

struct ProbePool::State {
    EchoEngine* engine;
    int maxRunning;
    mutable std::mutex mutex;
    std::deque<std::pair<EchoJob, Work>> waiting;
    int running = 0;
    int peak = 0;
    std::chrono::steady_clock::time_point lastOut{};
    bool closed = false;
};

ProbePool::ProbePool(EchoEngine& engine, int maxRunning) : s(std::make_shared<State>()) {
    s->engine = &engine;
    // A limit of zero or less becomes one slot, so queued requests can always start.
    s->maxRunning = std::max(maxRunning, 1);
}

ProbePool::~ProbePool() {
    std::lock_guard lock(s->mutex);
    // Callbacks still in flight keep decrementing `running`, but `closed` keeps them from starting
    // anything new.
    s->closed = true;
    s->waiting.clear();
}

void ProbePool::queue(const EchoJob& job, Work work) {
    {
        std::lock_guard lock(s->mutex);
        // After close, new requests are dropped and their work never runs.
        if (s->closed)
            return;
        s->waiting.emplace_back(job, std::move(work));
    }
    dispatch(s, false);
}

void ProbePool::dispatch(const std::shared_ptr<State>& state, bool oneFinished) {
    // One request at a time under the lock: no list is built per dispatch.
    for (;;) {
        std::pair<EchoJob, Work> next;
        {
            std::lock_guard lock(state->mutex);
            if (oneFinished) {
                // The slot is freed under the same lock that picks the next request, so a
                // completion can hand its slot straight on.
                --state->running;
                oneFinished = false;
            }
            if (state->closed || state->running >= state->maxRunning || state->waiting.empty())
                return;
            next = std::move(state->waiting.front());
            state->waiting.pop_front();
            ++state->running;
            state->peak = std::max(state->peak, state->running);
            const auto now = std::chrono::steady_clock::now();
            // `lastOut` never moves backward: it takes the latest of its previous value, now and
            // the job's `notBefore`.
            state->lastOut = std::max({state->lastOut, now, next.first.notBefore});
        }
        auto& [job, work] = next;
        // The state outlives the pool object for as long as a request runs.
        state->engine->submit(job, [state, work = std::move(work)](const EchoReply& reply) {
            try {
                if (work)
                    work(reply);
            } catch (...) {
                // A worker that fails does not get its request back.
            }
            // This runs whether or not the work threw, so every completion frees its slot.
            dispatch(state, true);
        });
    }
}

int ProbePool::waiting() const {
    std::lock_guard lock(s->mutex);
    return int(s->waiting.size());
}

int ProbePool::running() const {
    std::lock_guard lock(s->mutex);
    return s->running;
}

std::chrono::steady_clock::time_point ProbePool::lastOut() const {
    std::lock_guard lock(s->mutex);
    return s->lastOut;
}

int ProbePool::peakRunning() const {
    std::lock_guard lock(s->mutex);
    return s->peak;
}

} // namespace vc
