/*
 * Tests the event-loop helpers: delay waits while still running queued timers and may be nested,
 * WorkerThread runs its handler on a thread one run at a time, and callAside and runAside run work
 * on another thread while the caller's event loop keeps turning, returning the work's result or
 * rethrowing its exception.
 */
#include "client/base/asidecall.h"
#include "client/base/delay.h"
#include "client/base/workerthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

TEST(Delay, RunsTimersWhileWaiting) {
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    QElapsedTimer t;
    t.start();
    vc::delay(60);
    EXPECT_TRUE(fired);
    EXPECT_GE(t.elapsed(), 59);
}

TEST(Delay, IsReentrant) {
    int inner = 0;
    QTimer::singleShot(5, [&] {
        vc::delay(20);
        ++inner;
    });
    // The inner 20 ms wait starts at about 5 ms and ends well inside the outer 80 ms, so the
    // increment has run by the time the outer delay returns.
    vc::delay(80);
    EXPECT_EQ(inner, 1);
}

TEST(WorkerThread, RefusesSecondStartWhileRunning) {
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    vc::WorkerThread w([&] {
        ++runs;
        while (!release)
            std::this_thread::yield();
    });
    ASSERT_TRUE(w.execute());
    EXPECT_FALSE(w.execute());
    release = true;
    w.wait();
    EXPECT_FALSE(w.running());
    release = true;
    ASSERT_TRUE(w.execute()); // a finished run frees the object for the next start
    w.wait();
    EXPECT_EQ(runs, 2);
}

TEST(WorkerThread, HandlerExceptionEndsOnlyItsRun) {
    // The thrown int stays inside the worker's run, and the object can be started again
    // afterwards.
    vc::WorkerThread w([] { throw 1; });
    ASSERT_TRUE(w.execute());
    w.wait();
    EXPECT_TRUE(w.execute());
}

// The work runs on another thread while timers keep firing here; its result
// and its exception come back to the caller.
TEST(RunAside, KeepsTheEventLoopRunningAndHandsBackResultAndException) {
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> release{false};
    QTimer::singleShot(30, [&] { release = true; }); // only fires if the loop runs
    const std::thread::id worker = vc::callAside([&] {
        while (!release)
            std::this_thread::yield();
        return std::this_thread::get_id();
    });
    // A different thread id shows the work ran off the caller's thread, and a nonzero tick count
    // shows the caller's timers fired meanwhile.
    EXPECT_NE(worker, caller);
    EXPECT_GT(ticks, 0);
    EXPECT_THROW(vc::runAside([] { throw std::runtime_error("x"); }), std::runtime_error);
}

} // namespace
