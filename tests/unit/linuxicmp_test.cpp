// Real echo requests: to loopback on the host, and to addresses that never
// answer only inside a private network namespace.
#include "client/platform/linux/icmpmux.h"
#include "client/platform/linux/linuxicmp.h"
#include "tests/support/privatenet.h"

#include <QElapsedTimer>
#include <QList>
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace vc;

namespace {

#define SKIP_WITHOUT_ICMP()                                                                        \
    do {                                                                                           \
        QString why;                                                                               \
        if (!probeIcmpSocketKind(&why))                                                            \
            GTEST_SKIP() << why.toStdString();                                                     \
    } while (0)

// Collects the replies of a mux.
struct Replies {
    std::mutex mutex;
    std::condition_variable cv;
    QList<EchoReply> got;

    IcmpMux::Done sink() {
        return [this](const EchoReply& r) {
            std::lock_guard lock(mutex);
            got.append(r);
            cv.notify_all();
        };
    }
    bool waitFor(int n, int ms) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return got.size() >= n; });
    }
};

TEST(LinuxIcmp, LoopbackAnswersAtEverySizeAndName) {
    SKIP_WITHOUT_ICMP();
    LinuxIcmp icmp;
    const struct {
        const char* host;
        int size;
        const char* address;
    } cases[] = {
        {"127.0.0.1", 56, "127.0.0.1"},   {"127.0.0.1", 32, "127.0.0.1"},
        {"127.0.0.1", 0, "127.0.0.1"},    {"127.0.0.1", 7, "127.0.0.1"},
        {"127.0.0.1", 1472, "127.0.0.1"}, {"127.0.3.7", 56, "127.0.3.7"},
        {" localhost ", 56, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        const EchoReply r = icmp.echo(QString::fromLatin1(c.host), c.size, 64, 1000);
        EXPECT_TRUE(r.ok) << c.host << " " << c.size << ": " << r.error.toStdString();
        EXPECT_EQ(r.address, QString::fromLatin1(c.address));
        EXPECT_LT(r.rttMs, 1000u);
    }
}

TEST(LinuxIcmp, ForcedRawSocketWorksWhenPermitted) {
    if (!LinuxIcmp(IcmpSocketKind::Raw).echo(QStringLiteral("127.0.0.1"), 56, 64, 1000).ok)
        GTEST_SKIP() << "raw ICMP sockets are not permitted here";
    // Two raw senders at once must not take each other's replies.
    IcmpMux mux(IcmpSocketKind::Raw);
    Replies replies;
    for (int i = 0; i < 50; ++i)
        mux.submit(QStringLiteral("127.0.0.1"), 56, 64, 1000, replies.sink());
    EXPECT_TRUE(LinuxIcmp(IcmpSocketKind::Raw).echo(QStringLiteral("127.0.0.1"), 56, 64, 1000).ok);
    ASSERT_TRUE(replies.waitFor(50, 5000));
    for (const EchoReply& r : replies.got)
        EXPECT_TRUE(r.ok) << r.error.toStdString();
}

TEST(LinuxIcmp, RefusesRequestsItCannotSend) {
    LinuxIcmp icmp;
    const struct {
        const char* host;
        int size;
        int ttl;
    } cases[] = {{"127.0.0.1", -1, 64}, {"127.0.0.1", 70000, 64},
                 {"127.0.0.1", 56, 0},  {"127.0.0.1", 56, 256},
                 {"", 56, 64},          {"   ", 56, 64}};
    for (const auto& c : cases) {
        const EchoReply r = icmp.echo(QString::fromLatin1(c.host), c.size, c.ttl, 1000);
        EXPECT_FALSE(r.ok) << c.host << " " << c.size << " " << c.ttl;
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(IcmpMux, ManyInFlightOnLoopbackAllAnswer) {
    SKIP_WITHOUT_ICMP();
    IcmpMux mux;
    Replies replies;
    const int n = 1000;
    for (int i = 0; i < n; ++i)
        mux.submit(QStringLiteral("127.1.%1.%2").arg(i / 250).arg(i % 250 + 1), 56, 64, 2000,
                   replies.sink());
    ASSERT_TRUE(replies.waitFor(n, 10000)) << replies.got.size();
    int ok = 0;
    for (const EchoReply& r : replies.got)
        ok += r.ok;
    EXPECT_EQ(ok, n);
    EXPECT_EQ(mux.pending(), 0);
}

// A paced series handed over at once: every request leaves at its time or
// later (the engine may serve a few together), never before, and all answer.
TEST(IcmpMux, PacedRequestsNeverLeaveBeforeTheirTime) {
    SKIP_WITHOUT_ICMP();
    using Clock = std::chrono::steady_clock;
    IcmpMux mux;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::pair<Clock::time_point, bool>> answered(40);
    int count = 0;
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(20);
    for (int i = 0; i < int(answered.size()); ++i) {
        mux.submit(
            QStringLiteral("127.3.0.%1").arg(i + 1), 56, 64, 2000,
            [&, i](const EchoReply& r) {
                std::lock_guard lock(mutex);
                answered[std::size_t(i)] = {Clock::now(), r.ok};
                ++count;
                cv.notify_all();
            },
            start + std::chrono::milliseconds(i));
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return count == 40; }));
    for (int i = 0; i < int(answered.size()); ++i) {
        EXPECT_TRUE(answered[std::size_t(i)].second) << i;
        EXPECT_GE(answered[std::size_t(i)].first, start + std::chrono::milliseconds(i)) << i;
    }
}

TEST(IcmpSocket, DottedAddressesAreReadAsInetPtonReadsThem) {
    const char* cases[] = {"1.2.3.4",   "0.0.0.0",  "255.255.255.255", "127.0.3.7", "10.0.0.255",
                           "01.2.3.4",  "1.2.3.04", "00.0.0.0",        "256.1.1.1", "1.2.3",
                           "1.2.3.4.5", "1.2.3.4.", ".1.2.3",          "1..2.3",    "1.2.3.4x",
                           " 1.2.3.4",  "1.2.3.-4", "1234.1.1.1",      "",          "localhost"};
    for (const char* text : cases) {
        in_addr want{};
        const bool valid = ::inet_pton(AF_INET, text, &want) == 1;
        const auto got = icmpsocket::parseDotted(QString::fromLatin1(text));
        EXPECT_EQ(got.has_value(), valid) << text;
        if (got && valid) {
            EXPECT_EQ(*got, want.s_addr) << text;
        }
    }
    // Digits of other scripts are no address.
    EXPECT_FALSE(icmpsocket::parseDotted(QStringLiteral("１.2.3.4")));
}

TEST(IcmpMux, RequestsFromManyThreadsAtOnceAndAfterAPauseAllAnswer) {
    SKIP_WITHOUT_ICMP();
    IcmpMux mux;
    Replies replies;
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&mux, &replies, t] {
            for (int i = 0; i < 100; ++i)
                mux.submit(QStringLiteral("127.2.%1.%2").arg(t).arg(i + 1), 56, 64, 2000,
                           replies.sink());
        });
    for (std::thread& s : senders)
        s.join();
    ASSERT_TRUE(replies.waitFor(400, 10000)) << replies.got.size();
    // The mux sleeps now; a request handed over later must still wake it.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mux.submit(QStringLiteral("127.0.0.1"), 56, 64, 2000, replies.sink());
        ASSERT_TRUE(replies.waitFor(401 + i, 3000)) << "request " << i << " after a pause";
    }
    int ok = 0;
    for (const EchoReply& r : replies.got)
        ok += r.ok;
    EXPECT_EQ(ok, 405);
}

TEST(IcmpMux, FailuresStillCallBackLater) {
    IcmpMux mux;
    Replies replies;
    mux.submit(QString(), 56, 64, 1000, replies.sink());
    mux.submit(QStringLiteral("127.0.0.1"), -5, 64, 1000, replies.sink());
    ASSERT_TRUE(replies.waitFor(2, 2000));
    for (const EchoReply& r : replies.got) {
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(LinuxIcmpPrivateNet, SilentAddressTimesOutAndLoopbackStillAnswers) {
    SKIP_WITHOUT_ICMP();
    EchoReply dead, live, unresolved;
    qint64 deadMs = 0;
    Replies replies;
    std::unique_ptr<IcmpMux> mux;
    const std::string why = vctest::runInPrivateNet([&] {
        LinuxIcmp icmp;
        QElapsedTimer clock;
        clock.start();
        dead = icmp.echo(QString::fromStdString(vctest::deadAddress(0)), 56, 64, 300);
        deadMs = clock.elapsed();
        live = icmp.echo(QStringLiteral("127.0.0.1"), 56, 64, 1000);
        // No resolver is reachable in here: the lookup fails without leaving.
        unresolved = icmp.echo(QStringLiteral("nonexistent.invalid"), 56, 64, 300);
        mux = std::make_unique<IcmpMux>();
    });
    if (!why.empty())
        GTEST_SKIP() << why;
    EXPECT_FALSE(dead.ok);
    EXPECT_EQ(dead.error, QStringLiteral("timed out"));
    EXPECT_EQ(dead.address, QString::fromStdString(vctest::deadAddress(0)));
    EXPECT_GE(deadMs, 290);
    EXPECT_TRUE(live.ok) << live.error.toStdString();
    EXPECT_FALSE(unresolved.ok);
    EXPECT_TRUE(unresolved.address.isEmpty());

    // The mux made in there keeps its sockets in there: a mix of silent and live.
    mux->submit(QString::fromStdString(vctest::deadAddress(0)), 56, 64, 400, replies.sink());
    mux->submit(QStringLiteral("127.0.0.1"), 56, 64, 400, replies.sink());
    mux->submit(QStringLiteral("nonexistent.invalid"), 56, 64, 400, replies.sink());
    ASSERT_TRUE(replies.waitFor(3, 10000));
    int ok = 0, timedOut = 0;
    for (const EchoReply& r : replies.got) {
        ok += r.ok;
        timedOut += r.error == QLatin1String("timed out");
    }
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(timedOut, 1);

    // Destroyed with a request in flight: no call, and no wait for its time-out.
    std::atomic<int> late{0};
    mux->submit(QString::fromStdString(vctest::deadAddress(0)), 56, 64, 20000,
                [&late](const EchoReply&) { ++late; });
    QElapsedTimer clock;
    clock.start();
    mux.reset();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(late.load(), 0);
}

TEST(LinuxIcmpPrivateNet, LargeRequestsAreStillFragmentedOnANarrowLink) {
    SKIP_WITHOUT_ICMP();
    Replies replies;
    std::unique_ptr<IcmpMux> mux;
    bool narrowed = false;
    const std::string why = vctest::runInPrivateNet([&] {
        narrowed = std::system("ip link set lo mtu 1280 >/dev/null 2>&1") == 0;
        mux = std::make_unique<IcmpMux>();
    });
    if (!why.empty() || !narrowed)
        GTEST_SKIP() << (why.empty() ? "cannot narrow the link" : why);
    // Small requests go out unfragmentable, large ones may be split on the way.
    for (const int size : {56, 548, 549, 1400, 4000})
        mux->submit(QStringLiteral("127.0.0.1"), size, 64, 2000, replies.sink());
    ASSERT_TRUE(replies.waitFor(5, 10000));
    for (const EchoReply& r : replies.got)
        EXPECT_TRUE(r.ok) << r.error.toStdString();
}

TEST(LinuxIcmpPrivateNet, PingSocketWhenTheGroupRangeAllowsIt) {
    EchoReply reply;
    std::optional<IcmpSocketKind> kind;
    std::unique_ptr<IcmpMux> mux;
    const std::string why = vctest::runInPrivateNet(
        [&] {
            kind = probeIcmpSocketKind();
            reply = LinuxIcmp(IcmpSocketKind::Ping).echo(QStringLiteral("127.0.0.1"), 56, 64, 1000);
            mux = std::make_unique<IcmpMux>(IcmpSocketKind::Ping);
        },
        1, true);
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, IcmpSocketKind::Ping);
    EXPECT_TRUE(reply.ok) << reply.error.toStdString();

    Replies replies;
    for (int i = 0; i < 20; ++i)
        mux->submit(QStringLiteral("127.0.0.%1").arg(i + 1), i * 3, 64, 1000, replies.sink());
    ASSERT_TRUE(replies.waitFor(20, 5000));
    for (const EchoReply& r : replies.got)
        EXPECT_TRUE(r.ok) << r.error.toStdString();
}

TEST(LinuxIcmpPrivateNet, NeitherSocketAllowedIsAClearFailure) {
    std::optional<IcmpSocketKind> kind;
    QString why;
    EchoReply reply;
    bool dropped = false;
    const std::string setup = vctest::runInPrivateNet([&] {
        // A fresh namespace admits no group to ping sockets; without CAP_NET_RAW
        // there is no raw socket either.
        dropped = vctest::dropNetRawForThisThread();
        kind = probeIcmpSocketKind(&why);
        reply = LinuxIcmp().echo(QStringLiteral("127.0.0.1"), 56, 64, 1000);
    });
    if (!setup.empty() || !dropped)
        GTEST_SKIP() << (setup.empty() ? "cannot drop CAP_NET_RAW" : setup);
    EXPECT_FALSE(kind.has_value());
    EXPECT_TRUE(why.startsWith(kNoIcmpFacility)) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("CAP_NET_RAW")));
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.error.startsWith(kNoIcmpFacility));
}

} // namespace
