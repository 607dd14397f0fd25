/*
 * Tests DnsManager on the routing fixture. startupRead records the LAN adapter's DNS and whether
 * it was static or from DHCP, applyAfterConnect writes the chosen pair to the LAN and tunnel
 * adapters once, and the route manager's disconnectRelease puts the read values back.
 * state.dnsstate follows this: it stays empty when the table could not be read at start, is "1"
 * after a read or a put-back, and "2" after a write. The last test uses a registry that refuses to
 * create keys, to show that a failed write changes neither the state nor the journal.
 */
#include "client/platform/changejournal.h"
#include "routing_fixture.h"
#include "tests/support/memregistry.h"

#include <QTemporaryDir>

namespace {

class Dns : public vctest::RoutingFixture {
protected:
    // Connect with the chosen pair, then disconnect, as the connect steps run them.
    void connectAndDisconnect() {
        // The tunnel is dropped before disconnectRelease, so the tunnel adapter is already gone
        // when values are put back.
        routes.connectPreparation(QStringLiteral("1"), QString::fromLatin1(kTunnelServer));
        connectTunnel();
        routes.gameRouteInstallation();
        dns.applyAfterConnect();
        dropTunnel();
        routes.disconnectRelease();
    }
    const QString lan = QStringLiteral("sim-lan");
    const QString ppp = QStringLiteral("sim-ppp20");
    const QString chosen = QStringLiteral("9.9.9.9,149.112.112.112");
};

TEST_F(Dns, StartupReadTellsStaticFromDhcpAndDisconnectPutsItBack) {
    const struct {
        const char* name;
        QString nameServer;
        QString dnsipdef;
        // "2" for a static setting and "3" for one taken from DHCP.
        QString dnstypedef;
    } cases[] = {
        {"static", QStringLiteral("192.168.77.53,192.168.77.54"),
         QStringLiteral("192.168.77.53,192.168.77.54"), QStringLiteral("2")},
        // The machine's DhcpNameServer holds the LAN gateway.
        {"dhcp", QString(), QStringLiteral("192.168.77.1"), QStringLiteral("3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLanNameServer(c.nameServer);
        dns.startupRead();
        // A successful startup read always leaves the state at "1", whatever kind of setting it
        // found.
        EXPECT_EQ(state.dnsstate, QStringLiteral("1"));
        EXPECT_EQ(dns.gwipdef(), QStringLiteral("192.168.77.1"));
        EXPECT_EQ(dns.ifnamedef(), lan);
        EXPECT_EQ(dns.dnsipdef(), c.dnsipdef);
        EXPECT_EQ(dns.dnstypedef(), c.dnstypedef);

        dns.setVpndns(chosen);
        routes.connectPreparation(QStringLiteral("1"), QString::fromLatin1(kTunnelServer));
        connectTunnel();
        dns.applyAfterConnect();
        EXPECT_EQ(state.dnsstate, QStringLiteral("2"));
        EXPECT_EQ(nameServer(lan), chosen);
        EXPECT_EQ(nameServer(ppp), chosen);
        // A second "connected" report writes nothing again.
        setLanNameServer(QStringLiteral("left alone"));
        dns.applyAfterConnect();
        EXPECT_EQ(nameServer(lan), QStringLiteral("left alone"));

        dropTunnel();
        routes.disconnectRelease();
        EXPECT_EQ(state.dnsstate, QStringLiteral("1"));
        // The LAN value comes back exactly as it was read, including the empty text the DHCP case
        // started with.
        EXPECT_EQ(nameServer(lan), c.nameServer);
        // The tunnel adapter's value goes as well: it had none.
        EXPECT_EQ(nameServer(ppp), QStringLiteral("<missing>"));
    }
}

TEST_F(Dns, NoChosenPairWritesNothing) {
    setLanNameServer(QStringLiteral("192.168.77.53"));
    dns.startupRead();
    // The value changed after startupRead stays as it is. With no pair chosen, the disconnect
    // writes nothing back either.
    setLanNameServer(QStringLiteral("changed by the user"));
    connectAndDisconnect();
    EXPECT_EQ(state.dnsstate, QStringLiteral("1"));
    EXPECT_EQ(nameServer(lan), QStringLiteral("changed by the user"));
    EXPECT_EQ(nameServer(ppp), QStringLiteral("<missing>"));
}

TEST_F(Dns, RestoreMarkerAndEmptyArgument) {
    setLanNameServer(QStringLiteral("192.168.77.53"));
    dns.startupRead();
    // An empty argument writes nothing and leaves the state at "1". "aa" writes an empty
    // NameServer and moves the state to "2".
    dns.setlocaldns(QString());
    EXPECT_EQ(nameServer(lan), QStringLiteral("192.168.77.53"));
    EXPECT_EQ(state.dnsstate, QStringLiteral("1"));
    dns.setlocaldns(QStringLiteral("aa"));
    EXPECT_EQ(nameServer(lan), QString());
    EXPECT_EQ(state.dnsstate, QStringLiteral("2"));

    // The restore chosen in the settings leaves the state at "2".
    dns.restorelocaldns();
    EXPECT_EQ(nameServer(lan), QStringLiteral("192.168.77.53"));
    EXPECT_EQ(state.dnsstate, QStringLiteral("2"));
}

TEST_F(Dns, UnreadableTableAtStartNeverAppliesTheChosenPair) {
    // While the table cannot be read, the startup read fails and the state stays empty. With that
    // state the later connect writes nothing, even though a pair was chosen.
    machine->setTablesReadable(false);
    dns.startupRead();
    machine->setTablesReadable(true);
    EXPECT_EQ(state.dnsstate, QString());
    dns.setVpndns(chosen);
    connectAndDisconnect();
    EXPECT_EQ(nameServer(lan), QString()); // as the machine started
    EXPECT_EQ(nameServer(ppp), QStringLiteral("<missing>"));
    EXPECT_EQ(state.dnsstate, QString());
}

TEST_F(Dns, TunnelAdapterIsTheFirstWhoseAddressContainsTheClientAddress) {
    dns.startupRead();
    ASSERT_TRUE(machine->addTunnelAdapter(30, QStringLiteral("10.0.0.55"), QStringLiteral("a55")));
    ASSERT_TRUE(machine->addTunnelAdapter(31, QStringLiteral("10.0.0.5"), QStringLiteral("a5")));
    client = QStringLiteral("10.0.0.5");
    dns.setvpndns(QStringLiteral("1.1.1.1"));
    EXPECT_EQ(nameServer(QStringLiteral("a55")), QStringLiteral("1.1.1.1"));
    EXPECT_EQ(nameServer(QStringLiteral("a5")), QStringLiteral("<missing>"));

    // No client address finds no adapter; the state still says the DNS was set.
    state.dnsstate = QStringLiteral("1");
    client.clear();
    dns.setvpndns(QStringLiteral("aa"));
    EXPECT_EQ(nameServer(QStringLiteral("a55")), QStringLiteral("1.1.1.1"));
    EXPECT_EQ(state.dnsstate, QStringLiteral("2"));
}

TEST_F(Dns, WithoutALocalAdapterOnlyTheTunnelAdapterIsWritten) {
    // A default route through a gateway no adapter reports.
    vc::RouteRow def = routesTo("0.0.0.0").at(0);
    ASSERT_TRUE(machine->deleteRoute(def));
    def.nextHop = vctest::ip("192.168.77.254");
    ASSERT_TRUE(machine->addRoute(def));
    dns.startupRead();
    EXPECT_EQ(state.dnsstate, QStringLiteral("1"));
    // No adapter has that gateway, so the startup read finds no LAN adapter name or type, yet it
    // still counts as done.
    EXPECT_TRUE(dns.ifnamedef().isEmpty());
    EXPECT_TRUE(dns.dnstypedef().isEmpty());

    dns.setVpndns(chosen);
    connectTunnel();
    dns.applyAfterConnect();
    // The LAN value stays empty as the machine started, and only the tunnel adapter gets the pair.
    EXPECT_EQ(nameServer(lan), QString());
    EXPECT_EQ(nameServer(ppp), chosen);
    routes.disconnectRelease();
    EXPECT_EQ(state.dnsstate, QStringLiteral("1"));
}

// Built without the fixture so that the registry is a MemRegistry, whose refuseCreate and created
// members drive this test.
TEST(DnsRegistry, ARefusedWriteLeavesTheStateAsItWas) {
    auto machine = std::make_shared<vc::SimMachine>();
    vc::SimRouteTable table(machine);
    vctest::MemRegistry registry;
    vc::AppState state;
    vc::DnsManager dns(registry, table, state, [] { return QStringLiteral("10.77.0.2"); });
    dns.startupRead();
    ASSERT_EQ(dns.ifnamedef(), QStringLiteral("sim-lan")); // empty values: type "3"
    QTemporaryDir store;
    // An empty scope is enough here: the test only counts live records.
    vc::ChangeJournal journal(store.path(), {});
    dns.attachJournal(&journal);
    registry.refuseCreate = true;
    dns.setlocaldns(QStringLiteral("1.1.1.1"));
    EXPECT_EQ(state.dnsstate, QStringLiteral("1"));
    EXPECT_EQ(journal.live(), 0u); // nothing was changed, nothing to undo
    registry.refuseCreate = false;
    dns.setlocaldns(QStringLiteral("1.1.1.1"));
    EXPECT_EQ(state.dnsstate, QStringLiteral("2"));
    EXPECT_EQ(journal.live(), 1u);
    // Only one key was created, sim-lan's interface key, on the second attempt.
    EXPECT_EQ(registry.created, QStringList{vc::DnsManager::interfaceKey("sim-lan")});
}

} // namespace
