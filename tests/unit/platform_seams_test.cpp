/*
 * Tests the seams between the platform layer and its backends. ICMP echo runs through the
 * simulated and Linux backends, both directly and through the echo engine each one makes, and the
 * results must give the same status. It also checks which engine type each backend picks and the
 * identity strings of route tables and registries built by makePlatform or FileRegistry. It checks
 * that the simulated key store belongs to one platform instance and how the simulated resolver
 * handles names.
 */
#include "client/common/secretbox.h"
#include "client/platform/factory/makeplatform.h"
#include "client/platform/linux/fileregistry.h"
#include "client/platform/linux/linuxicmp.h"
#include "client/platform/muxechoengine.h"
#include "client/platform/sim/simicmp.h"
#include "client/platform/sim/simidentity.h"
#include "client/platform/threadedechoengine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>

namespace {

using vc::EchoStatus;

// Callers tell failures apart by the status alone, whatever the backend words.
TEST(EchoStatus, EveryBackendAndEngineSaysWhyAnEchoFailed) {
    vc::SimIcmp sim;
    sim.setTimeout(QStringLiteral("127.0.0.8"));
    vc::LinuxIcmp linuxIcmp;
    const struct {
        const char* host;
        int size;
        int ttl;
        EchoStatus status;
        bool simOnly; // needs a silent address, which only the script gives here
    } cases[] = {
        {"127.0.0.1", -1, 64, EchoStatus::Invalid, false},
        {"127.0.0.1", 56, 0, EchoStatus::Invalid, false},
        {"", 56, 64, EchoStatus::Unresolved, false},
        {"   ", 56, 64, EchoStatus::Unresolved, false},
        {"127.0.0.8", 56, 64, EchoStatus::TimedOut, true},
        {"127.0.0.1", 56, 64, EchoStatus::Ok, true},
    };
    // Both backends run through the same cases; the Linux backend skips the simOnly rows.
    for (vc::Icmp* icmp : {static_cast<vc::Icmp*>(&sim), static_cast<vc::Icmp*>(&linuxIcmp)}) {
        const auto engine = icmp->makeEchoEngine();
        for (const auto& c : cases) {
            if (c.simOnly && icmp != &sim)
                continue;
            const QString host = QString::fromLatin1(c.host);
            const vc::EchoReply direct = icmp->echo(host, c.size, c.ttl, 200);
            EXPECT_EQ(direct.status, c.status) << c.host << " " << c.size << " " << c.ttl;
            EXPECT_EQ(direct.ok, c.status == EchoStatus::Ok) << c.host;
            // A fresh promise is used for each case; get() blocks until the engine calls back, and
            // a second set_value on one promise would throw.
            std::promise<vc::EchoReply> done;
            engine->submit({host, c.size, c.ttl, 200},
                           [&done](const vc::EchoReply& r) { done.set_value(r); });
            EXPECT_EQ(done.get_future().get().status, c.status) << "engine: " << c.host;
        }
    }
}

TEST(EchoEngine, TheBackendPicksTheEngineThatSuitsIt) {
    vc::SimIcmp sim;
    vc::LinuxIcmp linuxIcmp;
    // The simulated backend makes a ThreadedEchoEngine and the Linux backend makes a
    // MuxEchoEngine; the cast gives null when the type differs.
    EXPECT_TRUE(dynamic_cast<vc::ThreadedEchoEngine*>(sim.makeEchoEngine().get()));
    EXPECT_TRUE(dynamic_cast<vc::MuxEchoEngine*>(linuxIcmp.makeEchoEngine().get()));
}

// A value-initialised BackendChoice; the identity check below shows that makePlatform builds
// simulated parts from it.
vc::BackendChoice allSim() {
    return {};
}

// The change journal replays on the same table and store only.
TEST(SeamIdentity, NamesTheTableAndTheStoreThatChangesWereMadeOn) {
    const auto a = vc::makePlatform(allSim());
    const auto b = vc::makePlatform(allSim());
    // Each platform's route-table identity is stable, equals its registry's store identity, and
    // differs between two platforms.
    EXPECT_TRUE(a->routes->identity().startsWith(QStringLiteral("sim ")));
    EXPECT_EQ(a->routes->identity(), a->registry->storeIdentity());
    EXPECT_EQ(a->routes->identity(), a->routes->identity());
    EXPECT_NE(a->routes->identity(), b->routes->identity());

    QTemporaryDir one;
    QTemporaryDir two;
    // For FileRegistry, the same directory gives the same identity across instances and a
    // different directory gives a different one.
    EXPECT_EQ(vc::FileRegistry(one.path()).storeIdentity(),
              vc::FileRegistry(one.path()).storeIdentity());
    EXPECT_NE(vc::FileRegistry(one.path()).storeIdentity(),
              vc::FileRegistry(two.path()).storeIdentity());
}

// On the simulated machine the key lives as long as the machine: a new box
// there reads what an old one protected, a box on another machine does not.
TEST(KeyStore, SimulatedKeyBelongsToItsMachine) {
    const auto machine = vc::makePlatform(allSim());
    const QString stored = vc::SecretBox(*machine->keys).protect(QStringLiteral("pw"));
    ASSERT_TRUE(vc::SecretBox::isProtected(stored));
    EXPECT_EQ(vc::SecretBox(*machine->keys).unprotect(stored), QStringLiteral("pw"));
    const auto other = vc::makePlatform(allSim());
    // A SecretBox on another simulated platform cannot open the value and returns an empty string.
    EXPECT_EQ(vc::SecretBox(*other->keys).unprotect(stored), QString());
}

TEST(SimIdentity, ResolvesWithoutAskingAnyone) {
    const vc::SimIdentity id;
    // hostAddress trims surrounding spaces, matches localhost regardless of case, and reports
    // unknown names as not found.
    EXPECT_EQ(id.hostAddress(QStringLiteral(" 127.1.2.3 ")).address, QStringLiteral("127.1.2.3"));
    EXPECT_EQ(id.hostAddress(QStringLiteral("LocalHost")).address, QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(id.hostAddress(QStringLiteral("line.example")).found);
    EXPECT_LE(id.computerName().size(), 15);
}

} // namespace
