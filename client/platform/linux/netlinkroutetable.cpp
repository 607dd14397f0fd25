/*
 * Implements the route table over rtnetlink through dynamically loaded libnl functions reached via
 * nl(). The constructor opens one NETLINK_ROUTE socket, and each public call takes m_mutex before
 * using it. Routes are read by a raw dump, while addresses, neighbours and links come from libnl
 * caches, and each is converted to the client's row types. Writes build an rtnl_route from a
 * RouteRow in Add, Restore or Delete mode and submit it. readRoutes is shared by routes,
 * clientRoutes and adapters and expects the lock to be held already.
 */
#include "client/platform/linux/netlinkroutetable.h"

#include "client/platform/addresstext.h"
#include "client/platform/linux/libnlapi.h"
#include "client/platform/routeorder.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netlink/errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

namespace vc {

namespace {

using namespace routerow;

// Only reached once the table's socket is open, which needs the library loaded.
const LibnlApi& nl() {
    // Dereferenced without a check: the constructor leaves m_sock null when libnlApi() is null,
    // and every public call checks m_sock first.
    return *libnlApi();
}

// Each deleter releases its libnl object once, when the owning unique_ptr is destroyed, so every
// early return frees it.
struct CacheDeleter {
    void operator()(nl_cache* c) const { nl().nl_cache_free(c); }
};
struct RouteDeleter {
    void operator()(rtnl_route* r) const { nl().rtnl_route_put(r); }
};
struct AddrDeleter {
    void operator()(nl_addr* a) const { nl().nl_addr_put(a); }
};
struct CallbackDeleter {
    void operator()(nl_cb* cb) const { nl().nl_cb_put(cb); }
};
struct NexthopDeleter {
    void operator()(rtnl_nexthop* n) const { nl().rtnl_route_nh_free(n); }
};
using CachePtr = std::unique_ptr<nl_cache, CacheDeleter>;
using RoutePtr = std::unique_ptr<rtnl_route, RouteDeleter>;
using AddrPtr = std::unique_ptr<nl_addr, AddrDeleter>;
using NexthopPtr = std::unique_ptr<rtnl_nexthop, NexthopDeleter>;
using CallbackPtr = std::unique_ptr<nl_cb, CallbackDeleter>;

// The four bytes of an IPv4 nl_addr as stored (network order); 0 when absent.
std::uint32_t ipv4(nl_addr* a) {
    // Anything other than a 4-byte AF_INET address, including null, reads as 0, which the rows
    // also use for "none".
    std::uint32_t v = 0;
    if (a && nl().nl_addr_get_family(a) == AF_INET && nl().nl_addr_get_len(a) == sizeof v)
        std::memcpy(&v, nl().nl_addr_get_binary_addr(a), sizeof v);
    return v;
}

std::uint32_t prefixToMask(unsigned len) {
    // Length 0 is handled on its own because shifting a 32-bit value by 32 is undefined. For 24,
    // ~(0xffffffff >> 24) is 0xffffff00, and htonl stores it as 255.255.255.0. Lengths above 32
    // give all ones.
    return len == 0 ? 0 : htonl(len >= 32 ? 0xffffffffu : ~(0xffffffffu >> len));
}

// -1 when the mask is not a run of leading ones.
int maskToPrefix(std::uint32_t mask) {
    const std::uint32_t inverse = ~ntohl(mask);
    if ((inverse & (inverse + 1)) != 0)
        return -1;
    return 32 - __builtin_popcount(inverse);
}

// A negative libnl result gives null, which callers report as an unreadable table.
CachePtr allocCache(int (*alloc)(nl_sock*, nl_cache**), nl_sock* sock) {
    nl_cache* raw = nullptr;
    if (alloc(sock, &raw) < 0)
        return nullptr;
    return CachePtr(raw);
}

// Hands every IPv4 route of a dump to `visit`, one message at a time. Not the
// route cache: it keys routes by destination, TOS, table and priority, so of two
// routes that differ only in their next hop it would keep one.
template <class Visit> int dumpRoutes(nl_sock* sock, Visit& visit) {
    // Carries the visitor and a failure flag through the callback's void* argument.
    struct Context {
        Visit& visit;
        bool failed = false;
    } context{visit};
    const CallbackPtr cb(nl().nl_cb_alloc(NL_CB_DEFAULT));
    if (!cb)
        return -NLE_NOMEM;
    const auto onRoute = [](nl_msg* msg, void* arg) -> int {
        auto* c = static_cast<Context*>(arg);
        if (c->failed)
            return NL_SKIP; // read on to the end, so the socket stays in step
        rtnl_route* raw = nullptr;
        // A message libnl cannot parse as a route is skipped, not treated as an error.
        if (nl().rtnl_route_parse(nl().nlmsg_hdr(msg), &raw) < 0 || !raw)
            return NL_SKIP;
        const RoutePtr route(raw);
        // An exception from the visitor, such as a failed push_back, must not unwind through
        // libnl's C callback. It is recorded here and reported as -NLE_NOMEM once the dump has
        // been read.
        try {
            c->visit(route.get());
        } catch (...) {
            c->failed = true;
        }
        return NL_OK;
    };
    nl().nl_cb_set(cb.get(), NL_CB_VALID, NL_CB_CUSTOM, onRoute, &context);
    // The family only narrows what the kernel dumps; the visitor filters again.
    rtmsg request{};
    request.rtm_family = AF_INET;
    if (const int err =
            nl().nl_send_simple(sock, RTM_GETROUTE, NLM_F_DUMP, &request, sizeof request);
        err < 0)
        return err;
    const int err = nl().nl_recvmsgs(sock, cb.get());
    // A receive error takes precedence; otherwise a visitor failure is reported as -NLE_NOMEM.
    return err < 0 ? err : context.failed ? -NLE_NOMEM : 0;
}

CachePtr linkCache(nl_sock* sock) {
    nl_cache* raw = nullptr;
    if (nl().rtnl_link_alloc_cache(sock, AF_UNSPEC, &raw) < 0)
        return nullptr;
    return CachePtr(raw);
}

template <class T, class F> void forEach(nl_cache* cache, F&& f) {
    for (nl_object* o = nl().nl_cache_get_first(cache); o; o = nl().nl_cache_get_next(o))
        f(reinterpret_cast<T*>(o));
}

// Every IPv4 address by interface, in the kernel's order (primary first).
std::map<int, std::vector<rtnl_addr*>> addressesByLink(nl_cache* addrs) {
    // The pointers belong to the address cache, so the cache must outlive the map, as it does in
    // readRoutes and adapters.
    std::map<int, std::vector<rtnl_addr*>> by;
    forEach<rtnl_addr>(addrs, [&](rtnl_addr* a) {
        if (nl().rtnl_addr_get_family(a) == AF_INET)
            by[nl().rtnl_addr_get_ifindex(a)].push_back(a);
    });
    return by;
}

// Kernel routes become kProtoLocal and redirects kProtoIcmp. Everything else, including
// kClientProtocol, becomes kProtoNetMgmt; the raw number is kept separately in origin.
std::uint32_t readProtocol(std::uint8_t protocol) {
    switch (protocol) {
    case RTPROT_KERNEL:
        return kProtoLocal;
    case RTPROT_REDIRECT:
        return kProtoIcmp;
    default:
        return kProtoNetMgmt;
    }
}

// These values are what submit receives as its int mode.
enum Mode { Add, Restore, Delete };

// The Linux route a row stands for; null when the row cannot be one.
RoutePtr buildRoute(const RouteRow& row, Mode mode) {
    const bool forDelete = mode == Delete;
    // A non-contiguous mask is refused before anything is allocated.
    const int prefix = maskToPrefix(row.mask);
    if (prefix < 0)
        return nullptr;
    RoutePtr route(nl().rtnl_route_alloc());
    if (!route)
        return nullptr;
    nl().rtnl_route_set_family(route.get(), AF_INET);
    nl().rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
    nl().rtnl_route_set_type(route.get(), RTN_UNICAST);
    // Only the low 8 bits of policy become the TOS.
    nl().rtnl_route_set_tos(route.get(), std::uint8_t(row.policy & 0xff));
    AddrPtr dst(nl().nl_addr_build(AF_INET, &row.dest, sizeof row.dest));
    if (!dst)
        return nullptr;
    nl().nl_addr_set_prefixlen(dst.get(), prefix);
    if (nl().rtnl_route_set_dst(route.get(), dst.get()) < 0)
        return nullptr;
    // A negative metric leaves the priority unset.
    if (row.metric[0] >= 0)
        nl().rtnl_route_set_priority(route.get(), std::uint32_t(row.metric[0]));
    if (forDelete) {
        // Any scope and any protocol (libnl would otherwise send "static").
        nl().rtnl_route_set_scope(route.get(), RT_SCOPE_NOWHERE);
        nl().rtnl_route_set_protocol(route.get(), RTPROT_UNSPEC);
    } else if (mode == Restore) {
        // What "ip route add" gives a route that names no protocol.
        nl().rtnl_route_set_protocol(route.get(),
                                     std::uint8_t(row.origin != 0 ? row.origin : RTPROT_BOOT));
    } else {
        // Marking added routes this way is what lets clientRoutes find them later.
        nl().rtnl_route_set_protocol(route.get(), NetlinkRouteTable::kClientProtocol);
    }

    // On delete, a gateway is matched only for indirect rows. A direct row read back carries a
    // local address in nextHop, and that address is no gateway of the route, so matching it would
    // miss the route.
    const bool withGateway = row.nextHop != 0 && (!forDelete || row.type == kTypeIndirect);
    // With neither an interface nor a gateway, no next hop is attached and the kernel picks the
    // route's output itself.
    if (row.ifIndex != 0 || withGateway) {
        NexthopPtr nh(nl().rtnl_route_nh_alloc());
        if (!nh)
            return nullptr;
        if (row.ifIndex != 0)
            nl().rtnl_route_nh_set_ifindex(nh.get(), int(row.ifIndex));
        if (withGateway) {
            AddrPtr gw(nl().nl_addr_build(AF_INET, &row.nextHop, sizeof row.nextHop));
            if (!gw)
                return nullptr;
            nl().rtnl_route_nh_set_gateway(nh.get(), gw.get());
        }
        nl().rtnl_route_add_nexthop(route.get(), nh.release()); // the route owns it now
    }
    return route;
}

} // namespace

void NetlinkRouteTable::SockDeleter::operator()(nl_sock* sock) const {
    nl().nl_socket_free(sock); // closes it as well
}

// If the library or socket cannot be had, m_sock stays null, isOpen is false and every call fails.
NetlinkRouteTable::NetlinkRouteTable() {
    if (!libnlApi())
        return; // every call then fails, as with a socket that cannot open
    std::unique_ptr<nl_sock, SockDeleter> sock(nl().nl_socket_alloc());
    if (sock && nl().nl_connect(sock.get(), NETLINK_ROUTE) == 0)
        m_sock = std::move(sock);
}

NetlinkRouteTable::~NetlinkRouteTable() = default;

std::optional<std::vector<RouteRow>> NetlinkRouteTable::readRoutes(bool clientOnly) const {
    if (!m_sock)
        return std::nullopt;
    // The address cache is loaded on the first call to firstAddress and then reused for the rest
    // of the dump.
    CachePtr addrs; // read only when a route without gateway needs a next hop
    std::map<int, std::vector<rtnl_addr*>> byLink;
    const auto firstAddress = [&](int ifindex) -> std::uint32_t {
        if (!addrs) {
            addrs = allocCache(nl().rtnl_addr_alloc_cache, m_sock.get());
            if (!addrs)
                return 0;
            byLink = addressesByLink(addrs.get());
        }
        const auto it = byLink.find(ifindex);
        // Returns 0 when the cache fails or the interface has no IPv4 address; the front entry is
        // the kernel's first, the primary.
        return it == byLink.end() || it->second.empty()
                   ? 0
                   : ipv4(nl().rtnl_addr_get_local(it->second.front()));
    };

    std::vector<RouteRow> rows;
    auto visit = [&](rtnl_route* r) {
        // Only unicast IPv4 routes of the main table become rows.
        if (nl().rtnl_route_get_family(r) != AF_INET ||
            nl().rtnl_route_get_table(r) != RT_TABLE_MAIN ||
            nl().rtnl_route_get_type(r) != RTN_UNICAST)
            return;
        const std::uint8_t protocol = nl().rtnl_route_get_protocol(r);
        if (clientOnly && protocol != kClientProtocol)
            return;
        nl_addr* dst = nl().rtnl_route_get_dst(r);
        RouteRow base;
        base.dest = ipv4(dst);
        // A route with no destination reads as dest 0 and mask 0, the default route.
        base.mask = prefixToMask(dst ? nl().nl_addr_get_prefixlen(dst) : 0);
        base.policy = nl().rtnl_route_get_tos(r);
        base.proto = readProtocol(protocol);
        base.origin = protocol;
        base.metric[0] = std::int32_t(nl().rtnl_route_get_priority(r));
        const std::uint32_t prefSrc = ipv4(nl().rtnl_route_get_pref_src(r));
        const int hops = nl().rtnl_route_get_nnexthops(r);
        // A multipath route gives one row per next hop.
        for (int i = 0; i < std::max(hops, 1); ++i) {
            RouteRow row = base;
            rtnl_nexthop* nh = i < hops ? nl().rtnl_route_nexthop_n(r, i) : nullptr;
            const int ifindex = nh ? nl().rtnl_route_nh_get_ifindex(nh) : 0;
            row.ifIndex = std::uint32_t(std::max(ifindex, 0));
            const std::uint32_t gateway = nh ? ipv4(nl().rtnl_route_nh_get_gateway(nh)) : 0;
            if (gateway != 0) {
                row.nextHop = gateway;
                row.type = kTypeIndirect;
            } else {
                row.nextHop = prefSrc != 0 ? prefSrc : firstAddress(ifindex);
                row.type = kTypeDirect;
            }
            rows.push_back(row);
        }
    };
    // A dump that the table changed under is read to its end and then reported;
    // reading it again gives a consistent one.
    int err = -NLE_DUMP_INTR;
    // Up to three tries while the dump reports an interrupt. rows is cleared each time so a
    // partial read is never kept, and a third interrupt returns nullopt.
    for (int attempt = 0; attempt < 3 && err == -NLE_DUMP_INTR; ++attempt) {
        rows.clear();
        err = dumpRoutes(m_sock.get(), visit);
    }
    if (err < 0)
        return std::nullopt;
    // Sorting here is also what decides which default route adapters() takes first.
    sortRouteRows(rows);
    return rows;
}

std::optional<std::vector<RouteRow>> NetlinkRouteTable::routes() const {
    std::lock_guard lock(m_mutex);
    return readRoutes(false);
}

std::optional<std::vector<RouteRow>> NetlinkRouteTable::clientRoutes() const {
    std::lock_guard lock(m_mutex);
    return readRoutes(true);
}

std::optional<std::vector<AddressRow>> NetlinkRouteTable::addresses() const {
    std::lock_guard lock(m_mutex);
    if (!m_sock)
        return std::nullopt;
    const CachePtr cache = allocCache(nl().rtnl_addr_alloc_cache, m_sock.get());
    if (!cache)
        return std::nullopt;
    std::vector<AddressRow> rows;
    forEach<rtnl_addr>(cache.get(), [&](rtnl_addr* a) {
        if (nl().rtnl_addr_get_family(a) != AF_INET)
            return;
        // Each row holds the local address, the interface index (negatives clamped to 0) and the
        // mask built from the prefix length.
        rows.push_back({ipv4(nl().rtnl_addr_get_local(a)),
                        std::uint32_t(std::max(nl().rtnl_addr_get_ifindex(a), 0)),
                        prefixToMask(unsigned(std::max(nl().rtnl_addr_get_prefixlen(a), 0)))});
    });
    sortAddressRows(rows);
    return rows;
}

std::optional<std::vector<NeighbourRow>> NetlinkRouteTable::neighbours() const {
    std::lock_guard lock(m_mutex);
    if (!m_sock)
        return std::nullopt;
    const CachePtr cache = allocCache(nl().rtnl_neigh_alloc_cache, m_sock.get());
    if (!cache)
        return std::nullopt;
    std::vector<NeighbourRow> rows;
    forEach<rtnl_neigh>(cache.get(), [&](rtnl_neigh* n) {
        if (nl().rtnl_neigh_get_family(n) != AF_INET)
            return;
        NeighbourRow row;
        row.ifIndex = std::uint32_t(std::max(nl().rtnl_neigh_get_ifindex(n), 0));
        row.addr = ipv4(nl().rtnl_neigh_get_dst(n));
        if (nl_addr* ll = nl().rtnl_neigh_get_lladdr(n))
            row.physAddr = QByteArray(static_cast<const char*>(nl().nl_addr_get_binary_addr(ll)),
                                      qsizetype(nl().nl_addr_get_len(ll)));
        const int state = nl().rtnl_neigh_get_state(n);
        // Permanent or NOARP entries are static, incomplete or failed ones invalid, and every
        // other state dynamic. Rows stay in cache order, unsorted.
        if (state & (NUD_PERMANENT | NUD_NOARP))
            row.type = kNeighbourStatic;
        else if (state & (NUD_INCOMPLETE | NUD_FAILED))
            row.type = kNeighbourInvalid;
        else
            row.type = kNeighbourDynamic;
        rows.push_back(row);
    });
    return rows;
}

// On failure this returns an empty list, not nullopt.
std::vector<AdapterInfo> NetlinkRouteTable::adapters() const {
    std::lock_guard lock(m_mutex);
    std::vector<AdapterInfo> list;
    if (!m_sock)
        return list;
    const CachePtr links = linkCache(m_sock.get());
    const CachePtr addrs = allocCache(nl().rtnl_addr_alloc_cache, m_sock.get());
    if (!links || !addrs)
        return list;
    const auto byLink = addressesByLink(addrs.get());
    // Calls readRoutes directly because m_mutex is already held; going through routes() would lock
    // a non-recursive mutex twice.
    const auto routes = readRoutes(false);
    forEach<rtnl_link>(links.get(), [&](rtnl_link* l) {
        AdapterInfo a;
        a.index = std::uint32_t(std::max(nl().rtnl_link_get_ifindex(l), 0));
        a.name = QString::fromLocal8Bit(nl().rtnl_link_get_name(l));
        const char* kind = nl().rtnl_link_get_type(l);
        // The link type from libnl is used when present, else the interface name.
        a.description = QString::fromLocal8Bit(kind ? kind : nl().rtnl_link_get_name(l));
        if (nl_addr* mac = nl().rtnl_link_get_addr(l))
            a.mac = QByteArray(static_cast<const char*>(nl().nl_addr_get_binary_addr(mac)),
                               qsizetype(nl().nl_addr_get_len(mac)));
        const auto it = byLink.find(int(a.index));
        if (it != byLink.end())
            for (rtnl_addr* addr : it->second)
                a.addresses.append({dottedText(ipv4(nl().rtnl_addr_get_local(addr))),
                                    dottedText(prefixToMask(unsigned(
                                        std::max(nl().rtnl_addr_get_prefixlen(addr), 0))))});
        // The adapter's gateway: its first default route through a gateway.
        if (routes)
            for (const RouteRow& r : *routes)
                if (r.dest == 0 && r.mask == 0 && r.type == kTypeIndirect && r.ifIndex == a.index) {
                    a.gateway = dottedText(r.nextHop);
                    break;
                }
        list.push_back(std::move(a));
    });
    return list;
}

bool NetlinkRouteTable::submit(const RouteRow& row, int mode) {
    std::lock_guard lock(m_mutex);
    if (!m_sock)
        return false;
    const RoutePtr route = buildRoute(row, Mode(mode));
    if (!route)
        return false;
    // A negative libnl result becomes false.
    return (mode == Delete ? nl().rtnl_route_delete(m_sock.get(), route.get(), 0)
                           : nl().rtnl_route_add(m_sock.get(), route.get(), 0)) >= 0;
}

bool NetlinkRouteTable::addRoute(const RouteRow& row) {
    return submit(row, Add);
}

bool NetlinkRouteTable::restoreRoute(const RouteRow& row) {
    return submit(row, Restore);
}

bool NetlinkRouteTable::deleteRoute(const RouteRow& row) {
    return submit(row, Delete);
}

QString NetlinkRouteTable::tableIdentity() {
    char ns[64] = {};
    // readlink does not null-terminate, so n gives the length; a failed read leaves the namespace
    // part empty.
    const ssize_t n = ::readlink("/proc/self/ns/net", ns, sizeof ns - 1);
    return QStringLiteral("netlink boot %1 %2")
        .arg(QString::fromLatin1(QSysInfo::bootUniqueId()),
             QString::fromLatin1(ns, n > 0 ? qsizetype(n) : 0));
}

} // namespace vc
