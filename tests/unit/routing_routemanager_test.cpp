/*
 * Tests RouteManager on the routing fixture. It covers the iptonum and numtoip conversions, and
 * game routes read from the route-list INI and installed through the tunnel. It also covers the
 * host routes and default-route removal that connectPreparation does in mode "2", and the put-back
 * steps of disconnectRelease and closeCleanup. The recording table shows what was submitted as
 * well as what the machine kept, so tests can check that service data never leads to a default
 * route being added or deleted. Bytes views a 32-bit value as its four bytes in memory.
 */
#include "routing_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <array>
#include <bit>

namespace {

using vctest::ip;
using Bytes = std::array<unsigned char, 4>;

TEST(Iptonum, BuildsNetworkOrderAndZeroesOnAFieldThatIsNoNumber) {
    const struct {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"192.168.1.1", {0xC0, 0xA8, 0x01, 0x01}},
        {"10.0.0.1", {0x0A, 0x00, 0x00, 0x01}},
        {"10.0.x.1", {0x00, 0x00, 0x00, 0x01}}, // what came before the bad field is lost
        {"x.1.2.3", {0x00, 0x01, 0x02, 0x03}},
        {"10.0.0", {0, 0, 0, 0}}, // the missing fourth field is empty
        {"", {0, 0, 0, 0}},
        {"1.2.3.4.5.6", {0x01, 0x02, 0x03, 0x04}},
        {"256.1.1.300", {0x00, 0x01, 0x01, 0x2C}}, // low eight bits
        {"-1.0.0.1", {0xFF, 0x00, 0x00, 0x01}},
        {" 1.2.3.4", {0x00, 0x02, 0x03, 0x04}},
        {"99999999999.2.3.4", {0x00, 0x02, 0x03, 0x04}},
        {"1..3.4", {0x00, 0x00, 0x03, 0x04}},
    };
    for (const auto& c : cases) {
        const std::uint32_t v = vc::iptonum(QString::fromLatin1(c.text));
        // bit_cast compares bytes in memory, so network order means the first field sits in the
        // first byte whatever the host's byte order.
        EXPECT_EQ(std::bit_cast<Bytes>(v), c.bytes) << c.text;
    }
    // On a valid address, iptonum agrees with the simulator's own conversion, and numtoip reverses
    // it.
    EXPECT_EQ(vc::iptonum(QStringLiteral("192.168.77.1")), ip("192.168.77.1"));
    EXPECT_EQ(vc::numtoip(ip("10.0.20.1")), QStringLiteral("10.0.20.1"));
}

class Routes : public vctest::RoutingFixture {
protected:
    // What decides where packets go: destination, mask, next hop and interface.
    QStringList paths() const {
        QStringList out;
        const auto rows = machine->routes();
        for (const vc::RouteRow& r : *rows)
            out << QStringLiteral("%1/%2 via %3 if %4")
                       .arg(vc::numtoip(r.dest), vc::numtoip(r.mask), vc::numtoip(r.nextHop))
                       .arg(r.ifIndex);
        return out;
    }
    // A route-list reply that carries `ini` as its route information.
    void answerIni(const QString& ini) {
        // ini is serialised as a one-element JSON array and the brackets are stripped, which
        // leaves a properly escaped JSON string to embed as inistr. Real CRLFs in ini survive the
        // trip, so these texts do not rely on the four-character escape.
        answer(QStringLiteral(R"({"id":"1","inistr":%1})")
                   .arg(QString::fromUtf8(
                            QJsonDocument(QJsonArray{ini}).toJson(QJsonDocument::Compact))
                            .mid(1)
                            .chopped(1)));
    }
};

TEST_F(Routes, GameRoutesGoThroughTheTunnelAndGoByDestinationOnly) {
    connectTunnel();
    // The section line, the four-character escape and one route.
    answer(QStringLiteral(R"({"id":"1","inistr":"[routeinfo]\\r\\nr1=10.0.0.0|255.0.0.0"})"));
    ASSERT_TRUE(routes.routeinfo().routeinfoready());

    ASSERT_TRUE(routes.gameRouteInstallation());
    EXPECT_TRUE(routes.gamerouteadded);
    const auto game = routesTo("10.0.0.0");
    ASSERT_EQ(game.size(), 1u);
    EXPECT_EQ(game[0].mask, ip("255.0.0.0"));
    // The next hop is the tunnel's client address, the fixture's default address from
    // connectTunnel.
    EXPECT_EQ(game[0].nextHop, ip("10.77.0.2"));
    EXPECT_EQ(game[0].ifIndex, kTunnelIndex);
    EXPECT_EQ(game[0].type, 3u);
    // Protocol and metric come from the first row of the table, the default route.
    EXPECT_EQ(game[0].proto, 3u);
    EXPECT_EQ(game[0].metric[0], 25);

    // A second "connected" report adds nothing.
    table.clear();
    // With gamerouteadded already set, the call submits nothing and still reports success.
    EXPECT_TRUE(routes.gameRouteInstallation());
    EXPECT_TRUE(table.added.empty());

    // The user's own route to the same destination goes as well.
    vc::RouteRow own = game[0];
    own.mask = ip("255.255.0.0");
    own.nextHop = ip("192.168.77.1");
    own.ifIndex = vc::SimMachine::kLanIndex;
    ASSERT_TRUE(machine->addRoute(own));
    routes.disconnectRelease();
    EXPECT_FALSE(routes.gamerouteadded);
    EXPECT_TRUE(routesTo("10.0.0.0").empty());
}

TEST_F(Routes, EntriesKeepTheirKeyPositionAndBadOnesAreSkipped) {
    connectTunnel();
    // Slot i of the list belongs to the i-th key of [routeinfo], and a bad key leaves its slot
    // free, so later good keys keep their positions. In the first case "g" has a third field and
    // is still read as its first two.
    const struct {
        const char* name;
        QString ini;
        QStringList entries; // "dest/mask" per index, "" for a free entry
        QStringList added;   // destinations that reach the table
    } cases[] = {
        {"bad entries in between",
         QStringLiteral("[routeinfo]\r\na=10.1.0.0|255.255.0.0\r\nb=10.2.0.0\r\nc=|255.0.0.0\r\n"
                        "d=10.3.0.0|\r\ne=\r\nf\r\ng=10.4.0.0|255.255.0.0|x"),
         {"10.1.0.0/255.255.0.0", "", "", "", "", "", "10.4.0.0/255.255.0.0"},
         {"10.1.0.0", "10.4.0.0"}},
        // A first key without a mask stops the whole list.
        {"bad first entry",
         QStringLiteral("[routeinfo]\r\na=10.1.0.0|\r\nb=10.2.0.0|255.255.0.0"),
         {"", "10.2.0.0/255.255.0.0"},
         {}},
        // Only dotted quads reach the table, and nothing that is a default route or
        // would take the default route with it when deleted by destination.
        {"not addresses or default routes",
         QStringLiteral("[routeinfo]\r\na=10.5.0.0|255.255.0.0\r\nb=10.6.0.0|bogus\r\n"
                        "c=0.0.0.0|0.0.0.0\r\nd=10.7.0.0|0.0.0.0\r\ne=0.0.0.0|255.0.0.0\r\n"
                        "f=game.example|255.255.255.0\r\ng=300.1.1.1|255.255.255.255\r\n"
                        "h=10.8.0|255.255.255.0\r\ni=10.9.0.0|255.255.0.0"),
         {"10.5.0.0/255.255.0.0", "", "", "", "", "", "", "", "10.9.0.0/255.255.0.0"},
         {"10.5.0.0", "10.9.0.0"}},
        // Only dotted quads: anything else would reach the table as address 0.
        {"not dotted quads",
         QStringLiteral("[routeinfo]\r\na=10.5.0.0|255.255.0.0\r\nb=10.6.0.0|bogus\r\n"
                        "c=10.7.0|255.255.0.0\r\nd=10.8.0.0.1|255.255.0.0\r\ne=10.9.0.300|255."
                        "255.0.0\r\nf=10.10.0.0|255.255.0.0"),
         {"10.5.0.0/255.255.0.0", "", "", "", "", "10.10.0.0/255.255.0.0"},
         {"10.5.0.0", "10.10.0.0"}},
        {"not an INI text", QStringLiteral("<html><body>busy</body></html>"), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts released, so routes from the previous case are gone before the new
        // count is taken.
        routes.disconnectRelease();
        answerIni(c.ini);
        // The reply's id is "1", so the info is ready even when the route text is not INI at all.
        ASSERT_TRUE(routes.routeinfo().routeinfoready());
        const auto before = machine->routes()->size();
        EXPECT_TRUE(routes.gameRouteInstallation());
        const auto& list = routes.routerlistgame();
        // The list always has the full number of slots, whether or not entries were read.
        ASSERT_EQ(list.size(), vc::kRouteListLength);
        // The loop also checks the slot after the last listed entry, which must be free.
        for (int i = 0; i < int(c.entries.size()) + 1; ++i) {
            const vc::Tmyrouter& e = list[std::size_t(i)];
            const QString got =
                e.destionation.isEmpty() ? QString() : e.destionation + QLatin1Char('/') + e.mask;
            EXPECT_EQ(got, c.entries.value(i)) << "entry " << i;
        }
        // The table grows by exactly the listed destinations: free slots and entries that stop the
        // list add nothing.
        EXPECT_EQ(machine->routes()->size(), before + std::size_t(c.added.size()));
        for (const QString& dest : c.added)
            EXPECT_EQ(routesTo(dest.toLatin1().constData()).size(), 1u) << dest.toStdString();
        routes.disconnectRelease();
        EXPECT_TRUE(hasDefaultRoute());
    }
}

TEST_F(Routes, ServiceDataNeverTouchesTheDefaultRoute) {
    const QStringList original = paths();
    const struct {
        const char* name;
        const char* serviceHost;
        const char* ini;
    } cases[] = {
        {"default route as a game route", kServiceHost,
         "[routeinfo]\r\na=0.0.0.0|0.0.0.0\r\nb=10.1.0.0|255.255.0.0"},
        {"three fields read as 0", kServiceHost,
         "[routeinfo]\r\na=10.0.0|255.0.0.0\r\nb=10.1.0.0|255.255.0.0"},
        {"half of the address space", kServiceHost, "[routeinfo]\r\na=0.0.0.0|128.0.0.0"},
        {"service host that is no address", "host.example",
         "[routeinfo]\r\na=10.1.0.0|255.255.0.0"},
        {"service host 0.0.0.0", "0.0.0.0", "[routeinfo]\r\na=10.1.0.0|255.255.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.setValue(&vc::SessionFields::domainnameip, QString::fromLatin1(c.serviceHost));
        table.clear();
        // Mode "1" keeps the default route, so any default-route change in a case could only come
        // from the data.
        routes.connectPreparation(QStringLiteral("1"), QString::fromLatin1(kTunnelServer));
        connectTunnel();
        answerIni(QString::fromLatin1(c.ini));
        routes.gameRouteInstallation();
        EXPECT_TRUE(hasDefaultRoute());
        routes.disconnectRelease();
        dropTunnel();
        routes.closeCleanup();
        // The flag is cleared by hand so the next case adds a service route again, for its own
        // host.
        routes.svcrouteadded = false;
        EXPECT_EQ(paths(), original);
        // Every submitted row is checked, not only the final table. A 0/0 row added and later
        // deleted, or a default route deleted and put back, still fails.
        for (const auto* rows : {&table.added, &table.deleted})
            for (const vc::RouteRow& r : *rows)
                EXPECT_FALSE(r.dest == 0 && r.mask == 0) << vc::numtoip(r.nextHop).toStdString();
    }
}

TEST_F(Routes, NoGameAndErrorAnswersInstallNothing) {
    connectTunnel();
    // Id "7" is ready but says no game, so installation returns false and sets no flag.
    answer(QStringLiteral(R"({"id":"7","simstr":"1"})"));
    EXPECT_TRUE(routes.routeinfo().routeinfoready());
    EXPECT_EQ(routes.routeinfo().nogame(), QStringLiteral("2"));
    EXPECT_FALSE(routes.gameRouteInstallation());
    EXPECT_FALSE(routes.gamerouteadded);

    // Id "3" is not ready and marks an error, and neither answer submitted a route.
    answer(QStringLiteral(R"({"id":"3"})"));
    EXPECT_FALSE(routes.routeinfo().routeinfoready());
    EXPECT_EQ(routes.routeinfo().routeerror(), QStringLiteral("2"));
    EXPECT_FALSE(routes.gameRouteInstallation());
    EXPECT_TRUE(table.added.empty());
}

TEST_F(Routes, OnlyTheFirst20000KeysAreRead) {
    QString ini = QStringLiteral("[routeinfo]");
    for (int i = 0; i < 30000; ++i)
        ini += QStringLiteral("\r\nk%1=10.%2.%3.0|255.255.255.0").arg(i).arg(i / 256).arg(i % 256);
    // The document is set directly, which skips building a 30000-key JSON reply.
    auto doc = std::make_shared<const vc::IniDocument>(vc::IniDocument::parse(ini));
    routes.routeinfo().setRouteinfodoc(doc);
    // readrouteinfo takes each entry's gateway from the client address, so no tunnel adapter is
    // needed.
    client = QStringLiteral("10.77.0.2");
    ASSERT_TRUE(routes.readrouteinfo());
    const auto& list = routes.routerlistgame();
    ASSERT_EQ(list.size(), vc::kRouteListLength);
    // Key 19999 is 10.(19999/256).(19999%256).0, which is 10.78.31.0. Keys 20000 and on are never
    // read.
    EXPECT_EQ(list.back().destionation, QStringLiteral("10.78.31.0")); // key 19999
    EXPECT_EQ(list.back().gateway, QStringLiteral("10.77.0.2"));
}

TEST_F(Routes, LocalNetworkBlockLastsUntilAConnectWithTheBlockOff) {
    const auto original = routesTo("0.0.0.0");
    setLanNameServer(QStringLiteral("192.168.77.53,192.168.77.54"));
    dns.startupRead();

    // Mode "2" adds /32 routes through the LAN gateway to the service host, the tunnel server and
    // both DNS servers, and removes the default route.
    routes.connectPreparation(QStringLiteral("2"), QString::fromLatin1(kTunnelServer));
    EXPECT_TRUE(routes.svcrouteadded && routes.defrouteremoved && routes.dnsrouteadded &&
                routes.serverrouteadded);
    // The gateway and interface come from the default route as it was read.
    EXPECT_EQ(routes.routergwdef(), QStringLiteral("192.168.77.1"));
    EXPECT_EQ(routes.ifindexdef(), vc::SimMachine::kLanIndex);
    EXPECT_FALSE(hasDefaultRoute());
    for (const char* host : {kServiceHost, kTunnelServer, "192.168.77.53", "192.168.77.54"}) {
        const auto r = routesTo(host);
        ASSERT_EQ(r.size(), 1u) << host;
        EXPECT_EQ(r[0].mask, ip("255.255.255.255"));
        EXPECT_EQ(r[0].nextHop, ip("192.168.77.1"));
        EXPECT_EQ(r[0].ifIndex, vc::SimMachine::kLanIndex);
    }

    connectTunnel();
    answer(QStringLiteral(R"({"id":"1","inistr":"[routeinfo]\\r\\nr=10.0.0.0|255.0.0.0"})"));
    ASSERT_TRUE(routes.gameRouteInstallation());
    dropTunnel();
    // Release removes the tunnel server and DNS host routes and the game route. It leaves the
    // default route removed and keeps the service host route.
    routes.disconnectRelease();
    // Only the service's host stays reachable beyond the LAN.
    EXPECT_FALSE(hasDefaultRoute());
    EXPECT_EQ(routesTo(kServiceHost).size(), 1u);
    EXPECT_TRUE(routesTo(kTunnelServer).empty());
    EXPECT_TRUE(routesTo("192.168.77.53").empty());
    EXPECT_FALSE(routes.dnsrouteadded || routes.serverrouteadded || routes.gamerouteadded);
    EXPECT_TRUE(routes.defrouteremoved);

    // Again with the block on: no second removal, the host routes come back.
    table.clear();
    routes.connectPreparation(QStringLiteral("2"), QString::fromLatin1(kTunnelServer));
    // defrouteremoved is still set, so no delete is submitted. Only the tunnel server and DNS host
    // routes are added again.
    EXPECT_TRUE(table.deleted.empty());
    EXPECT_EQ(routesTo(kTunnelServer).size(), 1u);
    EXPECT_EQ(routesTo("192.168.77.54").size(), 1u);

    // With the block off the default route returns before the dial.
    routes.connectPreparation(QStringLiteral("1"), QString::fromLatin1(kTunnelServer));
    // Exactly as it was read: gateway, interface, type, metric, protocol.
    EXPECT_EQ(routesTo("0.0.0.0"), original);
    // Putting the default route back also removes the tunnel server and DNS host routes.
    EXPECT_TRUE(routesTo(kTunnelServer).empty());
    EXPECT_TRUE(routesTo("192.168.77.53").empty());
    EXPECT_FALSE(routes.defrouteremoved || routes.dnsrouteadded || routes.serverrouteadded);
}

TEST_F(Routes, CloseCleanupLeavesTheMachineAsItWas) {
    const QStringList original = paths();
    setLanNameServer(QStringLiteral("192.168.77.53"));
    dns.startupRead();
    dns.setVpndns(QStringLiteral("9.9.9.9,149.112.112.112"));
    routes.connectPreparation(QStringLiteral("2"), QString::fromLatin1(kTunnelServer));
    connectTunnel();
    answer(QStringLiteral(R"({"id":"1","inistr":"[routeinfo]\\r\\nr=10.0.0.0|255.0.0.0"})"));
    ASSERT_TRUE(routes.gameRouteInstallation());
    dns.applyAfterConnect();
    ASSERT_EQ(state.dnsstate, QStringLiteral("2"));
    dropTunnel();

    // This runs with the tunnel already down. Routes, LAN DNS and the state all return to what
    // they were before connect.
    routes.closeCleanup();
    EXPECT_EQ(paths(), original);
    EXPECT_EQ(nameServer(QStringLiteral("sim-lan")), QStringLiteral("192.168.77.53"));
    EXPECT_EQ(state.dnsstate, QStringLiteral("1"));
    EXPECT_FALSE(routes.defrouteremoved);
}

TEST_F(Routes, DnsHostRoutesFollowTheLocalDnsText) {
    const struct {
        const char* servers;
        QStringList hosts;
    } cases[] = {
        {"192.168.77.53", {"192.168.77.53"}},
        // A DHCP text separates its servers by blanks.
        {"192.168.77.53 192.168.77.54", {"192.168.77.53", "192.168.77.54"}},
        {"192.168.77.53, 192.168.77.54,192.168.77.55", {"192.168.77.53", "192.168.77.54"}},
    };
    // The LAN text is split at blanks or commas with spaces trimmed, and only the first two
    // servers get host routes, as the three-server case shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.servers);
        setLanNameServer(QString::fromLatin1(c.servers));
        dns.startupRead();
        table.clear();
        routes.connectPreparation(QStringLiteral("2"), QString::fromLatin1(kTunnelServer));
        QStringList added;
        for (const auto& r : table.added)
            if (r.dest != ip(kTunnelServer) && r.dest != ip(kServiceHost))
                added << vc::numtoip(r.dest);
        EXPECT_EQ(added, c.hosts);
        // Slot 1 of the DNS list holds the second server, or is empty when there is only one.
        EXPECT_EQ(routes.routerlistdns()[1].destionation, c.hosts.value(1));
        // Mode "1" puts the default route back and removes the DNS host routes, so the next case
        // starts clean.
        routes.connectPreparation(QStringLiteral("1"), QString::fromLatin1(kTunnelServer));
    }
}

TEST_F(Routes, UnreadableRoutingTableChangesNothingButTheMarks) {
    machine->setTablesReadable(false);
    // With the table unreadable nothing is submitted, yet three of the four flags are set anyway.
    // Only the service route flag stays clear.
    routes.connectPreparation(QStringLiteral("2"), QString::fromLatin1(kTunnelServer));
    EXPECT_FALSE(routes.svcrouteadded); // it failed: tried again next time
    EXPECT_TRUE(routes.defrouteremoved && routes.dnsrouteadded && routes.serverrouteadded);
    EXPECT_TRUE(routes.routergwdef().isEmpty());
    EXPECT_TRUE(table.added.empty());
    EXPECT_TRUE(table.deleted.empty());

    machine->setTablesReadable(true);
    routes.connectPreparation(QStringLiteral("2"), QString::fromLatin1(kTunnelServer));
    EXPECT_TRUE(routes.svcrouteadded);
    EXPECT_EQ(routesTo(kServiceHost).size(), 1u);
    EXPECT_TRUE(hasDefaultRoute()); // the removal was already counted as done
}

TEST_F(Routes, WithoutADefaultRouteTheFirstRowGivesTheGateway) {
    const vc::RouteRow def = routesTo("0.0.0.0").at(0);
    ASSERT_TRUE(machine->deleteRoute(def));
    // Mode "2" reads the gateway from the first row of the table when no default route exists.
    routes.connectPreparation(QStringLiteral("2"), QString::fromLatin1(kTunnelServer));
    // The first row is now the loopback route; no neighbour answers for its next hop.
    EXPECT_EQ(routes.routergwdef(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(routes.ifindexdef(), vc::kNoGatewayIndex);
    EXPECT_TRUE(routesTo(kServiceHost).empty()); // refused: no interface 65540
}

TEST_F(Routes, WithoutAnArpEntryTheAddedRowsCarryIndex65540) {
    setLanNameServer(QStringLiteral("192.168.77.53"));
    dns.startupRead();
    vc::RouteRow def = routesTo("0.0.0.0").at(0);
    ASSERT_TRUE(machine->deleteRoute(def));
    def.nextHop = ip("192.168.77.254");
    ASSERT_TRUE(machine->addRoute(def));

    // No neighbour answers for .254, so every row submitted in mode "2" carries kNoGatewayIndex.
    routes.connectPreparation(QStringLiteral("2"), QString::fromLatin1(kTunnelServer));
    EXPECT_EQ(routes.routergwdef(), QStringLiteral("192.168.77.254"));
    EXPECT_EQ(routes.ifindexdef(), vc::kNoGatewayIndex);
    routes.connectPreparation(QStringLiteral("1"), QString::fromLatin1(kTunnelServer));
    QStringList submitted;
    for (const auto& r : table.added) {
        // The row with destination 0 is the default route being put back in mode "1", which keeps
        // its own interface.
        if (r.dest == 0)
            continue;
        EXPECT_EQ(r.ifIndex, vc::kNoGatewayIndex) << vc::numtoip(r.dest).toStdString();
        submitted << vc::numtoip(r.dest);
    }
    // Rows are submitted in this order: service host, DNS server, tunnel server.
    EXPECT_EQ(submitted, (QStringList{kServiceHost, "192.168.77.53", kTunnelServer}));
    // The default route goes back as it was read, on its own interface.
    EXPECT_EQ(routesTo("0.0.0.0"), std::vector<vc::RouteRow>{def});
}

TEST_F(Routes, GameRoutesWithoutTheTunnelAddressUseIndex65540000) {
    answer(QStringLiteral(R"({"id":"1","inistr":"[routeinfo]\\r\\nr=10.0.0.0|255.0.0.0"})"));
    // No adapter holds this address, so the game route gets kNoTunnelIndex in place of a real
    // interface.
    client = QStringLiteral("10.77.0.9"); // no such address on the machine
    EXPECT_TRUE(routes.gameRouteInstallation());
    ASSERT_EQ(table.added.size(), 1u);
    // Installation still reports success, and exactly one row was submitted.
    EXPECT_EQ(table.added[0].ifIndex, vc::kNoTunnelIndex);
}

TEST_F(Routes, AFailedRouteListRequestLeavesNothingReady) {
    // These marks are set first so the test can see that the failed request clears them.
    routes.routeinfo().setRouteinfoready(true);
    routes.routeinfo().update([](vc::RouteInfoTexts& t) { t.nogame = QStringLiteral("2"); });
    // Nothing listens on this loopback port: the request fails at once.
    session.setValue(&vc::SessionFields::sys2domainname, QStringLiteral("127.0.0.1:9"));
    // execute starts the worker, and wait blocks until it has finished, so the checks below see
    // its result.
    ASSERT_TRUE(routes.getgrthread().execute());
    routes.getgrthread().wait();
    EXPECT_FALSE(routes.routeinfo().routeinfoready());
    EXPECT_EQ(routes.routeinfo().nogame(), QStringLiteral("1"));
    EXPECT_FALSE(routes.routeinfo().routeinfodoc());
}

} // namespace
