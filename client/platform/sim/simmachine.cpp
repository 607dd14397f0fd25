/*
 * Simulates a Windows machine behind one mutex: registry hives, IPv4 routes, addresses, neighbours
 * and adapters, a dial-up phone book with saved credentials, and live connections with traffic
 * counters. The constructor builds a LAN adapter with a default route and a loopback adapter. A
 * dial runs beginDial, advanceDial for each step, dialInputs to fetch what the tunnel authority
 * needs, and finishDial with the authority's decision. Success adds a tunnel adapter with its
 * routes, and hangUp or dropConnection remove it. Methods named Locked expect the caller to hold
 * the mutex.
 */
#include "client/platform/sim/simmachine.h"

#include "client/common/dottedquad.h"
#include "client/platform/addresstext.h"
#include "client/platform/routeorder.h"

#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <tuple>

namespace vc {

namespace {

using namespace routerow;

// beginDial reports 623 when the entry is not in the phone book. finishDial reports 720 when no
// tunnel adapter can be added for the decided address.
constexpr std::uint32_t kErrorCannotFindEntry = 623;
constexpr std::uint32_t kErrorNoIpProjection = 720;
// Steady traffic of a connected tunnel, bytes per second.
constexpr std::uint64_t kSentPerSecond = 1200;
constexpr std::uint64_t kReceivedPerSecond = 5600;

// Each adapter's key is this prefix plus its name. The constructor creates one for the LAN, and
// addTunnelAdapterLocked creates one for each tunnel.
const QString kInterfacesKey =
    QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\");

// Only for literals that parse, because the result is used without a check.
std::uint32_t net(const char* dotted) {
    return *SimMachine::toNet(QString::fromLatin1(dotted));
}

// The phone book and dial-parameter maps are keyed by the case-folded name. "Work" and "WORK" are
// therefore one entry, and the entry keeps its own spelling.
QString fold(const QString& name) {
    return name.toCaseFolded();
}

// Only the first metric is set; policy, age and the other metrics keep their defaults, so the
// other metrics stay -1.
RouteRow makeRoute(std::uint32_t dest, std::uint32_t mask, std::uint32_t nextHop,
                   std::uint32_t ifIndex, std::uint32_t type, std::uint32_t proto,
                   std::int32_t metric) {
    RouteRow r;
    r.dest = dest;
    r.mask = mask;
    r.nextHop = nextHop;
    r.ifIndex = ifIndex;
    r.type = type;
    r.proto = proto;
    r.metric[0] = metric;
    return r;
}

// Route identity for adding and deleting is destination, mask, next hop and interface. Type,
// protocol and metric are ignored.
bool sameRoute(const RouteRow& a, const RouteRow& b) {
    return a.dest == b.dest && a.mask == b.mask && a.nextHop == b.nextHop && a.ifIndex == b.ifIndex;
}

} // namespace

// identity_ is a fresh random name for each machine object.
SimMachine::SimMachine()
    : identity_(QStringLiteral("sim ") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    const std::uint32_t lanAddress = net(kLanAddress);
    const std::uint32_t lanMask = net(kLanMask);
    const std::uint32_t gateway = net(kLanGateway);
    const std::uint32_t loopback = net("127.0.0.1");
    const std::uint32_t loopbackMask = net("255.0.0.0");

    AdapterInfo lan;
    lan.name = QString::fromLatin1(kLanName);
    lan.description = QStringLiteral("Simulated Ethernet Adapter");
    lan.index = kLanIndex;
    lan.mac = QByteArray::fromHex("5254004d7764");
    lan.addresses = {{QString::fromLatin1(kLanAddress), QString::fromLatin1(kLanMask)}};
    lan.gateway = QString::fromLatin1(kLanGateway);
    AdapterInfo lo;
    lo.name = QStringLiteral("sim-loopback");
    lo.description = QStringLiteral("Software Loopback Interface 1");
    lo.index = kLoopbackIndex;
    lo.addresses = {{QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0")}};
    // The false flags mark both adapters as fixed; removeTunnelAdapterLocked removes only adapters
    // flagged as tunnels.
    adapters_ = {{lan, false}, {lo, false}};

    addresses_ = {{loopback, kLoopbackIndex, loopbackMask}, {lanAddress, kLanIndex, lanMask}};
    neighbours_ = {{kLanIndex, QByteArray::fromHex("5254004d7701"), gateway, kNeighbourDynamic}};
    routes_ = {
        makeRoute(0, 0, gateway, kLanIndex, kTypeIndirect, kProtoNetMgmt, 25),
        makeRoute(lanAddress & lanMask, lanMask, lanAddress, kLanIndex, kTypeDirect, kProtoLocal,
                  25),
        makeRoute(loopback & loopbackMask, loopbackMask, loopback, kLoopbackIndex, kTypeDirect,
                  kProtoLocal, 306),
    };

    // The keys a Windows machine already has and the client opens without creating.
    localMachine_.createKey(
        QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters"));
    localMachine_.createKey(kInterfacesKey + lan.name);
    localMachine_.writeValue(kInterfacesKey + lan.name, QStringLiteral("NameServer"),
                             RegValue::ofText(QString()));
    localMachine_.writeValue(kInterfacesKey + lan.name, QStringLiteral("DhcpNameServer"),
                             RegValue::ofText(QString::fromLatin1(kLanGateway)));
    currentUser_.createKey(QStringLiteral("Software"));
    localMachine_.createKey(QStringLiteral("SOFTWARE"));

    // Accepts every dial with the default client address until setTunnelAuthority replaces it.
    authority_ = [](const RasEntry&, const RasDialParams&) {
        return TunnelDecision{0, QString::fromLatin1(kDefaultClientAddress)};
    };
}

std::optional<std::uint32_t> SimMachine::toNet(const QString& dotted) {
    return dottedQuad(dotted);
}

QString SimMachine::toDotted(std::uint32_t netOrder) {
    return dottedText(netOrder);
}

// --- registry ---

QByteArray SimMachine::secretKey() const {
    std::lock_guard lock(mutex_);
    return secretKey_;
}

// The stored key is kept when its size matches the offered key, and whichever key is kept is
// returned. If a 32-byte key is stored, a later 32-byte create returns the first key unchanged,
// while an offer of a different size replaces it.
QByteArray SimMachine::createSecretKey(const QByteArray& key) {
    std::lock_guard lock(mutex_);
    if (secretKey_.size() != key.size())
        secretKey_ = key;
    return secretKey_;
}

// Each registry call locks the machine before it reaches the hive's RegistryTree, which does no
// locking of its own.
bool SimMachine::keyExists(Hive h, const QString& path) const {
    std::lock_guard lock(mutex_);
    return hive(h).keyExists(path);
}

bool SimMachine::createKey(Hive h, const QString& path) {
    std::lock_guard lock(mutex_);
    return hive(h).createKey(path);
}

std::optional<RegValue> SimMachine::readValue(Hive h, const QString& path,
                                              const QString& name) const {
    std::lock_guard lock(mutex_);
    return hive(h).readValue(path, name);
}

bool SimMachine::writeValue(Hive h, const QString& path, const QString& name,
                            const RegValue& value) {
    std::lock_guard lock(mutex_);
    return hive(h).writeValue(path, name, value);
}

bool SimMachine::deleteValue(Hive h, const QString& path, const QString& name) {
    std::lock_guard lock(mutex_);
    return hive(h).deleteValue(path, name);
}

QStringList SimMachine::valueNames(Hive h, const QString& path) const {
    std::lock_guard lock(mutex_);
    return hive(h).valueNames(path);
}

// --- IPv4 state ---

std::optional<std::vector<RouteRow>> SimMachine::routes() const {
    std::lock_guard lock(mutex_);
    // With tablesReadable_ false, all three table readers return nullopt, but adapters() still
    // answers.
    if (!tablesReadable_)
        return std::nullopt;
    // The stored rows stay in insertion order; only the returned copy is sorted.
    std::vector<RouteRow> rows = routes_;
    sortRouteRows(rows);
    return rows;
}

std::optional<std::vector<AddressRow>> SimMachine::addresses() const {
    std::lock_guard lock(mutex_);
    if (!tablesReadable_)
        return std::nullopt;
    std::vector<AddressRow> rows = addresses_;
    sortAddressRows(rows);
    return rows;
}

std::optional<std::vector<NeighbourRow>> SimMachine::neighbours() const {
    std::lock_guard lock(mutex_);
    if (!tablesReadable_)
        return std::nullopt;
    return neighbours_;
}

std::vector<AdapterInfo> SimMachine::adapters() const {
    std::lock_guard lock(mutex_);
    std::vector<AdapterInfo> list;
    for (const Adapter& a : adapters_)
        list.push_back(a.info);
    return list;
}

bool SimMachine::hasAdapterLocked(std::uint32_t index) const {
    return std::any_of(adapters_.begin(), adapters_.end(),
                       [index](const Adapter& a) { return a.info.index == index; });
}

bool SimMachine::addRoute(const RouteRow& row) {
    std::lock_guard lock(mutex_);
    if (!hasAdapterLocked(row.ifIndex) || (row.dest & ~row.mask) != 0)
        return false;
    // A row whose four identity fields match an existing row is refused, even if its protocol or
    // metric differ.
    if (std::any_of(routes_.begin(), routes_.end(),
                    [&row](const RouteRow& r) { return sameRoute(r, row); }))
        return false;
    routes_.push_back(row);
    return true;
}

bool SimMachine::deleteRoute(const RouteRow& row) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(routes_.begin(), routes_.end(),
                                 [&row](const RouteRow& r) { return sameRoute(r, row); });
    if (it == routes_.end())
        return false;
    routes_.erase(it);
    return true;
}

void SimMachine::setTablesReadable(bool readable) {
    std::lock_guard lock(mutex_);
    tablesReadable_ = readable;
}

bool SimMachine::addTunnelAdapter(std::uint32_t index, const QString& address, const QString& name,
                                  bool takeDefaultRoute) {
    std::lock_guard lock(mutex_);
    return addTunnelAdapterLocked(index, address, name, takeDefaultRoute);
}

bool SimMachine::addTunnelAdapterLocked(std::uint32_t index, const QString& address,
                                        const QString& name, bool takeDefaultRoute) {
    const auto addr = toNet(address);
    // Refuses an address that does not parse or is zero, index 0, an empty name, or an index or
    // name already in use.
    if (!addr || *addr == 0 || index == 0 || name.isEmpty() || hasAdapterLocked(index) ||
        std::any_of(adapters_.begin(), adapters_.end(),
                    [&name](const Adapter& a) { return a.info.name == name; }))
        return false;
    // A tunnel gets a /32 host route to its own address. When asked, it also gets a default route
    // through itself with metric 1, below the LAN's 25.
    const std::uint32_t hostMask = 0xffffffffu;
    AdapterInfo info;
    info.name = name;
    info.description = QStringLiteral("WAN (PPP/SLIP) Interface");
    info.index = index;
    info.mac = QByteArray::fromHex("005345000000");
    info.addresses = {{address, QStringLiteral("255.255.255.255")}};
    adapters_.push_back({info, true});
    addresses_.push_back({*addr, index, hostMask});
    routes_.push_back(makeRoute(*addr, hostMask, *addr, index, kTypeDirect, kProtoNetMgmt, 1));
    if (takeDefaultRoute)
        routes_.push_back(makeRoute(0, 0, *addr, index, kTypeDirect, kProtoNetMgmt, 1));
    // Removing the adapter later leaves this registry key in place.
    localMachine_.createKey(kInterfacesKey + name);
    return true;
}

bool SimMachine::removeTunnelAdapter(std::uint32_t index) {
    std::lock_guard lock(mutex_);
    return removeTunnelAdapterLocked(index);
}

bool SimMachine::removeTunnelAdapterLocked(std::uint32_t index) {
    const auto it = std::find_if(adapters_.begin(), adapters_.end(), [index](const Adapter& a) {
        // Only tunnel adapters match; the LAN and loopback adapters are never removed here.
        return a.tunnel && a.info.index == index;
    });
    if (it == adapters_.end())
        return false;
    adapters_.erase(it);
    // Every address, route and neighbour on the interface goes too, including routes added through
    // addRoute.
    std::erase_if(addresses_, [index](const AddressRow& r) { return r.ifIndex == index; });
    std::erase_if(routes_, [index](const RouteRow& r) { return r.ifIndex == index; });
    std::erase_if(neighbours_, [index](const NeighbourRow& r) { return r.ifIndex == index; });
    return true;
}

// --- dial-up service ---

bool SimMachine::writeRasEntry(const RasEntry& entry) {
    // Blank names are refused before locking. Writing "Work" after "work" replaces the entry and
    // its stored spelling.
    if (entry.name.trimmed().isEmpty())
        return false;
    std::lock_guard lock(mutex_);
    phoneBook_[fold(entry.name)] = entry;
    return true;
}

std::optional<RasEntry> SimMachine::rasEntry(const QString& name) const {
    std::lock_guard lock(mutex_);
    const auto it = phoneBook_.find(fold(name));
    if (it == phoneBook_.end())
        return std::nullopt;
    return it->second;
}

bool SimMachine::deleteRasEntry(const QString& name) {
    std::lock_guard lock(mutex_);
    // Any saved dial parameters are dropped as well, even when no entry existed.
    dialParams_.erase(fold(name));
    return phoneBook_.erase(fold(name)) > 0;
}

QStringList SimMachine::rasEntryNames() const {
    std::lock_guard lock(mutex_);
    QStringList names;
    for (const auto& [key, entry] : phoneBook_)
        names << entry.name;
    return names;
}

bool SimMachine::setRasDialParams(const RasDialParams& params) {
    std::lock_guard lock(mutex_);
    // Parameters are saved only for an entry already in the phone book.
    if (!phoneBook_.count(fold(params.entryName)))
        return false;
    dialParams_[fold(params.entryName)] = params;
    return true;
}

std::optional<RasDialParams> SimMachine::rasDialParams(const QString& entryName) const {
    std::lock_guard lock(mutex_);
    const auto it = dialParams_.find(fold(entryName));
    if (it == dialParams_.end())
        return std::nullopt;
    return it->second;
}

void SimMachine::setTunnelAuthority(TunnelAuthority authority) {
    std::lock_guard lock(mutex_);
    authority_ = std::move(authority);
}

TunnelAuthority SimMachine::tunnelAuthority() const {
    std::lock_guard lock(mutex_);
    return authority_;
}

void SimMachine::setDialsHang(bool hang) {
    std::lock_guard lock(mutex_);
    dialsHang_ = hang;
}

bool SimMachine::dialsHang() const {
    std::lock_guard lock(mutex_);
    return dialsHang_;
}

void SimMachine::setDialStepMs(int ms) {
    std::lock_guard lock(mutex_);
    // Negative steps are clamped to 0.
    dialStepMs_ = std::max(0, ms);
}

int SimMachine::dialStepMs() const {
    std::lock_guard lock(mutex_);
    return dialStepMs_;
}

// error may be null. The connection holds a copy of the entry made at dial time, so later
// phone-book edits do not change a dial already under way.
RasHandle SimMachine::beginDial(const QString& entryName, std::uint32_t* error) {
    std::lock_guard lock(mutex_);
    const auto it = phoneBook_.find(fold(entryName));
    if (it == phoneBook_.end()) {
        if (error)
            *error = kErrorCannotFindEntry;
        return 0;
    }
    const RasHandle handle = nextHandle_++;
    Connection c;
    c.entryName = it->second.name;
    c.entry = it->second;
    c.countFrom = Clock::now();
    connections_.emplace(handle, std::move(c));
    if (error)
        *error = 0;
    return handle;
}

bool SimMachine::advanceDial(RasHandle handle, std::uint32_t state) {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    // The state moves only while the dial is live: not hung up, not failed and not yet connected.
    if (it == connections_.end() || it->second.hungUp || it->second.error != 0 ||
        it->second.connectedAt)
        return false;
    it->second.state = state;
    return true;
}

std::optional<std::pair<RasEntry, RasDialParams>> SimMachine::dialInputs(RasHandle handle) const {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    if (it == connections_.end())
        return std::nullopt;
    // Without saved parameters the defaults are used, but the entry name is always set to the
    // connection's spelling.
    RasDialParams params;
    const auto p = dialParams_.find(fold(it->second.entryName));
    if (p != dialParams_.end())
        params = p->second;
    params.entryName = it->second.entryName;
    return std::make_pair(it->second.entry, params);
}

std::optional<std::uint32_t> SimMachine::finishDial(RasHandle handle,
                                                    const TunnelDecision& decision) {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    // Only a live, unfinished dial is decided; a second finishDial on the same handle returns
    // nullopt.
    if (it == connections_.end() || it->second.hungUp || it->second.error != 0 ||
        it->second.connectedAt)
        return std::nullopt;
    Connection& c = it->second;
    std::uint32_t error = decision.error;
    if (error == 0) {
        // Takes the first free index from nextTunnelIndex_ upward: if it is 20 and 20 is taken,
        // the tunnel gets 21 and the next search starts at 22.
        std::uint32_t index = nextTunnelIndex_;
        while (hasAdapterLocked(index))
            ++index;
        if (addTunnelAdapterLocked(index, decision.clientAddress,
                                   QStringLiteral("sim-ppp%1").arg(index),
                                   c.entry.remoteDefaultGateway)) {
            nextTunnelIndex_ = index + 1;
            c.tunnelIndex = index;
            c.clientAddress = decision.clientAddress;
            c.state = rasstate::Connected;
            c.connectedAt = Clock::now();
            // Counting restarts at connect time, so the steady traffic covers only connected time.
            c.countFrom = *c.connectedAt;
            return 0;
        }
        // No usable address for this end: IP negotiation failed.
        error = kErrorNoIpProjection;
    }
    // The stored error makes later advanceDial and finishDial calls refuse this handle; the state
    // stays as the last advanceDial left it.
    c.error = error;
    return error;
}

RasStatus SimMachine::connectionStatus(RasHandle handle) const {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    if (it == connections_.end())
        return RasStatus{rasstate::Disconnected, rasErrorInvalidHandle, QString()};
    return RasStatus{it->second.state, it->second.error, it->second.entry.deviceName};
}

QString SimMachine::clientAddress(RasHandle handle) const {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    if (it == connections_.end() || it->second.state != rasstate::Connected)
        return QString();
    return it->second.clientAddress;
}

std::optional<RasStatistics> SimMachine::statistics(RasHandle handle) const {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    if (it == connections_.end())
        return std::nullopt;
    const Connection& c = it->second;
    RasStatistics s;
    // Before connecting, a default-constructed RasStatistics is returned.
    if (!c.connectedAt)
        return s;
    // An ended connection counts only up to endedAt, so its figures stop growing.
    const auto until = c.endedAt.value_or(Clock::now());
    const auto ms = [](Clock::duration d) {
        // Negative durations are clamped to 0.
        return std::uint64_t(std::max<std::int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
    };
    const std::uint64_t counted = ms(until - c.countFrom);
    // 32-bit counters wrap, as the system's do.
    s.bytesXmited = std::uint32_t(counted * kSentPerSecond / 1000 + c.extraSent);
    s.bytesRcved = std::uint32_t(counted * kReceivedPerSecond / 1000 + c.extraReceived);
    s.connectDurationMs = std::uint32_t(ms(until - *c.connectedAt));
    return s;
}

bool SimMachine::resetStatistics(RasHandle handle) {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    if (it == connections_.end())
        return false;
    Connection& c = it->second;
    // Counting restarts now, or at the end time for an ended connection, which then reads zero
    // traffic. connectDurationMs is unaffected.
    c.countFrom = c.endedAt.value_or(Clock::now());
    c.extraSent = 0;
    c.extraReceived = 0;
    return true;
}

// Shared by hangUp and dropConnection. endedAt is set only once, and only for a connection that
// was connected.
void SimMachine::endConnectionLocked(Connection& c) {
    if (c.tunnelIndex != 0)
        removeTunnelAdapterLocked(c.tunnelIndex);
    c.tunnelIndex = 0;
    if (c.connectedAt && !c.endedAt)
        c.endedAt = Clock::now();
    c.state = rasstate::Disconnected;
}

bool SimMachine::hangUp(RasHandle handle) {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    if (it == connections_.end())
        return false;
    endConnectionLocked(it->second);
    // The dial error is cleared and hungUp is set, so advanceDial and finishDial refuse the handle
    // and connections() omits it. The record stays until releaseConnection.
    it->second.error = 0;
    it->second.hungUp = true;
    return true;
}

void SimMachine::releaseConnection(RasHandle handle) {
    std::lock_guard lock(mutex_);
    // Only the record is erased: endConnectionLocked is not run, so a connected handle's tunnel
    // adapter stays.
    connections_.erase(handle);
}

std::vector<RasConnection> SimMachine::connections() const {
    std::lock_guard lock(mutex_);
    std::vector<RasConnection> list;
    for (const auto& [handle, c] : connections_)
        if (!c.hungUp && c.state != rasstate::Disconnected)
            list.push_back({handle, c.entryName});
    return list;
}

bool SimMachine::dropConnection(RasHandle handle) {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    // Unlike hangUp, hungUp stays false, but the Disconnected state keeps the connection out of
    // connections().
    if (it == connections_.end() || it->second.state != rasstate::Connected)
        return false;
    endConnectionLocked(it->second);
    return true;
}

bool SimMachine::addTraffic(RasHandle handle, std::uint32_t sent, std::uint32_t received) {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    if (it == connections_.end() || it->second.state != rasstate::Connected)
        return false;
    // Extras add to the steady rate until resetStatistics clears them.
    it->second.extraSent += sent;
    it->second.extraReceived += received;
    return true;
}

} // namespace vc
