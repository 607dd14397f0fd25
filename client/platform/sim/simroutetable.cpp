/*
 * Passes each RouteTable query and change straight to the shared simulated machine; nullopt
 * results and false returns are the machine's own, not added here.
 */
#include "client/platform/sim/simroutetable.h"

namespace vc {

// Shares ownership of the machine with the other seams built on it.
SimRouteTable::SimRouteTable(std::shared_ptr<SimMachine> machine) : machine_(std::move(machine)) {}

std::optional<std::vector<RouteRow>> SimRouteTable::routes() const {
    return machine_->routes();
}

std::optional<std::vector<AddressRow>> SimRouteTable::addresses() const {
    return machine_->addresses();
}

std::optional<std::vector<NeighbourRow>> SimRouteTable::neighbours() const {
    return machine_->neighbours();
}

std::vector<AdapterInfo> SimRouteTable::adapters() const {
    return machine_->adapters();
}

bool SimRouteTable::addRoute(const RouteRow& row) {
    return machine_->addRoute(row);
}

bool SimRouteTable::deleteRoute(const RouteRow& row) {
    return machine_->deleteRoute(row);
}

} // namespace vc
