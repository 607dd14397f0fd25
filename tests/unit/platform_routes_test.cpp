/*
 * Tests the simulated route table built over a shared SimMachine. The fixture creates one machine
 * and a SimRouteTable view of it, so changes made through the machine, such as tunnel adapters or
 * unreadable tables, show up in the table's routes, adapters, neighbours and addresses. The
 * helpers turn dotted quads into network-order integers with SimMachine::toNet, build route rows,
 * and render a table as "dest/mask" strings so a whole ordering can be checked in one comparison.
 */
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simroutetable.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using vc::SimMachine;

// ip dereferences toNet's optional without checking it, so it must only be given well-formed
// dotted quads.
std::uint32_t ip(const char* dotted) {
    return *SimMachine::toNet(QString::fromLatin1(dotted));
}

// row fixes type, proto and the first metric, so test routes differ only in destination, mask,
// next hop and interface.
vc::RouteRow row(const char* dest, const char* mask, const char* hop, std::uint32_t ifIndex) {
    vc::RouteRow r;
    r.dest = ip(dest);
    r.mask = ip(mask);
    r.nextHop = ip(hop);
    r.ifIndex = ifIndex;
    r.type = 3;
    r.proto = 3;
    r.metric[0] = 1;
    return r;
}

// dests dereferences routes() without checking it, so the table must be readable when it is
// called.
QStringList dests(const vc::RouteTable& t) {
    QStringList out;
    const auto rows = t.routes();
    for (const auto& r : *rows)
        out << SimMachine::toDotted(r.dest) + QLatin1Char('/') + SimMachine::toDotted(r.mask);
    return out;
}

// machine is declared before table, so it already exists when table is constructed from it.
class SimRoutes : public ::testing::Test {
protected:
    std::shared_ptr<SimMachine> machine = std::make_shared<SimMachine>();
    vc::SimRouteTable table{machine};
};

TEST_F(SimRoutes, StartsAsAMachineOnOneLan) {
    const auto routes = table.routes();
    ASSERT_TRUE(routes);
    ASSERT_FALSE(routes->empty());
    // The default route comes first: the client takes the local gateway from it.
    EXPECT_EQ(routes->front().dest, 0u);
    EXPECT_EQ(routes->front().nextHop, ip("192.168.77.1"));
    EXPECT_EQ(routes->front().ifIndex, 11u);
    const auto adapters = table.adapters();
    ASSERT_FALSE(adapters.empty());
    EXPECT_EQ(adapters[0].name, QStringLiteral("sim-lan"));
    EXPECT_EQ(adapters[0].index, 11u);
    EXPECT_EQ(adapters[0].gateway, QStringLiteral("192.168.77.1"));
    EXPECT_EQ(adapters[0].mac.size(), 6);
    EXPECT_EQ(
        adapters[0].addresses.value(0),
        (vc::AdapterAddress{QStringLiteral("192.168.77.100"), QStringLiteral("255.255.255.0")}));
    const auto arp = table.neighbours();
    ASSERT_TRUE(arp && !arp->empty());
    EXPECT_EQ(arp->front().addr, ip("192.168.77.1"));
    EXPECT_EQ(arp->front().ifIndex, 11u);
    const auto addrs = table.addresses();
    ASSERT_TRUE(addrs);
    // count is used as a truth value here, so at least one address row must match.
    EXPECT_TRUE(std::count(addrs->begin(), addrs->end(),
                           vc::AddressRow{ip("192.168.77.100"), 11, ip("255.255.255.0")}));
}

TEST_F(SimRoutes, KeepsRowsSortedByDestinationAsNumbers) {
    // 10.x sorts before 9.x in memory order but after it as a number.
    ASSERT_TRUE(table.addRoute(row("10.0.0.0", "255.0.0.0", "192.168.77.1", 11)));
    ASSERT_TRUE(table.addRoute(row("9.9.9.9", "255.255.255.255", "192.168.77.1", 11)));
    ASSERT_TRUE(table.addRoute(row("200.1.0.0", "255.255.0.0", "192.168.77.1", 11)));
    EXPECT_EQ(dests(table), (QStringList{"0.0.0.0/0.0.0.0", "9.9.9.9/255.255.255.255",
                                         "10.0.0.0/255.0.0.0", "127.0.0.0/255.0.0.0",
                                         "192.168.77.0/255.255.255.0", "200.1.0.0/255.255.0.0"}));
}

TEST_F(SimRoutes, AddAndDeleteAreRefusedLikeTheSystemRefusesThem) {
    const auto r = row("10.1.0.0", "255.255.0.0", "192.168.77.1", 11);
    EXPECT_TRUE(table.addRoute(r));
    EXPECT_FALSE(table.addRoute(r)) << "duplicate";
    EXPECT_FALSE(table.addRoute(row("10.2.0.0", "255.255.0.0", "192.168.77.1", 65540000)))
        << "unknown interface";
    EXPECT_FALSE(table.addRoute(row("10.3.0.1", "255.255.0.0", "192.168.77.1", 11)))
        << "host bits outside the mask";
    EXPECT_TRUE(table.deleteRoute(r));
    EXPECT_FALSE(table.deleteRoute(r)) << "already gone";
    // The default route goes and comes back as the local-network block does it.
    const auto def = table.routes()->front();
    // With the default route gone, a different destination comes first; adding the same row back
    // puts it first again, compared as a whole row.
    EXPECT_TRUE(table.deleteRoute(def));
    EXPECT_NE(table.routes()->front().dest, 0u);
    EXPECT_TRUE(table.addRoute(def));
    EXPECT_EQ(table.routes()->front(), def);
}

TEST_F(SimRoutes, TunnelAdapterBringsItsAddressAndTakesItsRoutesAway) {
    // A second tunnel with index 30 is refused even with a different address and name.
    ASSERT_TRUE(machine->addTunnelAdapter(30, QStringLiteral("10.77.0.2"),
                                          QStringLiteral("sim-ppp30"), true));
    EXPECT_FALSE(
        machine->addTunnelAdapter(30, QStringLiteral("10.77.0.3"), QStringLiteral("other")));
    const auto adapters = table.adapters();
    const auto tunnel = std::find_if(adapters.begin(), adapters.end(),
                                     [](const vc::AdapterInfo& a) { return a.index == 30; });
    ASSERT_NE(tunnel, adapters.end());
    EXPECT_EQ(tunnel->addresses.value(0).address, QStringLiteral("10.77.0.2"));
    const auto addrs = *table.addresses();
    EXPECT_TRUE(std::any_of(addrs.begin(), addrs.end(), [](const vc::AddressRow& a) {
        return a.addr == ip("10.77.0.2") && a.ifIndex == 30;
    }));
    // Taking the default route: the tunnel's default sorts first.
    EXPECT_EQ(table.routes()->front().ifIndex, 30u);
    // A game route through the tunnel.
    ASSERT_TRUE(table.addRoute(row("10.0.0.0", "255.0.0.0", "10.77.0.2", 30)));
    ASSERT_TRUE(machine->removeTunnelAdapter(30));
    EXPECT_FALSE(machine->removeTunnelAdapter(11)) << "the LAN is not a tunnel";
    const auto rows = table.routes();
    for (const auto& r : *rows)
        EXPECT_NE(r.ifIndex, 30u);
    EXPECT_EQ(table.routes()->front().ifIndex, 11u);
    // adapters was read while the tunnel existed, so after removal there is exactly one adapter
    // fewer.
    EXPECT_EQ(table.adapters().size(), adapters.size() - 1);
}

TEST_F(SimRoutes, UnreadableTablesAreNullopt) {
    // While the machine is unreadable, every optional table read returns nullopt; turning it back
    // on restores the reads.
    machine->setTablesReadable(false);
    EXPECT_FALSE(table.routes());
    EXPECT_FALSE(table.addresses());
    EXPECT_FALSE(table.neighbours());
    machine->setTablesReadable(true);
    EXPECT_TRUE(table.routes());
}

TEST(SimMachineAddress, ParsesOnlyPlainDottedQuads) {
    // Network byte order: C0 A8 01 01 in memory.
    const std::uint32_t net = qToBigEndian(0xC0A80101u);
    EXPECT_EQ(SimMachine::toNet(QStringLiteral("192.168.1.1")), net);
    EXPECT_EQ(SimMachine::toDotted(net), QStringLiteral("192.168.1.1"));
    // The rejected inputs cover empty text, too few or too many parts, a part above 255, a sign, a
    // letter, a leading space, an empty part, and a four-digit part whose value would still be in
    // range.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1.2.3.-4", "1.2.3.x",
                            " 1.2.3.4", "1..3.4", "1.2.3.0004"})
        EXPECT_FALSE(SimMachine::toNet(QString::fromLatin1(bad))) << bad;
}

} // namespace
