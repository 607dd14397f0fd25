/*
 * Declares the RouteTable backed by a SimMachine: the route, address, neighbour and adapter views
 * and both route edits act on that one machine, whose identity also names this table.
 */
#pragma once

#include "client/platform/routetable.h"
#include "client/platform/sim/simmachine.h"

#include <memory>

namespace vc {

// The RouteTable seam on the simulated machine's IPv4 state.
class SimRouteTable : public RouteTable {
public:
    explicit SimRouteTable(std::shared_ptr<SimMachine> machine);

    std::optional<std::vector<RouteRow>> routes() const override;
    std::optional<std::vector<AddressRow>> addresses() const override;
    std::optional<std::vector<NeighbourRow>> neighbours() const override;
    std::vector<AdapterInfo> adapters() const override;
    bool addRoute(const RouteRow& row) override;
    bool deleteRoute(const RouteRow& row) override;
    QString identity() const override { return machine_->identity(); }

private:
    std::shared_ptr<SimMachine> machine_;
};

} // namespace vc
