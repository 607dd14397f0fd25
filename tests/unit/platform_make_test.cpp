/*
 * Checks that makePlatform builds each platform seam from the backends a DeployConfig names, by
 * way of backendChoiceFor. With every backend set to sim, the seams share one SimMachine, so state
 * written through one (registry, dial-up) is seen through another (machine, routes). With the
 * defaults plus a Linux service backend, Linux classes fill the seams that have them while routes
 * and dial-up stay simulated. storeRootFor supplies the folder for the file registry.
 */
#include "client/common/deployconfig.h"
#include "client/platform/factory/makeplatform.h"
#include "client/platform/linux/fileregistry.h"
#include "client/platform/linux/linuxservicecontrol.h"
#include "client/platform/linux/linuxshell.h"
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simras.h"
#include "client/platform/sim/simregistry.h"
#include "client/platform/sim/simroutetable.h"
#include "client/platform/sim/simservicecontrol.h"
#include "client/platform/sim/simshell.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// True when the owned object's dynamic type is T or derives from it. A null pointer gives false,
// because dynamic_cast of null is null.
template <typename T, typename U> bool is(const std::unique_ptr<U>& p) {
    return dynamic_cast<T*>(p.get()) != nullptr;
}

TEST(MakePlatform, AllSimSharesOneMachine) {
    vc::DeployConfig c;
    c.registryBackend = c.routeBackend = c.rasBackend = c.icmpBackend = c.serviceBackend =
        c.hotkeyBackend = c.shellBackend = c.browserBackend = QStringLiteral("sim");
    const auto p = vc::makePlatform(vc::backendChoiceFor(c));
    ASSERT_TRUE(p->machine);
    EXPECT_TRUE(is<vc::SimRegistry>(p->registry));
    EXPECT_TRUE(is<vc::SimServiceControl>(p->services));
    EXPECT_TRUE(is<vc::SimShell>(p->shell));
    ASSERT_TRUE(p->icmp && p->processes && p->hotKey && p->browser);

    // A write through the seam lands in the machine that the routes and dial-up use.
    ASSERT_TRUE(p->registry->createKey(vc::Hive::CurrentUser, QStringLiteral("Software\\x")));
    // Created as Software\\x but found as software\\X: the machine matches key names
    // case-insensitively and is the same one behind the registry seam.
    EXPECT_TRUE(p->machine->keyExists(vc::Hive::CurrentUser, QStringLiteral("software\\X")));

    // A dial through the Ras seam shows its tunnel in the route seam.
    p->machine->setDialStepMs(1);
    vc::RasEntry e;
    e.name = QStringLiteral("e1");
    ASSERT_TRUE(p->ras->writeEntry(e));
    std::uint32_t error = 0;
    const auto h = p->ras->dial(e.name, {}, &error);
    ASSERT_NE(h, 0u);
    QDeadlineTimer deadline(5000);
    while (p->ras->status(h).state != vc::rasstate::Connected && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The connected tunnel shows up as an adapter whose first address is 10.77.0.2. value(0)
    // yields an empty entry for adapters without addresses, so those simply don't match.
    const auto adapters = p->routes->adapters();
    EXPECT_TRUE(std::any_of(adapters.begin(), adapters.end(), [](const vc::AdapterInfo& a) {
        return a.addresses.value(0).address == QStringLiteral("10.77.0.2");
    }));
}

TEST(MakePlatform, LinuxBackendsWhereTheyExistSimForTheRest) {
    QTemporaryDir dir;
    vc::DeployConfig c; // defaults: registry, icmp, hotkey, shell, browser "linux"
    c.serviceBackend = QStringLiteral("linux");
    c.storeRoot = dir.path();
    const auto p = vc::makePlatform(vc::backendChoiceFor(c));
    ASSERT_TRUE(is<vc::FileRegistry>(p->registry));
    EXPECT_EQ(dynamic_cast<vc::FileRegistry&>(*p->registry).root(), dir.path());
    EXPECT_TRUE(is<vc::LinuxShell>(p->shell));
    EXPECT_TRUE(is<vc::LinuxServiceControl>(p->services));
    // The Linux service control is expected to report no manager, and the process seam to list
    // nothing.
    EXPECT_FALSE(p->services->managerAvailable());
    EXPECT_TRUE(p->processes->snapshot().empty());
    // Routes and dial-up have no Linux backend yet.
    EXPECT_TRUE(is<vc::SimRouteTable>(p->routes));
    EXPECT_TRUE(is<vc::SimRas>(p->ras));
    ASSERT_TRUE(p->machine);
    // The window code may swap a backend in afterwards.
    p->shell = std::make_unique<vc::SimShell>();
    EXPECT_TRUE(is<vc::SimShell>(p->shell));
}

TEST(MakePlatform, StoreRootDefaultsToTheUsersDataFolder) {
    vc::DeployConfig c;
    // The default ends in /store and is longer than /store alone. An explicit storeRoot is
    // returned unchanged.
    EXPECT_TRUE(vc::storeRootFor(c).endsWith(QStringLiteral("/store")));
    EXPECT_GT(vc::storeRootFor(c).size(), 6);
    c.storeRoot = QStringLiteral("/x/y");
    EXPECT_EQ(vc::storeRootFor(c), QStringLiteral("/x/y"));
}

} // namespace
