#include "client/platform/factory/makeplatform.h"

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

namespace vc {

std::unique_ptr<Platform> makePlatform(const BackendChoice& choice) {
    auto p = std::make_unique<Platform>();
    // Made on first use, so a configuration without sim backends has no machine.
    const auto machine = [&p] {
        if (!p->machine)
            p->machine = std::make_shared<SimMachine>();
        return p->machine;
    };

    if (choice.registry == Backend::Native)
        p->registry = std::make_unique<FileRegistry>(choice.storeRoot);
    else
        p->registry = std::make_unique<SimRegistry>(machine());

    // The real routing table only where asked for: the tests run it inside a
    // private network namespace.
    if (choice.routes == Backend::Native)
        p->routes = std::make_unique<NetlinkRouteTable>();
    else
        p->routes = std::make_unique<SimRouteTable>(machine());
    // No Linux backend yet for these: the simulated machine stands in.
    p->ras = std::make_unique<SimRas>(machine());
    if (choice.icmp == Backend::Native)
        p->icmp = std::make_unique<LinuxIcmp>();
    else
        p->icmp = std::make_unique<SimIcmp>();
    if (choice.hotKey == Backend::Native)
        p->hotKey = std::make_unique<X11HotKey>();
    else
        p->hotKey = std::make_unique<SimHotKey>();
    p->browser = std::make_unique<SimBrowserData>();

    if (choice.services == Backend::Native) {
        p->services = std::make_unique<LinuxServiceControl>();
        p->processes = std::make_unique<LinuxProcessList>();
    } else {
        p->services = std::make_unique<SimServiceControl>();
        p->processes = std::make_unique<SimProcessList>();
    }

    if (choice.shell == Backend::Native)
        p->shell = std::make_unique<LinuxShell>();
    else
        p->shell = std::make_unique<SimShell>();
    return p;
}

} // namespace vc
