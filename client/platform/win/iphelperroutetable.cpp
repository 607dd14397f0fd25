/*
 * Reads the IPv4 forward, address and neighbour tables and the adapter list through IP Helper,
 * turning native rows into the program's row types, and adds or deletes forward entries. readTable
 * carries out the size-then-fill exchange that all four reads share, toMib and fromMib copy fields
 * one for one, and isWellFormed screens rows before any change reaches the system. Route and
 * address rows are sorted before they are returned; neighbour and adapter rows keep the system's
 * order.
 */
#include "client/platform/win/iphelperroutetable.h"

#include "client/platform/addresstext.h"
#include "client/platform/routeorder.h"
#include "client/platform/win/winhandle.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// After the socket headers, which it needs.
#include <iphlpapi.h>

#include <QtEndian>
#include <cstring>
#include <memory>

namespace vc {

namespace {

// The tables come in one block whose size the first call reports; a table
// that grows between the calls is asked for again, a few times at most.
template <typename Table, typename Get> std::unique_ptr<std::byte[]> readTable(Get get) {
    ULONG size = 0;
    // The first pass sends no buffer and size 0 to learn the size; later passes retry with the
    // size the system last reported.
    for (int attempt = 0; attempt < 4; ++attempt) {
        auto buffer = size ? std::make_unique<std::byte[]>(size) : nullptr;
        const DWORD rc = get(reinterpret_cast<Table*>(buffer.get()), &size);
        if (rc == NO_ERROR)
            return buffer ? std::move(buffer) : std::make_unique<std::byte[]>(sizeof(Table));
        // Both size codes mean "try again": the table calls report ERROR_INSUFFICIENT_BUFFER,
        // GetAdaptersAddresses reports ERROR_BUFFER_OVERFLOW; any other code returns null.
        if (rc != ERROR_INSUFFICIENT_BUFFER && rc != ERROR_BUFFER_OVERFLOW)
            return nullptr;
    }
    // Four size mismatches in a row give up with null.
    return nullptr;
}

// Yields empty text for a null pointer, a length too short for sockaddr_in, or a family other than
// IPv4; the address is copied into a local sockaddr_in before use.
QString socketAddressText(const SOCKET_ADDRESS& address) {
    if (!address.lpSockaddr || address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in)) ||
        address.lpSockaddr->sa_family != AF_INET)
        return {};
    sockaddr_in sin{};
    std::memcpy(&sin, address.lpSockaddr, sizeof sin);
    return dottedText(sin.sin_addr.s_addr);
}

QString prefixMask(unsigned prefix) {
    const std::uint32_t host = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(prefix, 32u));
    return dottedText(qToBigEndian(host));
}

// Addresses and masks are copied in network order as stored; the signed metrics are cast to DWORD.
MIB_IPFORWARDROW toMib(const RouteRow& row) {
    MIB_IPFORWARDROW mib{};
    mib.dwForwardDest = row.dest;
    mib.dwForwardMask = row.mask;
    mib.dwForwardPolicy = row.policy;
    mib.dwForwardNextHop = row.nextHop;
    mib.dwForwardIfIndex = row.ifIndex;
    mib.dwForwardType = row.type;
    mib.dwForwardProto = row.proto;
    mib.dwForwardAge = row.age;
    mib.dwForwardNextHopAS = row.nextHopAS;
    mib.dwForwardMetric1 = static_cast<DWORD>(row.metric[0]);
    mib.dwForwardMetric2 = static_cast<DWORD>(row.metric[1]);
    mib.dwForwardMetric3 = static_cast<DWORD>(row.metric[2]);
    mib.dwForwardMetric4 = static_cast<DWORD>(row.metric[3]);
    mib.dwForwardMetric5 = static_cast<DWORD>(row.metric[4]);
    return mib;
}

// Each metric DWORD is reinterpreted as a signed 32-bit value.
RouteRow fromMib(const MIB_IPFORWARDROW& mib) {
    RouteRow row;
    row.dest = mib.dwForwardDest;
    row.mask = mib.dwForwardMask;
    row.policy = mib.dwForwardPolicy;
    row.nextHop = mib.dwForwardNextHop;
    row.ifIndex = mib.dwForwardIfIndex;
    row.type = mib.dwForwardType;
    row.proto = mib.dwForwardProto;
    row.age = mib.dwForwardAge;
    row.nextHopAS = mib.dwForwardNextHopAS;
    row.metric[0] = static_cast<std::int32_t>(mib.dwForwardMetric1);
    row.metric[1] = static_cast<std::int32_t>(mib.dwForwardMetric2);
    row.metric[2] = static_cast<std::int32_t>(mib.dwForwardMetric3);
    row.metric[3] = static_cast<std::int32_t>(mib.dwForwardMetric4);
    row.metric[4] = static_cast<std::int32_t>(mib.dwForwardMetric5);
    return row;
}

// What Windows itself refuses: a destination with bits outside its mask, a
// mask with holes, no interface. Checked here too, so a bad row fails the same
// way where the system's own check is missing (Wine reports success for any row).
bool isWellFormed(const RouteRow& row) {
    const std::uint32_t mask = qFromBigEndian(row.mask);
    // A contiguous mask is ones above zeros, so OR-ing it with mask - 1 fills every zero:
    // 0xFFFFFF00 | 0xFFFFFEFF is all ones, but 0xFF00FF00 | 0xFF00FEFF gives 0xFF00FFFF and is
    // refused.
    const bool contiguous = (mask | (mask - 1)) == ~std::uint32_t{0} || mask == 0;
    return row.ifIndex != 0 && contiguous && (qFromBigEndian(row.dest) & ~mask) == 0;
}

} // namespace

std::optional<std::vector<RouteRow>> IpHelperRouteTable::routes() const {
    // FALSE requests the table unsorted; sortRouteRows sets the order instead.
    const auto block = readTable<MIB_IPFORWARDTABLE>(
        [](MIB_IPFORWARDTABLE* t, ULONG* size) { return GetIpForwardTable(t, size, FALSE); });
    // A failed read returns nullopt, distinct from an empty table.
    if (!block)
        return std::nullopt;
    const auto* table = reinterpret_cast<const MIB_IPFORWARDTABLE*>(block.get());
    std::vector<RouteRow> rows;
    rows.reserve(table->dwNumEntries);
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        rows.push_back(fromMib(table->table[i]));
    sortRouteRows(rows);
    return rows;
}

std::optional<std::vector<AddressRow>> IpHelperRouteTable::addresses() const {
    const auto block = readTable<MIB_IPADDRTABLE>(
        [](MIB_IPADDRTABLE* t, ULONG* size) { return GetIpAddrTable(t, size, FALSE); });
    if (!block)
        return std::nullopt;
    const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(block.get());
    std::vector<AddressRow> rows;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPADDRROW& r = table->table[i];
        // The braces fill AddressRow's fields in declaration order.
        rows.push_back({r.dwAddr, r.dwIndex, r.dwMask});
    }
    sortAddressRows(rows);
    return rows;
}

std::optional<std::vector<NeighbourRow>> IpHelperRouteTable::neighbours() const {
    const auto block = readTable<MIB_IPNETTABLE>(
        [](MIB_IPNETTABLE* t, ULONG* size) { return GetIpNetTable(t, size, FALSE); });
    if (!block) {
        // An empty neighbour table is reported as "no data", not as a failure.
        ULONG size = 0;
        // readTable treats ERROR_NO_DATA as failure, so the size query is repeated here to learn
        // whether that was the code.
        if (GetIpNetTable(nullptr, &size, FALSE) == ERROR_NO_DATA)
            return std::vector<NeighbourRow>{};
        return std::nullopt;
    }
    const auto* table = reinterpret_cast<const MIB_IPNETTABLE*>(block.get());
    std::vector<NeighbourRow> rows;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPNETROW& r = table->table[i];
        // Clamping to MAXLEN_PHYSADDR keeps the copy inside bPhysAddr even when the reported
        // length is larger.
        const DWORD length = std::min<DWORD>(r.dwPhysAddrLen, MAXLEN_PHYSADDR);
        rows.push_back(
            {r.dwIndex,
             QByteArray(reinterpret_cast<const char*>(r.bPhysAddr), static_cast<qsizetype>(length)),
             r.dwAddr, r.dwType});
    }
    return rows;
}

std::vector<AdapterInfo> IpHelperRouteTable::adapters() const {
    std::vector<AdapterInfo> out;
    // Gateways are requested because the loop below reads them; anycast, multicast and DNS server
    // lists are left out.
    const ULONG flags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST |
                        GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    const auto block =
        readTable<IP_ADAPTER_ADDRESSES>([flags](IP_ADAPTER_ADDRESSES* t, ULONG* size) {
            // AF_INET limits the list to IPv4 addresses.
            return GetAdaptersAddresses(AF_INET, flags, nullptr, t, size);
        });
    // Unlike the other reads, a failure here is just an empty list.
    if (!block)
        return out;
    // The adapters form a linked list inside the one block, so every pointer followed stays within
    // block while it lives.
    for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(block.get()); a; a = a->Next) {
        AdapterInfo info;
        // The interface's GUID text: the key its TCP/IP settings live under.
        info.name = a->AdapterName ? QString::fromLatin1(a->AdapterName) : QString();
        info.description = win::fromWide(a->Description);
        info.index = a->IfIndex;
        const ULONG macLength =
            std::min<ULONG>(a->PhysicalAddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
        info.mac = QByteArray(reinterpret_cast<const char*>(a->PhysicalAddress),
                              static_cast<qsizetype>(macLength));
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
            const QString address = socketAddressText(u->Address);
            // Addresses that are not IPv4, or are malformed, come back empty and are skipped.
            if (!address.isEmpty())
                info.addresses.append({address, prefixMask(u->OnLinkPrefixLength)});
        }
        // Only the first gateway yielding IPv4 text is kept; the loop ends once gateway is set.
        for (auto* g = a->FirstGatewayAddress; g && info.gateway.isEmpty(); g = g->Next)
            info.gateway = socketAddressText(g->Address);
        out.push_back(std::move(info));
    }
    return out;
}

bool IpHelperRouteTable::addRoute(const RouteRow& row) {
    // Rows Windows would refuse fail here without reaching the system, for deletion as well as
    // creation.
    if (!isWellFormed(row))
        return false;
    MIB_IPFORWARDROW mib = toMib(row);
    // Only NO_ERROR counts as success; every other code returns false.
    return CreateIpForwardEntry(&mib) == NO_ERROR;
}

bool IpHelperRouteTable::deleteRoute(const RouteRow& row) {
    if (!isWellFormed(row))
        return false;
    MIB_IPFORWARDROW mib = toMib(row);
    return DeleteIpForwardEntry(&mib) == NO_ERROR;
}

} // namespace vc
