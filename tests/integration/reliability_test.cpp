#include "client/service/endpoints.h"
#include "client/service/http.h"
#include "emulator/codes.h"
#include "emulator/emulator.h"
#include "tests/integration/scenario_start.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

// How long a caller waits on each request of the login and the line list when the
// service hangs or drips its reply a byte at a time. The bound is the connect time
// plus the request's read time-out, whatever the server does.
//
// By default the read time-outs are cut to 600 ms so the test stays short; with
// VC_RELIABILITY_FULL=1 every request uses the read time-out its caller uses.

namespace {

using vcemu::Fault;

struct Endpoint {
    const char* name;
    const char* role;
    const char* path;
    bool post;
    int readTimeoutMs; // what the caller uses
};

const Endpoint kEndpoints[] = {
    {"domain check", "seed", "/api/pc/int/domaincheckvcnet2112.php", true, vc::kPostReadTimeoutMs},
    {"configuration", "sys", "/api/pc/int/mainnetcheckvcnet2112.php", false, vc::kGetReadTimeoutMs},
    {"backup configuration", "backupseed", "/api/pc/int/baknetcheckvcnet2112.php", false,
     vc::kGetReadTimeoutMs},
    {"user check", "sys", "/api/pc/int/usercheckvcnet2112.php", true, vc::kPostReadTimeoutMs},
    {"line list", "sys2", "/api/pc/int/linelistvcnet2112.php", false, vc::kGetReadTimeoutMs},
};

bool fullTimeouts() {
    const char* full = std::getenv("VC_RELIABILITY_FULL");
    return full && *full == '1';
}

class Reliability : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(vctest::startScenario(emu, "login.json")); }

    // One request as its caller sends it, with codes the service accepts, so the
    // whole reply is sent (or dripped); returns the wait in ms.
    qint64 timeRequest(const Endpoint& e, int readTimeoutMs, vc::HttpReply* reply) {
        const QString user = QStringLiteral("demo");
        const QString pass = QStringLiteral("demo1234");
        const QString checkcode = vcemu::expectedCheckCode(user);
        QString url = emu.url(QString::fromLatin1(e.role), QString::fromLatin1(e.path));
        QList<vc::FormField> fields;
        if (QLatin1String(e.role) == QLatin1String("seed"))
            fields = {{QStringLiteral("checkcode"), QStringLiteral("538164")}};
        else if (e.post)
            fields = {{QStringLiteral("UserID"), user},
                      {QStringLiteral("Upassword"), pass},
                      {QStringLiteral("checkcode"), checkcode}};
        else if (QLatin1String(e.role) == QLatin1String("sys2"))
            url += vc::lineListQuery(vcemu::expectedViewStr(user, pass), user, QStringLiteral("1"));
        else
            url += vc::netCheckQuery(user, checkcode);
        QElapsedTimer timer;
        timer.start();
        *reply =
            e.post ? vc::httpPostForm(url, fields, readTimeoutMs) : vc::httpGet(url, readTimeoutMs);
        return timer.elapsed();
    }

    vcemu::Emulator emu;
};

TEST_F(Reliability, EveryLoginRequestEndsWithinConnectTimePlusReadTimeOut) {
    Fault hang;
    hang.hang = true;
    Fault drip; // a reply of ~100-1200 bytes at 50 ms a byte takes 5-60 s to arrive
    drip.dripIntervalMs = 50;
    const struct {
        const char* name;
        Fault fault;
    } faults[] = {{"hang", hang}, {"drip", drip}};

    std::printf("[ reliability ] %-22s %-5s %9s %9s\n", "endpoint", "fault", "waited", "bound");
    for (const Endpoint& e : kEndpoints) {
        const int readTimeoutMs = fullTimeouts() ? e.readTimeoutMs : std::min(e.readTimeoutMs, 600);
        for (const auto& f : faults) {
            emu.setFault(QString::fromLatin1(e.path), f.fault);
            vc::HttpReply reply;
            const qint64 waited = timeRequest(e, readTimeoutMs, &reply);
            EXPECT_TRUE(reply.failed) << e.name << ' ' << f.name;
            // Sanity only: loopback connects at once; 1.5 s covers a loaded machine.
            EXPECT_LT(waited, readTimeoutMs + 1500) << e.name << ' ' << f.name;
            std::printf("[ reliability ] %-22s %-5s %6lld ms %6d ms\n", e.name, f.name,
                        static_cast<long long>(waited), readTimeoutMs);
            std::fflush(stdout);
            emu.clearFault(QString::fromLatin1(e.path));
        }
    }
}

// Without a fault every request gets a whole reply, so the failures above are the bound's.
TEST_F(Reliability, WithoutFaultsTheSameRequestsAnswer) {
    for (const Endpoint& e : kEndpoints) {
        vc::HttpReply reply;
        timeRequest(e, e.readTimeoutMs, &reply);
        EXPECT_FALSE(reply.failed) << e.name;
        EXPECT_GT(reply.text.size(), 60) << e.name; // more than a 600 ms drip at 50 ms a byte
    }
}

} // namespace
