/*
 * Checks NetlinkRouteTable in a lab namespace that each test gets fresh: how it reads routes,
 * addresses, neighbours and adapters, how it adds and deletes rows and what it refuses, and that
 * the platform factory picks it for the linux route backend. The NetlinkManager fixture then puts
 * RouteManager and DnsManager over the real table with an in-memory registry. It follows the
 * default route's removal and return, game routes through the tunnel, and the start-up replay's
 * sweep of unrecorded client routes.
 */
#include "client/base/appstate.h"
#include "client/common/deployconfig.h"
#include "client/platform/factory/makeplatform.h"
#include "client/platform/linux/netlinkroutetable.h"
#include "client/routing/changereplay.h"
#include "client/routing/dnsmanager.h"
#include "client/routing/routemanager.h"
#include "client/service/session.h"
#include "tests/netns/netnsfixture.h"
#include "tests/support/memregistry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using netnslab::ip;
using vc::RouteRow;

class Netlink : public netnslab::FreshNamespaceTest {
protected:
    // The lab is set up only after the base fixture gave a fresh namespace, and the early return
    // keeps a skipped or failed test from reading indexes or opening a table; a failed isOpen is
    // fatal, so no test body runs with a closed table.
    void SetUp() override {
        FreshNamespaceTest::SetUp();
        if (!stopped())
            requireLab(lab.setUp());
        if (stopped())
            return;
        // Indexes are looked up after set-up because each fresh namespace numbers its devices
        // anew.
        lan = netnslab::Lab::index(netnslab::kLan);
        tun = netnslab::Lab::index(netnslab::kTun);
        table = std::make_unique<vc::NetlinkRouteTable>();
        ASSERT_TRUE(table->isOpen());
    }

    // Matches on destination alone, whatever the mask or gateway, keeping the order routes()
    // returns, so several rows to one destination all come back.
    std::vector<RouteRow> routesTo(const char* dest) const {
        std::vector<RouteRow> out;
        const auto rows = table->routes();
        for (const RouteRow& r : *rows)
            if (r.dest == ip(dest))
                out.push_back(r);
        return out;
    }
    // Every row built here has type 4 and a first metric of 5; the tests check that the metric
    // reads back unchanged, while the protocol is set by the table.
    RouteRow row(const char* dest, const char* mask, const char* hop, std::uint32_t ifIndex) const {
        RouteRow r;
        r.dest = ip(dest);
        r.mask = ip(mask);
        r.nextHop = ip(hop);
        r.ifIndex = ifIndex;
        r.type = 4;
        r.metric[0] = 5;
        return r;
    }

    netnslab::Lab lab;
    std::uint32_t lan = 0;
    std::uint32_t tun = 0;
    std::unique_ptr<vc::NetlinkRouteTable> table;
};

TEST_F(Netlink, ReadsTheTablesAsTheClientNeedsThem) {
    const auto routes = table->routes();
    ASSERT_TRUE(routes && !routes->empty());
    const RouteRow& def = routes->front(); // sorted: the default route first
    EXPECT_EQ(def.dest, 0u);
    EXPECT_EQ(def.mask, 0u);
    EXPECT_EQ(def.nextHop, ip(netnslab::kGateway));
    EXPECT_EQ(def.ifIndex, lan);
    EXPECT_EQ(def.type, 4u);
    EXPECT_EQ(def.metric[0], int(netnslab::kDefaultMetric));
    // The LAN's own route: on-link, shown through the LAN address, made by the kernel.
    const auto subnet = routesTo("192.168.77.0");
    ASSERT_EQ(subnet.size(), 1u);
    EXPECT_EQ(subnet[0].mask, ip("255.255.255.0"));
    EXPECT_EQ(subnet[0].nextHop, ip(netnslab::kLanAddress));
    EXPECT_EQ(subnet[0].type, 3u);
    // The kernel's subnet route reads back with type 3 and protocol 2, unlike rows the table adds,
    // which read back with protocol 3.
    EXPECT_EQ(subnet[0].proto, 2u);

    const auto addresses = table->addresses();
    ASSERT_TRUE(addresses);
    // The whole row must match, mask included; the TUN address carries a /32 mask.
    EXPECT_NE(std::find(addresses->begin(), addresses->end(),
                        vc::AddressRow{ip(netnslab::kLanAddress), lan, ip("255.255.255.0")}),
              addresses->end());
    EXPECT_NE(std::find(addresses->begin(), addresses->end(),
                        vc::AddressRow{ip(netnslab::kTunAddress), tun, ip("255.255.255.255")}),
              addresses->end());

    const auto arp = table->neighbours();
    ASSERT_TRUE(arp);
    const auto gw = std::find_if(arp->begin(), arp->end(), [](const vc::NeighbourRow& n) {
        return n.addr == ip(netnslab::kGateway);
    });
    ASSERT_NE(gw, arp->end());
    EXPECT_EQ(gw->ifIndex, lan);
    EXPECT_EQ(gw->type, 4u); // permanent
    EXPECT_EQ(gw->physAddr.size(), 6);

    const auto adapters = table->adapters();
    const auto find = [&](const char* name) {
        return std::find_if(adapters.begin(), adapters.end(), [name](const vc::AdapterInfo& a) {
            return a.name == QLatin1String(name);
        });
    };
    const auto lanAdapter = find(netnslab::kLan);
    ASSERT_NE(lanAdapter, adapters.end());
    EXPECT_EQ(lanAdapter->index, lan);
    EXPECT_EQ(lanAdapter->gateway, QLatin1String(netnslab::kGateway));
    EXPECT_EQ(lanAdapter->mac.size(), 6);
    EXPECT_EQ(lanAdapter->addresses,
              (QList<vc::AdapterAddress>{
                  {QLatin1String(netnslab::kLanAddress), QLatin1String(netnslab::kLanMask)}}));
    const auto tunAdapter = find(netnslab::kTun);
    ASSERT_NE(tunAdapter, adapters.end());
    EXPECT_TRUE(tunAdapter->gateway.isEmpty());
    EXPECT_EQ(tunAdapter->addresses.value(0).address, QLatin1String(netnslab::kTunAddress));
}

TEST_F(Netlink, AddsTaggedRowsAndDeletesThemAsRead) {
    const RouteRow r = row("198.51.100.0", "255.255.255.0", netnslab::kGateway, lan);
    ASSERT_TRUE(table->addRoute(r));
    EXPECT_FALSE(table->addRoute(r)); // the very same route twice is refused
    // Another gateway to the same destination is a second route, as on the system
    // the client was written for.
    EXPECT_TRUE(table->addRoute(row("198.51.100.0", "255.255.255.0", "192.168.77.2", lan)));

    // Both gateways' rows come back, each with the metric it was given and protocol 3.
    const auto added = routesTo("198.51.100.0");
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].metric[0], 5);
    EXPECT_EQ(added[0].proto, 3u);
    const auto own = table->clientRoutes();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->size(), 2u); // the kernel's and the lab's routes are not the client's

    // Each row is deleted exactly as read; deleting the first one again then fails because it is
    // gone.
    for (const RouteRow& a : added)
        EXPECT_TRUE(table->deleteRoute(a));
    EXPECT_TRUE(routesTo("198.51.100.0").empty());
    EXPECT_FALSE(table->deleteRoute(added[0]));

    // What the system refuses: bits outside the mask, a mask that is no prefix,
    // an interface that does not exist.
    EXPECT_FALSE(table->addRoute(row("198.51.100.1", "255.255.255.0", netnslab::kGateway, lan)));
    EXPECT_FALSE(table->addRoute(row("198.51.100.0", "255.0.255.0", netnslab::kGateway, lan)));
    EXPECT_FALSE(table->addRoute(row("198.51.100.0", "255.255.255.0", netnslab::kGateway, 65540)));
    EXPECT_TRUE(routesTo("198.51.100.0").empty());
}

// Only the route backend is linux; the others are sim. The factory must then hand out an open
// NetlinkRouteTable that sees the lab's default route.
TEST_F(Netlink, TheConfigurationChoosesThisBackend) {
    vc::DeployConfig config;
    config.registryBackend = config.serviceBackend = config.shellBackend = QStringLiteral("sim");
    config.routeBackend = QStringLiteral("linux");
    const auto platform = vc::makePlatform(vc::backendChoiceFor(config));
    const auto* routes = dynamic_cast<vc::NetlinkRouteTable*>(platform->routes.get());
    ASSERT_NE(routes, nullptr);
    EXPECT_TRUE(routes->isOpen());
    EXPECT_EQ(routes->routes()->front().nextHop, ip(netnslab::kGateway));
}

// The managers run over the real table but an in-memory registry. The lambdas capture this, so a
// test changes client and the managers read the new value on their next call. Members are
// destroyed in reverse order: routes before the dns it refers to.
class NetlinkManager : public Netlink {
protected:
    void SetUp() override {
        Netlink::SetUp();
        // The base SetUp may skip or stop on a failed assertion and leave table empty; building
        // the managers then would dereference it.
        if (IsSkipped() || HasFatalFailure())
            return;
        session.setValue(&vc::SessionFields::domainnameip, QStringLiteral("198.51.100.20"));
        dns = std::make_unique<vc::DnsManager>(registry, *table, state, [this] { return client; });
        routes =
            std::make_unique<vc::RouteManager>(*table, *dns, session, [this] { return client; });
    }

    vctest::MemRegistry registry;
    vc::AppState state;
    vc::Tmysession session;
    QString client;
    std::unique_ptr<vc::DnsManager> dns;
    std::unique_ptr<vc::RouteManager> routes;
};

TEST_F(NetlinkManager, DefaultRouteGoesAndComesBackAsItWas) {
    const auto original = routesTo("0.0.0.0");
    ASSERT_EQ(original.size(), 1u);
    EXPECT_EQ(original[0].metric[0], int(netnslab::kDefaultMetric));
    // With "2" the default route goes, and host routes to the session's domain address and to the
    // server are added through the old gateway on the LAN.
    routes->connectPreparation(QStringLiteral("2"), QStringLiteral("203.0.113.10"));
    EXPECT_EQ(routes->routergwdef(), QLatin1String(netnslab::kGateway));
    EXPECT_EQ(routes->ifindexdef(), lan); // found through the ARP entry
    EXPECT_TRUE(routesTo("0.0.0.0").empty());
    for (const char* host : {"198.51.100.20", "203.0.113.10"}) {
        const auto r = routesTo(host);
        ASSERT_EQ(r.size(), 1u) << host;
        EXPECT_EQ(r[0].nextHop, ip(netnslab::kGateway));
        EXPECT_EQ(r[0].ifIndex, lan);
    }

    routes->connectPreparation(QStringLiteral("1"), QStringLiteral("203.0.113.10"));
    // Back exactly as it was read: gateway, interface, metric and protocol, and
    // not marked as one of the client's routes.
    EXPECT_EQ(routesTo("0.0.0.0"), original);
    EXPECT_TRUE(routesTo("203.0.113.10").empty());

    // Closing removes the domain host route and leaves no row tagged as the client's, while the
    // default route stays as first read.
    routes->closeCleanup();
    EXPECT_TRUE(routesTo("198.51.100.20").empty());
    const auto own = table->clientRoutes();
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->empty());
    EXPECT_EQ(routesTo("0.0.0.0"), original);
}

TEST_F(NetlinkManager, GameRoutesGoThroughTheTunnelFoundByItsAddress) {
    // The client address is the TUN's; the manager finds the tunnel interface for the game routes
    // by it.
    client = QString::fromLatin1(netnslab::kTunAddress);
    vc::applyRouteListReply(
        routes->routeinfo(),
        QStringLiteral(R"({"id":"1","inistr":"[routeinfo]\\r\\na=10.0.0.0|255.0.0.0\\r\\n)"
                       R"(b=198.51.100.0|255.255.255.0\\r\\nc=203.0.113.0|255.255.255.0"})"));
    // A route the user made to a game destination goes with the game routes.
    ASSERT_TRUE(table->addRoute(row("203.0.113.0", "255.255.255.128", netnslab::kGateway, lan)));

    ASSERT_TRUE(routes->gameRouteInstallation());
    for (const char* dest : {"10.0.0.0", "198.51.100.0"}) {
        const auto r = routesTo(dest);
        ASSERT_EQ(r.size(), 1u) << dest;
        EXPECT_EQ(r[0].ifIndex, tun);
        EXPECT_EQ(r[0].nextHop, ip(netnslab::kTunAddress));
    }
    // Two rows here: the user's /25 through the gateway and the listed /24 through the tunnel.
    EXPECT_EQ(routesTo("203.0.113.0").size(), 2u);

    // Release removes the user's /25 along with the listed routes and leaves the default route
    // alone.
    routes->disconnectRelease();
    for (const char* dest : {"10.0.0.0", "198.51.100.0", "203.0.113.0"})
        EXPECT_TRUE(routesTo(dest).empty()) << dest;
    EXPECT_EQ(routesTo("0.0.0.0").size(), 1u);
}

// Deleting and re-adding the default route makes the table tag it like any row it adds, so it and
// the extra route both count as client rows before the replay.
TEST_F(NetlinkManager, StartUpSweepsUnrecordedClientRoutesButNeverTheDefaultRoute) {
    // An older client put the default route back marked as its own.
    const RouteRow def = routesTo("0.0.0.0").at(0);
    ASSERT_TRUE(table->deleteRoute(def));
    ASSERT_TRUE(table->addRoute(def));
    // A route added while the journal could not be written.
    ASSERT_TRUE(table->addRoute(row("198.51.100.0", "255.255.255.0", netnslab::kGateway, lan)));
    ASSERT_EQ(table->clientRoutes()->size(), 2u);

    QTemporaryDir store;
    // A new folder holds no records, so every client row is unrecorded and the sweep alone
    // decides: it deletes one route and keeps the default.
    vc::ChangeJournal journal(store.path(), {vc::NetlinkRouteTable::tableIdentity(), {}});
    const QStringList messages = vc::replayChanges(journal, *table, registry);
    EXPECT_TRUE(routesTo("198.51.100.0").empty());
    EXPECT_EQ(routesTo("0.0.0.0").size(), 1u);
    EXPECT_EQ(messages.filter(QStringLiteral("deleted 1 routes")).size(), 1);
}

} // namespace
