/*
 * Declares a table of libnl function pointers, one slot per name in a single list, so the route
 * code calls libnl through pointers filled at run time. The list is an X-macro: this header
 * expands it into typed slots of LibnlApi, and libnlapi.cpp expands it again to look up each name
 * in the loaded library. A single entry here is therefore all it takes to add a function. Callers
 * must test libnlApi() for null before using any slot, since one missing name leaves the whole
 * table unusable.
 */
#pragma once

// The entry points of libnl the route table calls, taken from the library when
// the table is first made: a client whose routes are simulated never loads it.

#include <netlink/addr.h>
#include <netlink/cache.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>

// Each X(name) is expanded by whatever macro is passed in, and both expansions read this one list,
// so entries are added or removed only here. A name must be a function declared at global scope by
// one of the headers above, not a macro or an overload, because the slot type is taken from
// &::name. It must also be found through libnl-route-3.so.200, or the whole table comes back null.
// Every line except the last ends in a backslash, so a new last entry needs a backslash added to
// the old last line.
#define VC_LIBNL_ENTRIES(X)                                                                        \
    X(nl_socket_alloc)                                                                             \
    X(nl_socket_free)                                                                              \
    X(nl_connect)                                                                                  \
    X(nl_send_simple)                                                                              \
    X(nl_recvmsgs)                                                                                 \
    X(nl_cb_alloc)                                                                                 \
    X(nl_cb_set)                                                                                   \
    X(nl_cb_put)                                                                                   \
    X(nlmsg_hdr)                                                                                   \
    X(nl_cache_free)                                                                               \
    X(nl_cache_get_first)                                                                          \
    X(nl_cache_get_next)                                                                           \
    X(nl_addr_build)                                                                               \
    X(nl_addr_put)                                                                                 \
    X(nl_addr_get_family)                                                                          \
    X(nl_addr_get_len)                                                                             \
    X(nl_addr_get_binary_addr)                                                                     \
    X(nl_addr_get_prefixlen)                                                                       \
    X(nl_addr_set_prefixlen)                                                                       \
    X(rtnl_addr_alloc_cache)                                                                       \
    X(rtnl_addr_get_family)                                                                        \
    X(rtnl_addr_get_ifindex)                                                                       \
    X(rtnl_addr_get_local)                                                                         \
    X(rtnl_addr_get_prefixlen)                                                                     \
    X(rtnl_link_alloc_cache)                                                                       \
    X(rtnl_link_get_addr)                                                                          \
    X(rtnl_link_get_ifindex)                                                                       \
    X(rtnl_link_get_name)                                                                          \
    X(rtnl_link_get_type)                                                                          \
    X(rtnl_neigh_alloc_cache)                                                                      \
    X(rtnl_neigh_get_dst)                                                                          \
    X(rtnl_neigh_get_family)                                                                       \
    X(rtnl_neigh_get_ifindex)                                                                      \
    X(rtnl_neigh_get_lladdr)                                                                       \
    X(rtnl_neigh_get_state)                                                                        \
    X(rtnl_route_alloc)                                                                            \
    X(rtnl_route_put)                                                                              \
    X(rtnl_route_parse)                                                                            \
    X(rtnl_route_add)                                                                              \
    X(rtnl_route_delete)                                                                           \
    X(rtnl_route_add_nexthop)                                                                      \
    X(rtnl_route_nexthop_n)                                                                        \
    X(rtnl_route_get_dst)                                                                          \
    X(rtnl_route_get_family)                                                                       \
    X(rtnl_route_get_nnexthops)                                                                    \
    X(rtnl_route_get_pref_src)                                                                     \
    X(rtnl_route_get_priority)                                                                     \
    X(rtnl_route_get_protocol)                                                                     \
    X(rtnl_route_get_table)                                                                        \
    X(rtnl_route_get_tos)                                                                          \
    X(rtnl_route_get_type)                                                                         \
    X(rtnl_route_set_dst)                                                                          \
    X(rtnl_route_set_family)                                                                       \
    X(rtnl_route_set_priority)                                                                     \
    X(rtnl_route_set_protocol)                                                                     \
    X(rtnl_route_set_scope)                                                                        \
    X(rtnl_route_set_table)                                                                        \
    X(rtnl_route_set_tos)                                                                          \
    X(rtnl_route_set_type)                                                                         \
    X(rtnl_route_nh_alloc)                                                                         \
    X(rtnl_route_nh_free)                                                                          \
    X(rtnl_route_nh_get_gateway)                                                                   \
    X(rtnl_route_nh_get_ifindex)                                                                   \
    X(rtnl_route_nh_set_gateway)                                                                   \
    X(rtnl_route_nh_set_ifindex)

namespace vc {

// Holds pointers only. One static instance in libnlapi.cpp is value-initialised and then filled by
// name lookup. Callers reach it through a const pointer and call, for example,
// api->nl_socket_alloc() with libnl's own signatures. Fields appear in list order.
struct LibnlApi {
// decltype(&::name) gives each slot the exact pointer type of the libnl declaration, so the
// compiler checks every call through a slot against that prototype, as it would a direct call. The
// leading :: ensures the global function is the one named. The nullptr default means a
// value-initialised table starts with every slot empty.
#define VC_LIBNL_SLOT(name) decltype(&::name) name = nullptr;
    // One slot per list entry. The helper macro is undefined right after, so its name does not
    // leak into files that include this header.
    VC_LIBNL_ENTRIES(VC_LIBNL_SLOT)
#undef VC_LIBNL_SLOT
};

// Loaded at the first call and kept for the life of the process; null when the
// library or one of its entry points is missing.
const LibnlApi* libnlApi();

} // namespace vc
