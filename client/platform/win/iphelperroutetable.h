#pragma once

#include "client/platform/routetable.h"

namespace vc {

// The IPv4 tables through IP Helper: forward, address and neighbour tables,
// adapter addresses, and creating and deleting forward entries. Windows has no
// mark for a route's author, so clientRoutes() stays unknown (nullopt).
class IpHelperRouteTable : public RouteTable {
public:
    std::optional<std::vector<RouteRow>> routes() const override;
    std::optional<std::vector<AddressRow>> addresses() const override;
    std::optional<std::vector<NeighbourRow>> neighbours() const override;
    std::vector<AdapterInfo> adapters() const override;
    bool addRoute(const RouteRow& row) override;
    bool deleteRoute(const RouteRow& row) override;
};

} // namespace vc
