#pragma once

#include "client/platform/routetable.h"

#include <cstdint>
#include <memory>
#include <mutex>

struct nl_sock;

namespace vc {

// The RouteTable seam on Linux rtnetlink (libnl-route-3), IPv4 and the main
// table only. A route row maps onto a Linux route like this:
//
//   dest, mask      destination and prefix length (a mask that is not a run of
//                   leading ones is refused)
//   policy          TOS (low 8 bits)
//   nextHop         gateway; 0 = none. A gateway that is one of this machine's
//                   own addresses makes the kernel treat the route as on-link,
//                   which is what a "direct" row through a local address means.
//                   Rows read from routes without a gateway show the route's
//                   preferred source, else the interface's first address.
//   ifIndex         output interface (Linux ifindex); 0 = let the kernel choose
//   type            read: 4 with a gateway, 3 without; on add the gateway alone
//                   decides, on delete type 4 also matches the gateway
//   proto           read: 2 for kernel routes, 4 for redirects, 3 for the rest;
//                   every added route carries kClientProtocol instead
//   origin          the route's own protocol number; restoreRoute puts it back
//   metric[0]       priority (Linux "metric"); -1 = unset on add
//   age, nextHopAS, metric[1..4]   no Linux counterpart: read as 0 / -1
//
// Adds use NLM_F_CREATE without NLM_F_EXCL, so, as on the system the client was
// written for, a second route to a destination through another gateway is
// accepted while an identical one is refused. Deletes match destination, TOS,
// priority and interface, any protocol and scope.
// The socket is opened in the constructor, in the network namespace the
// process is in then; without it every table is unreadable.
class NetlinkRouteTable : public RouteTable {
public:
    // Private route protocol number (free range below RTPROT_BABEL): the
    // client's routes are `ip route show proto 0x76`.
    static constexpr std::uint8_t kClientProtocol = 0x76;

    NetlinkRouteTable();
    ~NetlinkRouteTable() override;
    NetlinkRouteTable(const NetlinkRouteTable&) = delete;
    NetlinkRouteTable& operator=(const NetlinkRouteTable&) = delete;

    bool isOpen() const { return m_sock != nullptr; }

    std::optional<std::vector<RouteRow>> routes() const override;
    std::optional<std::vector<AddressRow>> addresses() const override;
    std::optional<std::vector<NeighbourRow>> neighbours() const override;
    std::vector<AdapterInfo> adapters() const override;
    bool addRoute(const RouteRow& row) override;
    bool deleteRoute(const RouteRow& row) override;
    bool restoreRoute(const RouteRow& row) override;
    // The routes that carry kClientProtocol, sorted like routes().
    std::optional<std::vector<RouteRow>> clientRoutes() const override;
    QString identity() const override { return tableIdentity(); }

    // Names the table this process sees: it changes with every boot and with
    // the network namespace, the two things that make it another table.
    static QString tableIdentity();

private:
    struct SockDeleter {
        void operator()(nl_sock* sock) const;
    };
    std::optional<std::vector<RouteRow>> readRoutes(bool clientOnly) const;
    bool submit(const RouteRow& row, int mode);

    std::unique_ptr<nl_sock, SockDeleter> m_sock;
    mutable std::mutex m_mutex; // one request at a time on the socket
};

} // namespace vc
