/*
 * Adds and removes the client's routes through the RouteTable seam. These are a host route to the
 * service, host routes to the local DNS servers and the VPN server, and the game routes from the
 * route information; it also removes and restores default routes. Each add copies the first row of
 * the current table as a template and records the rows in the change journal under a slot before
 * touching the table. Undos delete by destination, or restore the kept default rows, then settle
 * that slot. The public sequences use boolean marks, with each step run through guarded.
 */
#include "client/routing/routemanager.h"

#include "client/base/guarded.h"
#include "client/common/dottedquad.h"
#include "client/routing/changereplay.h"
#include "client/routing/dnsmanager.h"
#include "client/service/session.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>

namespace vc {

namespace {

constexpr std::uint32_t kTypeDirect = 3;
constexpr std::uint32_t kProtoNetMgmt = 3;
const QString kHostMask = QStringLiteral("255.255.255.255");
const QString kAnyAddress = QStringLiteral("0.0.0.0");

// A decimal integer with an optional sign that fits 32 bits, nothing else.
std::optional<std::int64_t> decimal(QStringView piece) {
    // The loop allows one step past INT32_MAX so "-2147483648" parses; after the sign is applied
    // only INT32_MAX bounds the value. "2147483648", "" and "+" all fail.
    qsizetype i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == QLatin1Char('+') || piece[i] == QLatin1Char('-')))
        negative = piece[i++] == QLatin1Char('-');
    if (i == piece.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return value;
}

// A game route the service may ask for: real addresses, and never a default route
// nor one whose removal by destination would take the default route with it.
bool acceptableGameRoute(const QString& destination, const QString& mask) {
    const auto dest = dottedQuad(destination);
    const auto bits = dottedQuad(mask);
    return dest && bits && *dest != 0 && *bits != 0;
}

bool isDefaultRoute(const RouteRow& row) {
    return row.dest == 0 && row.mask == 0;
}

} // namespace

std::uint32_t iptonum(const QString& text) {
    std::uint32_t value = 0;
    QStringView rest(text);
    for (int field = 0; field < 4; ++field) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        const QStringView piece = dot < 0 ? rest : rest.first(dot);
        rest = dot < 0 ? QStringView() : rest.sliced(dot + 1);
        const auto n = decimal(piece);
        if (!n) {
            value = 0;
            continue;
        }
        value = (value >> 8) | ((std::uint32_t(*n) & 0xffu) << 24);
    }
    // Built so that the first field sits in the lowest byte of the value: that
    // is network order only where the value is stored little-endian.
    if constexpr (std::endian::native == std::endian::big)
        value = ((value & 0xffu) << 24) | ((value & 0xff00u) << 8) | ((value >> 8) & 0xff00u) |
                (value >> 24);
    return value;
}

QString numtoip(std::uint32_t address) {
    // Bytes are read in memory order, the inverse of iptonum on either endianness: 0x04030201 on
    // little-endian prints 1.2.3.4.
    const auto b = std::bit_cast<std::array<unsigned char, 4>>(address);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

RouteManager::RouteManager(RouteTable& table, DnsManager& dns, const Tmysession& session,
                           ClientAddressSource clientAddress)
    : m_table(table), m_dns(dns), m_session(session), m_clientAddress(std::move(clientAddress)),
      m_getgrthread([this] { getgrthreadExecute(m_routeinfo, m_session); }) {}

void RouteManager::emptyList(std::vector<Tmyrouter>& list) {
    // Sized at first use, not at start: the six lists cost the login window
    // tens of milliseconds.
    if (list.size() != kRouteListLength) {
        list.assign(kRouteListLength, {});
        return;
    }
    // Reused lists lose only their destinations; masks and gateways of old entries remain until
    // overwritten.
    for (Tmyrouter& r : list)
        r.destionation.clear();
}

// --- lookups ---

std::uint32_t RouteManager::neighbourIndex(const QString& address) const {
    // Linear search comparing addresses as text. The first match's interface wins; an unreadable
    // table or no match gives kNoGatewayIndex.
    const auto rows = m_table.neighbours();
    if (rows)
        for (const NeighbourRow& n : *rows)
            if (numtoip(n.addr) == address)
                return n.ifIndex;
    return kNoGatewayIndex;
}

std::uint32_t RouteManager::tunnelIndex(const QString& address) const {
    const auto rows = m_table.addresses();
    if (rows)
        for (const AddressRow& a : *rows)
            if (numtoip(a.addr) == address)
                return a.ifIndex;
    return kNoTunnelIndex;
}

bool RouteManager::findLocalGateway() {
    const auto rows = m_table.routes();
    // The system answers an empty table the way it answers one it cannot read.
    if (!rows || rows->empty())
        return false;
    // The first row's next hop stands for the local gateway, so the result follows the order the
    // table seam returns rows in.
    m_routergwdef = numtoip(rows->front().nextHop);
    m_ifindexdef = neighbourIndex(m_routergwdef);
    return true;
}

// --- adding and deleting ---

bool RouteManager::addList(const std::vector<Tmyrouter>& list,
                           const std::function<std::uint32_t()>& ifIndex, RowKind kind, Slot slot) {
    // An unreadable or empty table returns true without adding, as does a list whose first
    // destination is empty.
    const auto rows = m_table.routes();
    if (!rows || rows->empty())
        return true;
    // Each new row copies every field of the first table row, then overrides destination, mask,
    // next hop, interface and, per kind, type and protocol. Kind {3, Set, 0, Template} sets type 3
    // and keeps the template's protocol.
    const RouteRow routerowtemplate = rows->front();
    if (list.empty() || list.front().destionation.isEmpty())
        return true;
    // The interface is looked up once, after the early returns, and used for every row.
    const std::uint32_t index = ifIndex();
    std::vector<RouteRow> adding;
    for (const Tmyrouter& entry : list) {
        const auto dest = dottedQuad(entry.destionation);
        const auto mask = dottedQuad(entry.mask);
        if (!dest || !mask)
            continue;
        RouteRow row = routerowtemplate;
        row.dest = *dest;
        row.mask = *mask;
        row.nextHop = iptonum(entry.gateway);
        if (isDefaultRoute(row))
            continue;
        row.ifIndex = index;
        if (kind.typeFrom == Field::Set)
            row.type = kind.type;
        if (kind.protoFrom == Field::Set)
            row.proto = kind.proto;
        adding.push_back(row);
    }
    if (adding.empty())
        return true;
    // Recorded before any row is added, so an interrupted run leaves every row for the replay to
    // delete; rows the table refuses below stay in the record too.
    note(slot, change::routesAdded(adding));
    for (const RouteRow& row : adding) {
        try {
            m_table.addRoute(row); // a refused row does not stop the others
        } catch (...) {
        }
    }
    return true;
}

std::optional<std::vector<RouteRow>> RouteManager::rowsToDelete(const std::vector<Tmyrouter>& list,
                                                                bool defaultRoute) const {
    const auto rows = m_table.routes();
    if (!rows)
        return std::nullopt;
    std::vector<RouteRow> out;
    // Destinations only: every route to one of them goes, whatever its mask,
    // gateway or interface. A destination listed twice deletes its rows twice,
    // as a pass over the list per row would; the repeat fails unnoticed.
    std::vector<std::uint32_t> wanted;
    for (const Tmyrouter& entry : list)
        if (const auto dest = dottedQuad(entry.destionation))
            wanted.push_back(*dest);
    if (wanted.empty())
        return out;
    // Sorted so equal_range finds each row's destination: with wanted [5, 5, 9], a row to 5 goes
    // into `out` twice.
    std::sort(wanted.begin(), wanted.end());
    for (const RouteRow& row : *rows) {
        // Only the default-route step may take the default route away.
        if (isDefaultRoute(row) && !defaultRoute)
            continue;
        const auto [from, to] = std::equal_range(wanted.begin(), wanted.end(), row.dest);
        out.insert(out.end(), std::size_t(to - from), row);
    }
    return out;
}

void RouteManager::deleteRows(const std::vector<RouteRow>& rows) {
    for (const RouteRow& row : rows) {
        try {
            m_table.deleteRoute(row);
        } catch (...) {
        }
    }
}

void RouteManager::undoList(const std::vector<Tmyrouter>& list, Slot slot) {
    // An unreadable table deletes nothing, so the records stay for the next start.
    const auto rows = rowsToDelete(list, false);
    if (!rows)
        return;
    deleteRows(*rows);
    // Settled even when some deletes failed, since deleteRows swallows errors.
    settle(slot);
}

// --- journal ---

void RouteManager::note(Slot slot, const QJsonObject& what) {
    if (!m_journal)
        return;
    // Without a record the change is still made, as it was before there was a journal.
    if (const auto id = m_journal->record(what))
        m_records[slot].push_back(*id);
}

// Marks every record of the slot undone and forgets them; a slot with no records does nothing.
void RouteManager::settle(Slot slot) {
    if (m_journal)
        for (const std::uint64_t id : m_records[slot])
            m_journal->undone(id);
    m_records[slot].clear();
}

// --- operations ---

bool RouteManager::readrouteinfo() {
    // Cleared first, so a false return for a missing document leaves the game list with no
    // destinations.
    emptyList(m_routerlistgame);
    const QString client = m_clientAddress ? m_clientAddress() : QString();
    const auto doc = m_routeinfo.routeinfodoc();
    if (!doc)
        return false;
    const QString section = QStringLiteral("routeinfo");
    const QStringList keys = doc->keys(section);
    // Only the first kRouteListLength keys of the routeinfo section count. Each key keeps its
    // position k, so a skipped key leaves that entry's destination empty.
    const qsizetype count = std::min<qsizetype>(keys.size(), qsizetype(kRouteListLength));
    for (qsizetype k = 0; k < count; ++k) {
        const QString value = doc->value(section, keys.at(k));
        if (value.isEmpty())
            continue;
        const QStringList pieces = value.split(QLatin1Char('|'));
        if (pieces.size() < 2 || !acceptableGameRoute(pieces.at(0), pieces.at(1)))
            continue;
        Tmyrouter& entry = m_routerlistgame[std::size_t(k)];
        entry.destionation = pieces.at(0);
        entry.mask = pieces.at(1);
        entry.gateway = client;
    }
    return true;
}

bool RouteManager::addgameroutes() {
    return addList(
        m_routerlistgame, [this] { return tunnelIndex(m_routerlistgame.front().gateway); },
        {kTypeDirect, Field::Set, 0, Field::Template}, GameSlot);
}

bool RouteManager::delgameroutes() {
    undoList(m_routerlistgame, GameSlot);
    return true;
}

bool RouteManager::addsvcroute() {
    emptyList(m_routerlist2);
    if (!findLocalGateway())
        return false;
    // The service host route runs from the session's domain name address, with a host mask, via
    // the gateway findLocalGateway just read.
    m_routerlist2.front() = {m_session.value(&SessionFields::domainnameip), kHostMask,
                             m_routergwdef};
    return addList(
        m_routerlist2, [this] { return neighbourIndex(m_routerlist2.front().gateway); },
        {0, Field::Template, 0, Field::Template}, SvcSlot);
}

bool RouteManager::delsvcroute() {
    undoList(m_routerlist2, SvcSlot);
    return true;
}

bool RouteManager::removedefroute() {
    emptyList(m_routerlistdef);
    if (!findLocalGateway())
        return false;
    // With defaultRoute true, rowsToDelete collects every row whose destination is 0, default
    // routes included.
    m_routerlistdef.front() = {kAnyAddress, kAnyAddress, m_routergwdef};
    // Kept as read, so they go back exactly as they were.
    const auto rows = rowsToDelete(m_routerlistdef, true);
    if (!rows || rows->empty())
        return true;
    note(DefaultSlot, change::routesRemoved(*rows));
    // Appended, not replaced, so repeated removals before a restore keep every removed row.
    m_removedDefault.insert(m_removedDefault.end(), rows->begin(), rows->end());
    deleteRows(*rows);
    return true;
}

bool RouteManager::restoredefroute() {
    emptyList(m_routerlistdef2);
    m_routerlistdef2.front() = {kAnyAddress, kAnyAddress, m_routergwdef};
    // The rows removed, as they were read: a row built from another route as a
    // template would come back with the wrong metric and marked as the client's.
    for (const RouteRow& row : m_removedDefault) {
        try {
            // restoreRoute puts each row back with its own fields; errors are swallowed, and the
            // list and slot are cleared either way.
            m_table.restoreRoute(row);
        } catch (...) {
        }
    }
    m_removedDefault.clear();
    settle(DefaultSlot);
    return true;
}

bool RouteManager::addserverroute(const QString& address) {
    emptyList(m_routerlistip);
    // Uses m_routergwdef and m_ifindexdef as the last findLocalGateway left them; no lookup is
    // made here.
    m_routerlistip.front() = {address, kHostMask, m_routergwdef};
    return addList(
        m_routerlistip, [this] { return m_ifindexdef; },
        {kTypeDirect, Field::Set, kProtoNetMgmt, Field::Set}, ServerSlot);
}

bool RouteManager::delserverroute() {
    undoList(m_routerlistip, ServerSlot);
    return true;
}

bool RouteManager::adddnsroutes() {
    emptyList(m_routerlistdns);
    const QString local = m_dns.dnsipdef();
    if (!local.isEmpty()) {
        // The DHCP text separates its servers by blanks, a static one by ",".
        static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
        const QStringList pieces = local.split(separators, Qt::SkipEmptyParts);
        m_dnsPair[0] = pieces.value(0);
        m_dnsPair[1] = pieces.value(1);
    }
    // Both servers go via the local gateway and, in addList, the interface found for it.
    m_routerlistdns[0] = {m_dnsPair[0], kHostMask, m_routergwdef};
    m_routerlistdns[1] = {m_dnsPair[1], kHostMask, m_routergwdef};
    return addList(
        m_routerlistdns, [this] { return m_ifindexdef; },
        {kTypeDirect, Field::Set, kProtoNetMgmt, Field::Set}, DnsSlot);
}

bool RouteManager::deldnsroutes() {
    undoList(m_routerlistdns, DnsSlot);
    return true;
}

// --- sequences ---

void RouteManager::restoreDnsIfChanged() {
    guarded([this] {
        // Values are put back only after a DNS write (state "2"); the state then returns to "1",
        // which applyAfterConnect looks for.
        if (m_dns.dnsstate() == QLatin1String("2")) {
            m_dns.restorelocaldns();
            m_dns.setDnsstate(QStringLiteral("1"));
        }
        return true;
    });
}

void RouteManager::connectPreparation(const QString& stoplocalcheck, const QString& serverAddress) {
    // The service route is marked only when addsvcroute succeeds, so a failed one is tried again
    // next call. The steps below are marked whatever their result.
    if (!svcrouteadded && guarded([this] { return addsvcroute(); }))
        svcrouteadded = true;
    // "2" makes the local-bypass changes, "1" undoes them, and any other text leaves them as they
    // are; game routes are removed in every case.
    if (stoplocalcheck == QLatin1String("2")) {
        if (!defrouteremoved) {
            guarded([this] { return removedefroute(); });
            defrouteremoved = true;
        }
        if (!dnsrouteadded) {
            guarded([this] { return adddnsroutes(); });
            dnsrouteadded = true;
        }
        if (!serverrouteadded) {
            guarded([&] { return addserverroute(serverAddress); });
            serverrouteadded = true;
        }
    } else if (stoplocalcheck == QLatin1String("1")) {
        undoIfMarked(defrouteremoved, &RouteManager::restoredefroute);
        undoIfMarked(dnsrouteadded, &RouteManager::deldnsroutes);
        undoIfMarked(serverrouteadded, &RouteManager::delserverroute);
    }
    undoIfMarked(gamerouteadded, &RouteManager::delgameroutes);
}

void RouteManager::undoIfMarked(bool& mark, bool (RouteManager::*undo)()) {
    if (!mark)
        return;
    // The mark is cleared below even when the undo reports failure, so each marked change is
    // undone once here.
    guarded([this, undo] { return (this->*undo)(); });
    mark = false;
}

bool RouteManager::gameRouteInstallation() {
    // Once marked, later calls return true without rereading; a failure leaves the mark clear so
    // the next call tries again.
    if (gamerouteadded)
        return true;
    if (guarded([this] { return readrouteinfo() && addgameroutes(); }))
        gamerouteadded = true;
    return gamerouteadded;
}

void RouteManager::disconnectRelease() {
    // Leaves the service route and the default-route removal in place; closeCleanup undoes those
    // too.
    undoIfMarked(gamerouteadded, &RouteManager::delgameroutes);
    undoIfMarked(serverrouteadded, &RouteManager::delserverroute);
    undoIfMarked(dnsrouteadded, &RouteManager::deldnsroutes);
    restoreDnsIfChanged();
}

void RouteManager::closeCleanup() {
    // Game, service, server and DNS routes are removed before the default routes come back, and
    // the DNS values last.
    undoIfMarked(gamerouteadded, &RouteManager::delgameroutes);
    if (svcrouteadded)
        guarded([this] { return delsvcroute(); });
    undoIfMarked(serverrouteadded, &RouteManager::delserverroute);
    undoIfMarked(dnsrouteadded, &RouteManager::deldnsroutes);
    undoIfMarked(defrouteremoved, &RouteManager::restoredefroute);
    restoreDnsIfChanged();
}

} // namespace vc
