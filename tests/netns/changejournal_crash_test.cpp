// Kills a client run with SIGKILL at points between and inside its route and
// DNS steps, starts again, and checks that the machine is as it was before the
// first connect. The routes are this test's own namespace's (veth + TUN); the
// DNS values live in a file registry under a temporary folder.

#include "client/base/appstate.h"
#include "client/platform/changejournal.h"
#include "client/platform/linux/fileregistry.h"
#include "client/platform/linux/netlinkroutetable.h"
#include "client/routing/changereplay.h"
#include "client/routing/dnsmanager.h"
#include "client/routing/routemanager.h"
#include "client/service/session.h"
#include "tests/support/netnslab.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>

namespace {

const QString kNameServer = QStringLiteral("NameServer");
const QString kLanServers = QStringLiteral("192.168.77.53,192.168.77.54");

// Counts every call into the machine and kills the process at call `killAt`
// (never when 0): before a change, so a kill lands between a journal record and
// its change as well as between steps.
class Countdown {
public:
    explicit Countdown(long killAt) : m_killAt(killAt) {}
    void tick() {
        if (++m_calls == m_killAt)
            ::raise(SIGKILL);
    }
    long calls() const { return m_calls; }

private:
    long m_killAt;
    long m_calls = 0;
};

class CountedRoutes : public vc::RouteTable {
public:
    explicit CountedRoutes(Countdown& c) : m_c(c) {}
    std::optional<std::vector<vc::RouteRow>> routes() const override {
        m_c.tick();
        return m_t.routes();
    }
    std::optional<std::vector<vc::AddressRow>> addresses() const override {
        return m_t.addresses();
    }
    std::optional<std::vector<vc::NeighbourRow>> neighbours() const override {
        return m_t.neighbours();
    }
    std::vector<vc::AdapterInfo> adapters() const override { return m_t.adapters(); }
    bool addRoute(const vc::RouteRow& row) override {
        m_c.tick();
        return m_t.addRoute(row);
    }
    bool deleteRoute(const vc::RouteRow& row) override {
        m_c.tick();
        return m_t.deleteRoute(row);
    }
    bool restoreRoute(const vc::RouteRow& row) override {
        m_c.tick();
        return m_t.restoreRoute(row);
    }
    std::optional<std::vector<vc::RouteRow>> clientRoutes() const override {
        return m_t.clientRoutes();
    }

private:
    Countdown& m_c;
    vc::NetlinkRouteTable m_t;
};

class CountedRegistry : public vc::Registry {
public:
    CountedRegistry(Countdown& c, const QString& root) : m_c(c), m_r(root) {}
    bool keyExists(vc::Hive h, const QString& p) const override { return m_r.keyExists(h, p); }
    bool createKey(vc::Hive h, const QString& p) override {
        m_c.tick();
        return m_r.createKey(h, p);
    }
    std::optional<vc::RegValue> readValue(vc::Hive h, const QString& p,
                                          const QString& n) const override {
        return m_r.readValue(h, p, n);
    }
    bool writeValue(vc::Hive h, const QString& p, const QString& n,
                    const vc::RegValue& v) override {
        m_c.tick();
        return m_r.writeValue(h, p, n, v);
    }
    bool deleteValue(vc::Hive h, const QString& p, const QString& n) override {
        m_c.tick();
        return m_r.deleteValue(h, p, n);
    }
    QStringList valueNames(vc::Hive h, const QString& p) const override {
        return m_r.valueNames(h, p);
    }

private:
    Countdown& m_c;
    vc::FileRegistry m_r;
};

vc::ChangeJournal::Scope scopeOf(const QString& store) {
    return {vc::NetlinkRouteTable::tableIdentity(), QStringLiteral("file ") + store};
}

// One run of the client: start-up (with its replay), connect with the local
// network blocked and a chosen DNS pair, a line switch, a disconnect and the
// close. Returns how many calls it made into the machine.
long clientRun(const QString& store, long killAt) {
    Countdown countdown(killAt);
    CountedRoutes table(countdown);
    CountedRegistry registry(countdown, store);
    vc::ChangeJournal journal(store, scopeOf(store));
    vc::replayChanges(journal, table, registry);

    vc::AppState state;
    vc::Tmysession session;
    session.setValue(&vc::SessionFields::domainnameip, QStringLiteral("198.51.100.20"));
    QString client;
    vc::DnsManager dns(registry, table, state, [&client] { return client; });
    vc::RouteManager routes(table, dns, session, [&client] { return client; });
    dns.attachJournal(&journal);
    routes.attachJournal(&journal);
    dns.startupRead();
    dns.setVpndns(QStringLiteral("9.9.9.9,149.112.112.112"));

    QString ini = QStringLiteral("[routeinfo]");
    for (int i = 0; i < 30; ++i)
        ini += QStringLiteral("\\r\\nr%1=10.%1.0.0|255.255.0.0").arg(i);
    const auto connected = [&](const char* server) {
        routes.connectPreparation(QStringLiteral("2"), QString::fromLatin1(server));
        client = QString::fromLatin1(netnslab::kTunAddress);
        routes.routeinfo().reset();
        vc::applyRouteListReply(routes.routeinfo(),
                                QStringLiteral(R"({"id":"1","inistr":"%1"})").arg(ini));
        routes.gameRouteInstallation();
        dns.applyAfterConnect();
    };
    connected("203.0.113.10");
    // The line switch: the old tunnel's release, the next line's connect.
    routes.disconnectRelease();
    connected("203.0.113.20");
    routes.disconnectRelease();
    client.clear();
    routes.closeCleanup();
    return countdown.calls();
}

struct Snapshot {
    std::vector<vc::RouteRow> routes;
    std::optional<vc::RegValue> lan;
    std::optional<vc::RegValue> tun;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const QString& store) {
    vc::NetlinkRouteTable table;
    vc::FileRegistry registry(store);
    const auto key = [](const char* adapter) {
        return vc::DnsManager::interfaceKey(QString::fromLatin1(adapter));
    };
    return {table.routes().value_or(std::vector<vc::RouteRow>{}),
            registry.readValue(vc::Hive::LocalMachine, key(netnslab::kLan), kNameServer),
            registry.readValue(vc::Hive::LocalMachine, key(netnslab::kTun), kNameServer)};
}

class CrashJournal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!netnslab::namespaceState().entered)
            GTEST_SKIP() << "no private network namespace: " << netnslab::namespaceState().why;
    }

    // A fresh namespace with the lab network and a store whose LAN adapter has
    // static DNS servers. Empty when ready, else why not.
    std::string freshMachine(QTemporaryDir& store) {
        if (!netnslab::freshNamespace())
            return std::strerror(errno);
        lab = std::make_unique<netnslab::Lab>();
        if (std::string problem = lab->setUp(); !problem.empty())
            return problem;
        vc::FileRegistry registry(store.path());
        const QString key = vc::DnsManager::interfaceKey(QString::fromLatin1(netnslab::kLan));
        if (!registry.createKey(vc::Hive::LocalMachine, key) ||
            !registry.writeValue(vc::Hive::LocalMachine, key, kNameServer,
                                 vc::RegValue::ofText(kLanServers)))
            return "store";
        return {};
    }

    std::unique_ptr<netnslab::Lab> lab;
};

TEST_F(CrashJournal, EveryKillPointIsUndoneAtTheNextStart) {
    // A clean run first: it counts the calls and must itself leave nothing behind.
    long calls = 0;
    {
        QTemporaryDir store;
        const std::string problem = freshMachine(store);
        if (problem.find("/dev/net/tun") == 0 || problem.find("TUNSETIFF") == 0)
            GTEST_SKIP() << problem;
        ASSERT_EQ(problem, "");
        const Snapshot before = snapshot(store.path());
        ASSERT_EQ(before.routes.front().dest, 0u); // the default route is there
        calls = clientRun(store.path(), 0);
        EXPECT_EQ(snapshot(store.path()), before);
        QFile journal(store.path() + QStringLiteral("/changes.journal"));
        EXPECT_EQ(journal.size(), 0);
    }
    ASSERT_GT(calls, 100);

    std::mt19937 random(19);
    std::uniform_int_distribution<long> pick(1, calls);
    int restored = 0;
    int inside = 0; // points that found the default route removed when killed
    QStringList failures;
    constexpr int kPoints = 100;
    for (int point = 0; point < kPoints; ++point) {
        const long killAt = pick(random);
        QTemporaryDir store;
        ASSERT_EQ(freshMachine(store), "");
        const Snapshot before = snapshot(store.path());

        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            clientRun(store.path(), killAt);
            ::_exit(3); // the point lies beyond the run's last call
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "point " << killAt;
        const auto atKill = vc::NetlinkRouteTable().routes();
        inside += atKill && (atKill->empty() || atKill->front().dest != 0) ? 1 : 0;

        // The next start: its replay runs before anything else.
        {
            vc::NetlinkRouteTable table;
            vc::FileRegistry registry(store.path());
            vc::ChangeJournal journal(store.path(), scopeOf(store.path()));
            vc::replayChanges(journal, table, registry);
        }
        if (snapshot(store.path()) == before)
            ++restored;
        else
            failures << QString::number(killAt);
    }
    std::printf("changejournal-crash: %d of %d kill points restored (calls per run %ld, "
                "%d killed with the default route removed)\n",
                restored, kPoints, calls, inside);
    EXPECT_EQ(restored, kPoints) << "points not restored: "
                                 << failures.join(QLatin1Char(' ')).toStdString();
}

} // namespace
