#pragma once

#include "client/platform/browserdata.h"
#include "client/platform/hotkey.h"
#include "client/platform/icmp.h"
#include "client/platform/identity.h"
#include "client/platform/keystore.h"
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
    std::unique_ptr<Identity> identity;
    // Beside the registry's store: on the simulated machine when the registry is.
    std::unique_ptr<KeyStore> keys;
};

// Which backend each seam gets: the simulated one, or the one of the system
// the program is built for. The dial-up seam has only the simulated one.
enum class Backend { Sim, Native };
struct BackendChoice {
    Backend registry = Backend::Sim;
    Backend routes = Backend::Sim;
    Backend ras = Backend::Sim; // dial-up
    Backend icmp = Backend::Sim;
    Backend services = Backend::Sim; // service control and the process list
    Backend hotKey = Backend::Sim;
    Backend shell = Backend::Sim;
    Backend identity = Backend::Sim; // the machine's names and its resolver
    Backend browser = Backend::Sim;  // the system browser's version, cookies and cache
    QString storeRoot;               // the native registry's file store and the secrets' key
};

} // namespace vc
