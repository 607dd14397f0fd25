/*
 * Checks the Windows ICMP echo code in three ways: single blocking echoes through WinIcmp, many
 * concurrent echoes through its engine, and two through WinIcmpMux. Replies from the concurrent
 * calls arrive in callbacks, which push them into a vector under a mutex and wake a condition
 * variable that the test waits on. threadsOfThisProcess counts threads, to bound how many the
 * engine adds.
 */
#include "client/platform/icmp.h"
#include "client/platform/win/winhandle.h"
#include "client/platform/win/winicmp.h"
#include "tests/windows/winenv.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <tlhelp32.h>
#include <vector>

namespace {

int threadsOfThisProcess() {
    // The snapshot holds the threads of every process; the loop keeps those owned by this one.
    const vc::win::UniqueKernelHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    // dwSize must be filled in before Thread32First reads an entry.
    entry.dwSize = sizeof entry;
    int n = 0;
    for (BOOL more = Thread32First(snap.get(), &entry); more;
         more = Thread32Next(snap.get(), &entry))
        n += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    return n;
}

TEST(WinIcmp, EchoesLoopbackAndTimesOutOnASilentAddress) {
    vc::WinIcmp icmp;
    const vc::EchoReply loop = icmp.echo(QStringLiteral("127.0.0.1"), 32, 64, 2000);
    EXPECT_TRUE(loop.ok) << loop.error.toStdString();
    EXPECT_EQ(loop.address, QLatin1String("127.0.0.1"));
    // The reply time must come in under the 2000 ms given as the last argument.
    EXPECT_LT(loop.rttMs, 2000u);

    const vc::EchoReply named = icmp.echo(QStringLiteral("localhost"), 32, 64, 2000);
    EXPECT_TRUE(named.ok) << named.error.toStdString();
    // The name is resolved, and the reply reports the numeric address.
    EXPECT_EQ(named.address, QLatin1String("127.0.0.1"));

    const WineNet net;
    // The silent address exists only on the Wine network, so the timeout check runs only there.
    if (net.ready()) {
        const vc::EchoReply silent = icmp.echo(net.silent, 32, 64, 300);
        EXPECT_TRUE(silent.status == vc::EchoStatus::TimedOut) << silent.error.toStdString();
        EXPECT_EQ(silent.address, net.silent);
    }
    // An empty host fails with an error text rather than a timeout.
    const vc::EchoReply unnamed = icmp.echo(QString(), 32, 64, 300);
    EXPECT_FALSE(unnamed.ok);
    EXPECT_FALSE(unnamed.error.isEmpty());
}

TEST(WinIcmpMux, ManyRequestsInFlightOnTwoThreads) {
    const WineNet net;
    VC_NEEDS_WINE_NET(net);
    // Counted before WinIcmp is created, so any threads it or its engine start fall into the
    // difference.
    const int before = threadsOfThisProcess();
    vc::WinIcmp icmp;
    auto engine = icmp.makeEchoEngine();
    ASSERT_TRUE(engine);

    // More than one wait can hold, half of them never answered.
    constexpr int kRequests = 80;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<vc::EchoReply> replies;
    for (int i = 0; i < kRequests; ++i) {
        vc::EchoJob job;
        // Odd requests go to the silent address, making 40 answered and 40 timed out.
        const bool silent = i % 2 != 0;
        job.host = silent ? net.silent : QStringLiteral("127.0.0.1");
        // Loopback gets room to answer even on a busy machine.
        job.timeoutMs = silent ? 300 : 3000;
        // The callback can run on another thread, so the vector is only touched under the mutex.
        engine->submit(job, [&](const vc::EchoReply& r) {
            std::lock_guard lock(mutex);
            replies.push_back(r);
            cv.notify_all();
        });
    }
    // Counted while requests are still outstanding, when the engine's threads must exist.
    const int during = threadsOfThisProcess();
    {
        std::unique_lock lock(mutex);
        // The predicate guards against spurious wakeups; 60 seconds bounds the wait.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60),
                                [&] { return replies.size() == kRequests; }));
    }
    int answered = 0;
    int timedOut = 0;
    for (const auto& r : replies) {
        answered += r.ok ? 1 : 0;
        timedOut += r.status == vc::EchoStatus::TimedOut ? 1 : 0;
    }
    EXPECT_EQ(answered, kRequests / 2);
    EXPECT_EQ(timedOut, kRequests / 2);
    // The engine's two threads, plus what the system keeps for itself.
    EXPECT_LE(during - before, 4);
    std::printf("echo engine threads: %d before, %d with %d requests in flight\n", before, during,
                kRequests);
}

// The unresolvable empty host is submitted first, and the loopback echo must still be answered.
TEST(WinIcmpMux, AnUnresolvableHostFailsWithoutHoldingOthers) {
    vc::WinIcmpMux mux;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<vc::EchoReply> replies;
    const auto done = [&](const vc::EchoReply& r) {
        std::lock_guard lock(mutex);
        replies.push_back(r);
        cv.notify_all();
    };
    mux.submit(QString(), 32, 64, 500, done);
    mux.submit(QStringLiteral("127.0.0.1"), 32, 64, 2000, done);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return replies.size() == 2; }));
    EXPECT_EQ(std::count_if(replies.begin(), replies.end(), [](auto& r) { return r.ok; }), 1);
    // Both requests are gone from the mux once their callbacks have run.
    EXPECT_EQ(mux.pending(), 0);
}

} // namespace
