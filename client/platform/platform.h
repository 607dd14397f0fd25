#pragma once

#include "client/common/deployconfig.h"
#include "client/platform/browserdata.h"
#include "client/platform/hotkey.h"
#include "client/platform/icmp.h"
#include "client/platform/ras.h"
#include "client/platform/registry.h"
#include "client/platform/routetable.h"
#include "client/platform/servicecontrol.h"
#include "client/platform/shell.h"

#include <memory>

namespace vc {

class SimMachine;

// One backend per seam. Any backend may be replaced after makePlatform (the
// window code puts its browser-profile backend in place of the default one).
struct Platform {
    // The simulated machine the sim backends share; null when none is in use.
    std::shared_ptr<SimMachine> machine;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<RouteTable> routes;
    std::unique_ptr<Ras> ras;
    std::unique_ptr<Icmp> icmp;
    std::unique_ptr<ServiceControl> services;
    std::unique_ptr<ProcessList> processes;
    std::unique_ptr<HotKey> hotKey;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<BrowserData> browser;
};

// The file store of the registry: DeployConfig::storeRoot, or "store" in the
// user's application data folder when that is empty.
QString storeRootFor(const DeployConfig& config);

// Backends as the configuration names them ("sim" or "linux"). Seams without a
// Linux backend yet (ras, hotkey, browser) use the simulated one.
// The Ras backend must be made on the UI thread: its dial steps run there.
std::unique_ptr<Platform> makePlatform(const DeployConfig& config);

} // namespace vc
