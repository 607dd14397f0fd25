/*
 * Checks IpHelperRouteTable under Wine against the private network that winenv.h describes. It
 * reads the routing table, addresses, neighbours and adapters, and gatewayAdapterMac picks the
 * dummy adapter's MAC. It also shows that malformed routes are refused before any system call is
 * made.
 */
#include "client/platform/addresstext.h"
#include "client/platform/gatewaymac.h"
#include "client/platform/win/iphelperroutetable.h"
#include "tests/windows/winenv.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(IpHelperRouteTable, ReadsTheNamespacesRoutesAddressesAndAdapters) {
    const WineNet net;
    // Skips the test when the private network's variables are not set.
    VC_NEEDS_WINE_NET(net);
    vc::IpHelperRouteTable table;

    const auto routes = table.routes();
    ASSERT_TRUE(routes);
    ASSERT_FALSE(routes->empty());
    // The default route sorts first, with the gateway the namespace was given.
    EXPECT_EQ(routes->front().dest, 0u);
    EXPECT_EQ(routes->front().mask, 0u);
    EXPECT_EQ(vc::dottedText(routes->front().nextHop), net.gateway);

    const auto addresses = table.addresses();
    ASSERT_TRUE(addresses);
    // Other addresses can be listed too, so only one matching row is needed.
    EXPECT_TRUE(std::any_of(addresses->begin(), addresses->end(), [&](const vc::AddressRow& a) {
        return vc::dottedText(a.addr) == net.address &&
               vc::dottedText(a.mask) == QLatin1String("255.255.255.0");
    }));
    const auto neighbours = table.neighbours();
    ASSERT_TRUE(neighbours);
    EXPECT_TRUE(std::any_of(neighbours->begin(), neighbours->end(), [&](const vc::NeighbourRow& n) {
        return vc::dottedText(n.addr) == net.gateway &&
               vc::macText(n.physAddr) == QLatin1String("02-00-00-00-00-02");
    }));

    const auto adapters = table.adapters();
    // The dummy adapter is the one whose first address is the network's address.
    const auto dummy =
        std::find_if(adapters.begin(), adapters.end(), [&](const vc::AdapterInfo& a) {
            return !a.addresses.isEmpty() && a.addresses.front().address == net.address;
        });
    ASSERT_NE(dummy, adapters.end());
    EXPECT_EQ(dummy->addresses.front().mask, QLatin1String("255.255.255.0"));
    EXPECT_EQ(dummy->gateway, net.gateway);
    EXPECT_EQ(vc::macText(dummy->mac), net.mac);
    EXPECT_FALSE(dummy->name.isEmpty());
    EXPECT_NE(dummy->index, 0u);

    EXPECT_EQ(vc::gatewayAdapterMac(table), net.mac);
}

TEST(IpHelperRouteTable, RefusesRowsTheTableCannotHold) {
    // Wine reports success for any row it is asked to add or delete, so only
    // the rows refused before the call can be seen failing here.
    vc::IpHelperRouteTable table;
    // Values are given in host order and stored big-endian, the network order the table holds.
    const auto row = [](std::uint32_t dest, std::uint32_t mask, std::uint32_t ifIndex) {
        vc::RouteRow r;
        r.dest = qToBigEndian(dest);
        r.mask = qToBigEndian(mask);
        r.ifIndex = ifIndex;
        r.type = vc::routerow::kTypeIndirect;
        r.proto = vc::routerow::kProtoNetMgmt;
        return r;
    };
    const vc::RouteRow bad[] = {
        row(0x0A0B0C0Du, 0xFFFF0000u, 2), // bits outside the mask
        row(0x0A000000u, 0xFF00FF00u, 2), // a mask with holes
        row(0x0A000000u, 0xFF000000u, 0), // no interface
    };
    for (const vc::RouteRow& r : bad) {
        EXPECT_FALSE(table.addRoute(r));
        EXPECT_FALSE(table.deleteRoute(r));
    }
}

} // namespace
