/*
 * Drives SimRas, the simulated dial-up layer, against a SimMachine shared with the fixture. SetUp
 * cuts the dial step to 1 ms and writes one phone-book entry with its credentials. dial() starts a
 * connection and records every state callback in notes, while waitFor and pump give the
 * asynchronous steps time to run. The tests follow a dial through its states and through failures
 * injected by the machine's tunnel authority. They cover a hang-up before and after connecting, a
 * dropped tunnel, a dial that hangs, a missing entry, phone-book names and the default route a
 * remote-gateway entry adds.
 */
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simras.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

namespace {

using namespace vc::rasstate;

using vctest::waitFor;

// The predicate never holds, so waitFor always lasts the full ms, giving pending dial steps time
// to happen.
void pump(int ms) {
    waitFor([] { return false; }, ms);
}

// Note records one state callback; the defaulted == lets a test compare a whole callback sequence
// at once.
struct Note {
    vc::RasHandle handle;
    std::uint32_t state;
    std::uint32_t error;
    bool operator==(const Note&) const = default;
};

class SimRasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 1 ms step keeps a full seven-state dial short enough for the waits below.
        machine->setDialStepMs(1);
        vc::RasEntry entry;
        entry.name = QStringLiteral("0102030405");
        entry.server = QStringLiteral("127.0.0.5");
        ASSERT_TRUE(ras.writeEntry(entry));
        // Dial parameters are attached by entry name, so the entry has to be written first.
        ASSERT_TRUE(ras.setDialParams({entry.name, QStringLiteral("u1"), QStringLiteral("p1")}));
    }

    vc::RasHandle dial() {
        // error starts at 1, so the check for 0 proves that dial wrote it.
        std::uint32_t error = 1;
        const auto h = ras.dial(
            QStringLiteral("0102030405"),
            [this](vc::RasHandle hd, std::uint32_t s, std::uint32_t e) {
                notes.push_back({hd, s, e});
            },
            &error);
        EXPECT_EQ(error, 0u);
        EXPECT_NE(h, 0u);
        return h;
    }
    bool ended() const {
        // A dial has ended when it reaches Connected or reports a non-zero error; a hanging dial
        // never ends, so that test waits for Authenticate instead.
        return !notes.empty() && (notes.back().state == Connected || notes.back().error != 0);
    }
    bool hasTunnel(const QString& address) const {
        // Only the first address of each adapter is compared.
        for (const auto& a : machine->adapters())
            if (a.addresses.value(0).address == address)
                return true;
        return false;
    }

    // machine is declared before ras, so it already exists when ras is constructed from it.
    std::shared_ptr<vc::SimMachine> machine = std::make_shared<vc::SimMachine>();
    vc::SimRas ras{machine};
    std::vector<Note> notes;
};

TEST_F(SimRasTest, DialWalksEveryStateAndBringsUpTheTunnel) {
    const auto h = dial();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    // Every state from OpenPort to Connected arrives once, in order, on the same handle, with no
    // error.
    EXPECT_EQ(notes, (std::vector<Note>{{h, OpenPort, 0},
                                        {h, PortOpened, 0},
                                        {h, ConnectDevice, 0},
                                        {h, DeviceConnected, 0},
                                        {h, Authenticate, 0},
                                        {h, Authenticated, 0},
                                        {h, Connected, 0}}));
    EXPECT_EQ(ras.status(h).state, Connected);
    EXPECT_EQ(ras.status(h).error, 0u);
    EXPECT_EQ(ras.clientAddress(h), QStringLiteral("10.77.0.2"));
    EXPECT_TRUE(hasTunnel(QStringLiteral("10.77.0.2")));
    ASSERT_EQ(ras.connections().size(), 1u);
    EXPECT_EQ(ras.connections()[0].entryName, QStringLiteral("0102030405"));

    // The entry can go once the tunnel is up; the connection stays.
    EXPECT_TRUE(ras.deleteEntry(QStringLiteral("0102030405")));
    EXPECT_EQ(ras.status(h).state, Connected);

    // addTraffic adds 1000 bytes sent and 5000 received, so the counters read at least those
    // amounts; after 30 ms more has been received and the duration is above zero.
    ASSERT_TRUE(machine->addTraffic(h, 1000, 5000));
    const auto before = ras.statistics(h);
    ASSERT_TRUE(before);
    EXPECT_GE(before->bytesXmited, 1000u);
    EXPECT_GE(before->bytesRcved, 5000u);
    pump(30);
    const auto later = ras.statistics(h);
    EXPECT_GT(later->bytesRcved, before->bytesRcved);
    EXPECT_GT(later->connectDurationMs, 0u);
    ASSERT_TRUE(ras.resetStatistics(h));
    // After the reset, the received count drops back below the 5000 added earlier.
    EXPECT_LT(ras.statistics(h)->bytesRcved, 5000u);
}

TEST_F(SimRasTest, RefusedCredentialsEndWithTheAuthoritysError) {
    vc::RasEntry seen;
    vc::RasDialParams params;
    // The authority sees the stored entry and the SetUp credentials and refuses with
    // rasErrorAuthFailure, which the dial reports as 691 at the Authenticate state.
    machine->setTunnelAuthority([&](const vc::RasEntry& e, const vc::RasDialParams& p) {
        seen = e;
        params = p;
        return vc::TunnelDecision{vc::rasErrorAuthFailure, {}};
    });
    const auto h = dial();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    EXPECT_EQ(notes.back(), (Note{h, Authenticate, 691}));
    EXPECT_EQ(seen.server, QStringLiteral("127.0.0.5"));
    EXPECT_EQ(params.userName, QStringLiteral("u1"));
    EXPECT_EQ(params.password, QStringLiteral("p1"));
    EXPECT_EQ(ras.status(h).error, 691u);
    EXPECT_TRUE(ras.clientAddress(h).isEmpty());
    // The machine starts with two adapters, and a refused dial adds none.
    EXPECT_EQ(machine->adapters().size(), 2u) << "no tunnel adapter";
    EXPECT_FALSE(ras.errorText(691).isEmpty());
}

TEST_F(SimRasTest, AnAddressThatCannotBeUsedFailsTheDial) {
    machine->setTunnelAuthority([](const vc::RasEntry&, const vc::RasDialParams&) {
        // A decision with error 0 but a non-empty second field still fails the dial, here with
        // 720.
        return vc::TunnelDecision{0, "nope"};
    });
    const auto h = dial();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    EXPECT_EQ(notes.back().error, 720u);
    EXPECT_EQ(ras.status(h).error, 720u);
}

TEST_F(SimRasTest, HangUpEndsTheConnectionAndThenTheHandle) {
    const auto h = dial();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    // hangUp makes the state Disconnected at once and removes the tunnel; the handle becomes
    // invalid later, hence the wait.
    ASSERT_TRUE(ras.hangUp(h));
    EXPECT_EQ(ras.status(h).state, Disconnected);
    EXPECT_FALSE(hasTunnel(QStringLiteral("10.77.0.2")));
    EXPECT_TRUE(ras.connections().empty());
    ASSERT_TRUE(waitFor([&] { return ras.status(h).error == vc::rasErrorInvalidHandle; }));
    EXPECT_FALSE(ras.hangUp(h));
    EXPECT_FALSE(ras.statistics(h));
    // An unknown handle reports the same invalid-handle error.
    EXPECT_EQ(ras.status(424242).error, vc::rasErrorInvalidHandle);
}

TEST_F(SimRasTest, HangUpDuringTheDialStopsIt) {
    const auto h = dial();
    // The hang-up comes before the dial ends; no further callbacks arrive, the handle is invalid
    // at once, and no tunnel adapter is added.
    ASSERT_TRUE(ras.hangUp(h));
    const auto seen = notes.size();
    pump(50);
    EXPECT_EQ(notes.size(), seen) << "no state after the hang-up";
    EXPECT_EQ(ras.status(h).error, vc::rasErrorInvalidHandle);
    EXPECT_EQ(machine->adapters().size(), 2u);
}

TEST_F(SimRasTest, DroppedTunnelReadsDisconnectedUntilHungUp) {
    const auto h = dial();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    // A dropped tunnel reads Disconnected with no error; a second drop is refused, but hangUp
    // still succeeds on the handle.
    ASSERT_TRUE(machine->dropConnection(h));
    EXPECT_EQ(ras.status(h).state, Disconnected);
    EXPECT_EQ(ras.status(h).error, 0u);
    EXPECT_FALSE(hasTunnel(QStringLiteral("10.77.0.2")));
    EXPECT_TRUE(ras.connections().empty());
    EXPECT_FALSE(machine->dropConnection(h));
    EXPECT_TRUE(ras.hangUp(h));
}

TEST_F(SimRasTest, HangingDialStaysAtAuthentication) {
    // With dials set to hang, the dial stops at Authenticate and stays listed among the
    // connections until it is hung up.
    machine->setDialsHang(true);
    const auto h = dial();
    ASSERT_TRUE(waitFor([&] { return !notes.empty() && notes.back().state == Authenticate; }));
    pump(50);
    EXPECT_EQ(notes.back(), (Note{h, Authenticate, 0}));
    EXPECT_EQ(ras.status(h).state, Authenticate);
    ASSERT_EQ(ras.connections().size(), 1u) << "a dial in progress is listed";
    EXPECT_TRUE(ras.hangUp(h));
}

TEST_F(SimRasTest, DialOfAMissingEntryDoesNotStart) {
    std::uint32_t error = 0;
    // An unknown entry name returns handle 0 and sets 623 through the out-parameter without
    // calling back, so an empty callback is enough here.
    EXPECT_EQ(ras.dial(QStringLiteral("nothing"), {}, &error), 0u);
    EXPECT_EQ(error, 623u);
    EXPECT_FALSE(ras.setDialParams({QStringLiteral("nothing"), {}, {}}));
}

TEST_F(SimRasTest, PhoneBookKeepsEveryPropertyAndNamesIgnoreCase) {
    vc::RasEntry e;
    e.name = QStringLiteral("Line-A");
    e.deviceName = QStringLiteral("WAN Miniport (L2TP)");
    e.l2tpOnly = true;
    e.remoteDefaultGateway = true;
    e.allowPap = false;
    ASSERT_TRUE(ras.writeEntry(e));
    // An entry read back under a name in different case equals the written struct field for field.
    EXPECT_EQ(ras.readEntry(QStringLiteral("line-a")), e);
    EXPECT_TRUE(ras.entryExists(QStringLiteral("LINE-A")));
    // The count includes the entry written in SetUp.
    EXPECT_EQ(ras.entryNames().size(), 2);
    // A default-constructed entry is refused.
    EXPECT_FALSE(ras.writeEntry(vc::RasEntry{}));
    EXPECT_TRUE(ras.deleteEntry(QStringLiteral("LINE-a")));
    EXPECT_FALSE(ras.deleteEntry(QStringLiteral("Line-A")));
}

TEST_F(SimRasTest, RemoteDefaultGatewayPutsTheTunnelFirstInTheTable) {
    auto entry = *ras.readEntry(QStringLiteral("0102030405"));
    entry.remoteDefaultGateway = true;
    ASSERT_TRUE(ras.writeEntry(entry));
    const auto h = dial();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    // With remoteDefaultGateway set, the first route is a default route through the tunnel
    // address; after the hang-up the LAN gateway leads again.
    const auto first = machine->routes()->front();
    EXPECT_EQ(first.dest, 0u);
    EXPECT_EQ(first.nextHop, *vc::SimMachine::toNet(QStringLiteral("10.77.0.2")));
    ras.hangUp(h);
    EXPECT_EQ(machine->routes()->front().nextHop,
              *vc::SimMachine::toNet(QStringLiteral("192.168.77.1")));
}

} // namespace
