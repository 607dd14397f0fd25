#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

namespace vc {

// Values of the row fields, numbered as the forwarding table numbers them.
namespace routerow {
inline constexpr std::uint32_t kTypeDirect = 3;   // on-link
inline constexpr std::uint32_t kTypeIndirect = 4; // via a gateway
inline constexpr std::uint32_t kProtoLocal = 2;
inline constexpr std::uint32_t kProtoNetMgmt = 3;
inline constexpr std::uint32_t kProtoIcmp = 4;
inline constexpr std::uint32_t kNeighbourInvalid = 2;
inline constexpr std::uint32_t kNeighbourDynamic = 3;
inline constexpr std::uint32_t kNeighbourStatic = 4;
} // namespace routerow

// One row of the IPv4 forwarding table, field for field as the client's route
// code handles it. Addresses and masks are in network byte order.
struct RouteRow {
    std::uint32_t dest = 0;
    std::uint32_t mask = 0;
    std::uint32_t policy = 0;
    std::uint32_t nextHop = 0;
    std::uint32_t ifIndex = 0;
    std::uint32_t type = 0;  // 3 = direct (on-link), 4 = via a gateway
    std::uint32_t proto = 0; // 3 = static (net management)
    std::uint32_t age = 0;
    std::uint32_t nextHopAS = 0;
    std::int32_t metric[5] = {-1, -1, -1, -1, -1};
    // The system's own protocol number as read (Linux rtm_protocol), so a removed
    // route can go back exactly as it was; 0 when the backend has none.
    std::uint32_t origin = 0;
    bool operator==(const RouteRow&) const = default;
};

struct AddressRow {
    std::uint32_t addr = 0; // network byte order
    std::uint32_t ifIndex = 0;
    std::uint32_t mask = 0; // network byte order
    bool operator==(const AddressRow&) const = default;
};

struct NeighbourRow {
    std::uint32_t ifIndex = 0;
    QByteArray physAddr;
    std::uint32_t addr = 0; // network byte order
    std::uint32_t type = 0; // 3 = dynamic, 4 = static
    bool operator==(const NeighbourRow&) const = default;
};

struct AdapterAddress {
    QString address; // dotted
    QString mask;    // dotted
    bool operator==(const AdapterAddress&) const = default;
};

struct AdapterInfo {
    QString name; // stable identifier; the DNS settings are stored under it
    QString description;
    std::uint32_t index = 0;
    QByteArray mac;
    QList<AdapterAddress> addresses;
    QString gateway; // first gateway, dotted; empty when none
    bool operator==(const AdapterInfo&) const = default;
};

// The machine's IPv4 routing state. A table that cannot be read is nullopt;
// an empty table is an empty vector.
class RouteTable {
public:
    virtual ~RouteTable() = default;
    // Sorted by destination (ascending, as numbers), then protocol, policy and next hop,
    // so a default route comes first.
    virtual std::optional<std::vector<RouteRow>> routes() const = 0;
    virtual std::optional<std::vector<AddressRow>> addresses() const = 0;
    virtual std::optional<std::vector<NeighbourRow>> neighbours() const = 0;
    virtual std::vector<AdapterInfo> adapters() const = 0;
    virtual bool addRoute(const RouteRow& row) = 0;
    virtual bool deleteRoute(const RouteRow& row) = 0;
    // Puts back a row exactly as routes() read it (its own origin, not marked as
    // the client's), where addRoute marks every row it adds.
    virtual bool restoreRoute(const RouteRow& row) { return addRoute(row); }
    // The rows addRoute marked as the client's; nullopt where the backend marks none.
    virtual std::optional<std::vector<RouteRow>> clientRoutes() const { return std::nullopt; }
    // Names this very table: equal only for the same table in the same boot, so
    // a change journal replays a killed run's changes on nothing else. A backend
    // that cannot tell gives a new name each time: nothing is ever replayed.
    virtual QString identity() const {
        return QStringLiteral("unknown ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
};

} // namespace vc
