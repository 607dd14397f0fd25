#include "client/base/delay.h"
#include "client/base/workerthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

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
    vc::WorkerThread w([] { throw 1; });
    ASSERT_TRUE(w.execute());
    w.wait();
    EXPECT_TRUE(w.execute());
}

} // namespace
