/*
 * Builds a Platform in two passes. putNative fills the seams the choice marks native with backends
 * of the system built for, then makePlatform gives every seam still empty its simulated backend.
 * The registry, key store, route table and Ras simulations share one SimMachine, made only when
 * the first of them needs it. The browser seam comes after the registry because the native browser
 * data reads from it. On a system that is neither Linux nor Windows, putNative does nothing and
 * every seam is simulated.
 */
#include "client/platform/factory/makeplatform.h"

#include "client/platform/sim/simbrowserdata.h"
#include "client/platform/sim/simhotkey.h"
#include "client/platform/sim/simicmp.h"
#include "client/platform/sim/simidentity.h"
#include "client/platform/sim/simkeystore.h"
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simprocesslist.h"
#include "client/platform/sim/simras.h"
#include "client/platform/sim/simregistry.h"
#include "client/platform/sim/simroutetable.h"
#include "client/platform/sim/simservicecontrol.h"
#include "client/platform/sim/simshell.h"

#if defined(__linux__)
#include "client/platform/linux/filekeystore.h"
#include "client/platform/linux/fileregistry.h"
#include "client/platform/linux/linuxicmp.h"
#include "client/platform/linux/linuxidentity.h"
#include "client/platform/linux/linuxprocesslist.h"
#include "client/platform/linux/linuxservicecontrol.h"
#include "client/platform/linux/linuxshell.h"
#include "client/platform/linux/netlinkroutetable.h"
#include "client/platform/linux/x11hotkey.h"
#elif defined(_WIN32)
#include "client/platform/win/iphelperroutetable.h"
#include "client/platform/win/winbrowserdata.h"
#include "client/platform/win/winhotkey.h"
#include "client/platform/win/winicmp.h"
#include "client/platform/win/winidentity.h"
#include "client/platform/win/winkeystore.h"
#include "client/platform/win/winras.h"
#include "client/platform/win/winregistry.h"
#include "client/platform/win/winservicecontrol.h"
#include "client/platform/win/winshell.h"
#endif

namespace vc {

namespace {

// The backends of the system the program is built for; a seam without one
// keeps the simulated backend.
void putNative(Platform& p, const BackendChoice& choice) {
#if defined(__linux__)
    // One switch chooses both the registry and the key store, and on Linux both keep their data
    // under choice.storeRoot.
    if (choice.registry == Backend::Native) {
        p.registry = std::make_unique<FileRegistry>(choice.storeRoot);
        p.keys = std::make_unique<FileKeyStore>(choice.storeRoot);
    }
    // The real routing table only where asked for: the tests run it inside a
    // private network namespace.
    if (choice.routes == Backend::Native)
        p.routes = std::make_unique<NetlinkRouteTable>();
    if (choice.icmp == Backend::Native)
        p.icmp = std::make_unique<LinuxIcmp>();
    if (choice.hotKey == Backend::Native)
        p.hotKey = std::make_unique<X11HotKey>();
    // Service control and the process list likewise follow the single services switch.
    if (choice.services == Backend::Native) {
        p.services = std::make_unique<LinuxServiceControl>();
        p.processes = std::make_unique<LinuxProcessList>();
    }
    if (choice.shell == Backend::Native)
        p.shell = std::make_unique<LinuxShell>();
    if (choice.identity == Backend::Native)
        p.identity = std::make_unique<LinuxIdentity>();
#elif defined(_WIN32)
    // On Windows only the key store takes storeRoot; the registry backend is built without it.
    if (choice.registry == Backend::Native) {
        p.registry = std::make_unique<WinRegistry>();
        p.keys = std::make_unique<WinKeyStore>(choice.storeRoot);
    }
    if (choice.routes == Backend::Native)
        p.routes = std::make_unique<IpHelperRouteTable>();
    // choice.ras is read only here, so on Linux the Ras seam always ends up simulated.
    if (choice.ras == Backend::Native)
        p.ras = std::make_unique<WinRas>();
    if (choice.icmp == Backend::Native)
        p.icmp = std::make_unique<WinIcmp>();
    if (choice.hotKey == Backend::Native)
        p.hotKey = std::make_unique<WinHotKey>();
    if (choice.services == Backend::Native) {
        p.services = std::make_unique<WinServiceControl>();
        p.processes = std::make_unique<WinProcessList>();
    }
    if (choice.shell == Backend::Native)
        p.shell = std::make_unique<WinShell>();
    if (choice.identity == Backend::Native)
        p.identity = std::make_unique<WinIdentity>();
#else
    (void)p;
    (void)choice;
#endif
}

// The browser's data is read from the registry, so it comes once that is chosen.
std::unique_ptr<BrowserData> nativeBrowser([[maybe_unused]] const Registry& registry) {
#if defined(_WIN32)
    return std::make_unique<WinBrowserData>(registry);
#else
    // With nothing native here, makePlatform falls back to SimBrowserData.
    return nullptr;
#endif
}

} // namespace

std::unique_ptr<Platform> makePlatform(const BackendChoice& choice) {
    auto p = std::make_unique<Platform>();
    putNative(*p, choice);
    // Made on first use, so a configuration without sim backends has no machine.
    const auto machine = [&p] {
        if (!p->machine)
            p->machine = std::make_shared<SimMachine>();
        return p->machine;
    };
    // Unless putNative set a native registry, the simulated one is made here, before the browser
    // seam needs it.
    if (!p->registry)
        p->registry = std::make_unique<SimRegistry>(machine());
    if (!p->keys)
        p->keys = std::make_unique<SimKeyStore>(machine());
    if (!p->routes)
        p->routes = std::make_unique<SimRouteTable>(machine());
    if (!p->ras)
        p->ras = std::make_unique<SimRas>(machine());
    if (choice.browser == Backend::Native)
        p->browser = nativeBrowser(*p->registry);
    if (!p->browser)
        p->browser = std::make_unique<SimBrowserData>();
    // These simulations take no machine, so they never cause one to be made.
    if (!p->icmp)
        p->icmp = std::make_unique<SimIcmp>();
    if (!p->hotKey)
        p->hotKey = std::make_unique<SimHotKey>();
    if (!p->services)
        p->services = std::make_unique<SimServiceControl>();
    if (!p->processes)
        p->processes = std::make_unique<SimProcessList>();
    if (!p->shell)
        p->shell = std::make_unique<SimShell>();
    if (!p->identity)
        p->identity = std::make_unique<SimIdentity>();
    return p;
}

} // namespace vc
