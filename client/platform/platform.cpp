/*
 * Builds a Platform from a deployment configuration, choosing for each seam between a Linux
 * backend and a simulated one by comparing the configured backend name with "linux". Sim backends
 * that take a machine share one SimMachine, made by a local lambda the first time one of them asks
 * and kept in the Platform. Dial-up and browser data get simulated backends whatever the
 * configuration says. The file registry's store lives under the directory storeRootFor picks.
 */
#include "client/platform/platform.h"

#include "client/platform/linux/fileregistry.h"
#include "client/platform/linux/linuxicmp.h"
#include "client/platform/linux/linuxprocesslist.h"
#include "client/platform/linux/linuxservicecontrol.h"
#include "client/platform/linux/linuxshell.h"
#include "client/platform/linux/netlinkroutetable.h"
#include "client/platform/linux/x11hotkey.h"
#include "client/platform/sim/simbrowserdata.h"
#include "client/platform/sim/simhotkey.h"
#include "client/platform/sim/simicmp.h"
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simprocesslist.h"
#include "client/platform/sim/simras.h"
#include "client/platform/sim/simregistry.h"
#include "client/platform/sim/simroutetable.h"
#include "client/platform/sim/simservicecontrol.h"
#include "client/platform/sim/simshell.h"

#include <QStandardPaths>

namespace vc {

namespace {

// The comparison is exact and case-sensitive, so any other value, including an empty one, selects
// the simulated backend.
bool isLinux(const QString& backend) {
    return backend == QLatin1String("linux");
}

} // namespace

// An explicit storeRoot wins; otherwise the store is the "store" subdirectory of Qt's
// per-application writable data location.
QString storeRootFor(const DeployConfig& config) {
    if (!config.storeRoot.isEmpty())
        return config.storeRoot;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/store");
}

std::unique_ptr<Platform> makePlatform(const DeployConfig& config) {
    auto p = std::make_unique<Platform>();
    // Made on first use, so a configuration without sim backends has no machine.
    const auto machine = [&p] {
        // Later calls return the same shared pointer, so every sim backend works on one machine.
        if (!p->machine)
            p->machine = std::make_shared<SimMachine>();
        return p->machine;
    };

    if (isLinux(config.registryBackend))
        p->registry = std::make_unique<FileRegistry>(storeRootFor(config));
    else
        p->registry = std::make_unique<SimRegistry>(machine());

    // The real routing table only where asked for: the tests run it inside a
    // private network namespace.
    if (isLinux(config.routeBackend))
        p->routes = std::make_unique<NetlinkRouteTable>();
    else
        p->routes = std::make_unique<SimRouteTable>(machine());
    // No Linux backend yet for these: the simulated machine stands in.
    p->ras = std::make_unique<SimRas>(machine());
    if (isLinux(config.icmpBackend))
        p->icmp = std::make_unique<LinuxIcmp>();
    else
        p->icmp = std::make_unique<SimIcmp>();
    if (isLinux(config.hotkeyBackend))
        p->hotKey = std::make_unique<X11HotKey>();
    else
        p->hotKey = std::make_unique<SimHotKey>();
    p->browser = std::make_unique<SimBrowserData>();

    // One setting drives both services and the process list, so the two are always of the same
    // kind.
    if (isLinux(config.serviceBackend)) {
        p->services = std::make_unique<LinuxServiceControl>();
        p->processes = std::make_unique<LinuxProcessList>();
    } else {
        p->services = std::make_unique<SimServiceControl>();
        p->processes = std::make_unique<SimProcessList>();
    }

    if (isLinux(config.shellBackend))
        p->shell = std::make_unique<LinuxShell>();
    else
        p->shell = std::make_unique<SimShell>();
    return p;
}

} // namespace vc
