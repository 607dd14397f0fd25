/*
 * Tests credential settling and simulated dial-up against an in-process emulator. The emulator's
 * scenario defines one account, its tunnel credentials and seven catalogue lines, each marked with
 * an authentication type. The fixture starts the emulator and points the simulated machine's
 * tunnel authority at it. settle() turns a server and type into tunnel credentials, sending a
 * connect check to the emulator for some types. dial() writes a dial-up entry with those
 * credentials and pumps the event loop until the dial connects or reports an error.
 */
#include "client/app/emulatorrequests.h"
#include "client/common/deployconfig.h"
#include "client/platform/sim/emulatortunnel.h"
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simras.h"
#include "client/service/sessioncodes.h"
#include "client/tunnel/connectvalues.h"
#include "client/tunnel/credentials.h"
#include "emulator/emulator.h"
#include "tests/support/servicepaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

using vctest::kConnectCheck;

// Each line's mark is its authentication type. The account's connectcheck map gives, for the types
// that send a check, the form of the emulator's answer, so marks 1, 4 and 0 send no check (checked
// below).
const QByteArray kScenario = R"({
  "hosts": {"sys": "127.0.0.3:0"},
  "accounts": [{"user": "alice", "password": "pw1",
                "tunneluser": "t-alice", "tunnelpassword": "tp-9",
                "connectcheck": {"2": "separatorA", "8": "separatorB", "9": "empty",
                                 "x": "no such form"}}],
  "catalogue": {"areas": [{"name": "A", "lines": [
    {"name": "own", "address": "127.0.6.1", "mark": "1"},
    {"name": "sepA", "address": "127.0.6.2", "mark": "2"},
    {"name": "realm", "address": "127.0.6.3", "mark": "4"},
    {"name": "sepB", "address": "127.0.6.4", "mark": "8"},
    {"name": "marker", "address": "127.0.6.5", "mark": "0"},
    {"name": "empty", "address": "127.0.6.6", "mark": "9"},
    {"name": "junk", "address": "127.0.6.7", "mark": "x"}]}]}
})";

// Every test gets a fresh emulator and simulated machine. Members are built in declaration order,
// so ras wraps the machine created just above it.
class TunnelDial : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(emu.loadScenario(kScenario, &why)) << why.toStdString();
        // Must come after loadScenario and before start, so the hosts' listeners are opened on
        // ports chosen at start; authority() then reports the real host:port.
        emu.useEphemeralPorts();
        ASSERT_TRUE(emu.start(&why)) << why.toStdString();
        // Short dial steps keep each simulated dial within the 10-second wait in dial().
        machine->setDialStepMs(5);
        // Dials on the simulated machine are accepted or refused by asking the emulator's sys
        // host, so the scenario's accounts decide the outcome, including the 691 failures below.
        machine->setTunnelAuthority(
            vc::EmulatorTunnel(vc::emulatorRequests(),
                               QStringLiteral("http://") + emu.authority(QStringLiteral("sys")),
                               1500)
                .authority());
    }

    // Builds the login inputs for alice and asks settleCredentials for the tunnel user and
    // password to use on server with the given authentication type.
    vc::CredentialResult settle(const QString& server, const QString& type,
                                const QString& connectcode = {}) {
        const QString password = QStringLiteral("pw1");
        vc::CredentialInputs in;
        in.authType = type;
        in.serverip = server;
        in.loginuser = QStringLiteral("alice");
        in.loginpass = password;
        // An empty connectcode means the one derived from the login and the deployment's salts,
        // which the emulator accepts; a caller can pass another to provoke a refusal.
        in.connectcode = connectcode.isEmpty() ? vc::deriveSessionCodes(in.loginuser, password,
                                                                        vc::sessionSalts(config))
                                                     .connectcode
                                               : connectcode;
        // The connect check goes to the emulator's sys host.
        in.sysdomainname = emu.authority(QStringLiteral("sys"));
        return vc::settleCredentials(in, config);
    }

    // Writes the entry and its credentials, dials and waits for the end of the dial.
    std::pair<std::uint32_t, std::uint32_t> dial(const QString& server,
                                                 const vc::TunnelCredentials& c) {
        vc::EntryOptions o;
        // The timestamped name alone could repeat within one test, so a per-fixture counter is
        // appended: the second dial in the same instant gets a name ending in 2.
        o.name = vc::dialEntryNameAt(QDateTime::currentDateTime()) + QString::number(++entries);
        o.serverip = server;
        EXPECT_TRUE(ras.writeEntry(vc::connectEntry(o)));
        EXPECT_TRUE(ras.setDialParams({o.name, c.userName, c.password}));
        std::uint32_t state = 0;
        std::uint32_t error = 0;
        bool done = false;
        std::uint32_t startError = 0;
        handle = ras.dial(
            o.name,
            [&](vc::RasHandle, std::uint32_t s, std::uint32_t e) {
                state = s;
                error = e;
                // Once set, done stays true; any nonzero error or the Connected state ends the
                // wait, and later callbacks only update state and error.
                done = done || e != 0 || s == vc::rasstate::Connected;
            },
            &startError);
        EXPECT_NE(handle, 0u) << startError;
        // The loop yields to Qt for up to 20 ms at a time so the simulated dial's queued steps and
        // callbacks can run.
        const QDeadlineTimer deadline(10000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(done) << "dial never ended";
        return {state, error};
    }

    vc::DeployConfig config;
    vcemu::Emulator emu;
    // Shared because SimRas keeps it and the tests query it directly for client addresses and
    // drops.
    std::shared_ptr<vc::SimMachine> machine = std::make_shared<vc::SimMachine>();
    vc::SimRas ras{machine};
    // Handle of the most recent dial, kept so tests can query its status or hang it up after
    // dial() returns.
    vc::RasHandle handle = 0;
    // Counter used only to make entry names unique.
    int entries = 0;
};

// For each line type, checks the settled credentials and then dials them. Types 2, 8 and 0 send a
// connect check, while 1 and 4 use the account's own login. Type 4 prefixes the user with a realm,
// and type 8 pairs the tunnel user with the login password.
TEST_F(TunnelDial, ConnectCheckFormsAndDials) {
    struct Case {
        const char* server;
        const char* type;
        const char* user;
        const char* password;
        bool own;
        bool checked;
    };
    const Case cases[] = {
        {"127.0.6.1", "1", "alice", "pw1", true, false},
        {"127.0.6.2", "2", "t-alice", "tp-9", false, true},
        {"127.0.6.3", "4", "tessaro04\\alice", "pw1", true, false},
        {"127.0.6.4", "8", "t-alice", "pw1", true, true},
        {"127.0.6.5", "0", "alice", "pw1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        const QString server = QString::fromLatin1(c.server);
        const vc::CredentialResult r = settle(server, QString::fromLatin1(c.type));
        ASSERT_EQ(r.outcome, vc::CredentialOutcome::Settled);
        EXPECT_EQ(r.checkSent, c.checked);
        EXPECT_EQ(r.credentials.userName, QString::fromLatin1(c.user));
        EXPECT_EQ(r.credentials.password, QString::fromLatin1(c.password));
        EXPECT_EQ(r.credentials.ownaccountdial, c.own);

        const auto [state, error] = dial(server, r.credentials);
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(state, vc::rasstate::Connected);
        // Every connected dial is expected to get a client address from the 10.78. range, whatever
        // the line.
        EXPECT_TRUE(machine->clientAddress(handle).startsWith(QStringLiteral("10.78.")));
        // Hanging up before the next case keeps one connection at a time, so handle and
        // clientAddress refer to the current dial.
        ras.hangUp(handle);
    }
    const auto checks = emu.requests(kConnectCheck);
    // Three cases have checked == true, so exactly three connect checks reach the emulator. None
    // may be refused or carry notes about a malformed request.
    ASSERT_EQ(checks.size(), 3);
    for (const auto& rec : checks) {
        EXPECT_FALSE(rec.refused) << rec.notes.join(QLatin1Char(';')).toStdString();
        EXPECT_TRUE(rec.notes.isEmpty()) << rec.notes.join(QLatin1Char(';')).toStdString();
    }
    // One tunnel session per case: all five dials reached the emulator's tunnel side and were
    // accepted.
    EXPECT_EQ(emu.tunnelSessions().size(), 5);
}

// Each failure form of the check has its own outcome. The "empty" answer for type 9 leaves the
// check unanswered, and the "no such form" answer for type x yields no user name.
TEST_F(TunnelDial, FailuresOfTheCheck) {
    EXPECT_EQ(settle(QStringLiteral("127.0.6.6"), QStringLiteral("9")).outcome,
              vc::CredentialOutcome::CheckUnanswered);
    EXPECT_EQ(settle(QStringLiteral("127.0.6.7"), QStringLiteral("x")).outcome,
              vc::CredentialOutcome::NoUserName);
    // A connect code the service does not derive the same way is refused with an empty reply.
    EXPECT_EQ(
        settle(QStringLiteral("127.0.6.2"), QStringLiteral("2"), QString(32, QLatin1Char('0')))
            .outcome,
        vc::CredentialOutcome::CheckUnanswered);
    // Three checks are recorded, one per settle call, and only the last, with the zero connect
    // code, is marked refused by the emulator.
    const auto checks = emu.requests(kConnectCheck);
    ASSERT_EQ(checks.size(), 3);
    EXPECT_TRUE(checks.last().refused);
}

TEST_F(TunnelDial, WrongCredentialsEndWith691) {
    // Handed out for another server, the account's own on a handed-out line, a realm
    // of the wrong type, and plain nonsense.
    ASSERT_EQ(settle(QStringLiteral("127.0.6.2"), QStringLiteral("2")).outcome,
              vc::CredentialOutcome::Settled);
    const std::pair<const char*, vc::TunnelCredentials> cases[] = {
        {"127.0.6.1", {QStringLiteral("t-alice"), QStringLiteral("tp-9"), false}},
        {"127.0.6.2", {QStringLiteral("alice"), QStringLiteral("pw1"), true}},
        {"127.0.6.3", {QStringLiteral("tessaro03\\alice"), QStringLiteral("pw1"), true}},
        {"127.0.6.1", {QStringLiteral("alice"), QStringLiteral("wrong"), true}},
    };
    for (const auto& [server, creds] : cases) {
        SCOPED_TRACE(server);
        const auto [state, error] = dial(QString::fromLatin1(server), creds);
        // The failure is reported both through the dial callback and in the connection's later
        // status.
        EXPECT_EQ(error, vc::rasErrorAuthFailure);
        EXPECT_NE(state, vc::rasstate::Connected);
        EXPECT_EQ(ras.status(handle).error, vc::rasErrorAuthFailure);
    }
    // No refused dial leaves a tunnel session behind on the emulator.
    EXPECT_TRUE(emu.tunnelSessions().isEmpty());
}

TEST_F(TunnelDial, HangingServersAndDrops) {
    const vc::TunnelCredentials own{QStringLiteral("alice"), QStringLiteral("pw1"), true};
    // While hanging, the emulator's tunnel side never answers, so the dial ends with the client's
    // own no-answer error rather than an authentication failure.
    emu.setTunnelHang(true);
    const auto [state, error] = dial(QStringLiteral("127.0.6.1"), own);
    EXPECT_EQ(error, vc::EmulatorTunnel::kNoAnswerError);
    emu.setTunnelHang(false);

    const auto up = dial(QStringLiteral("127.0.6.1"), own);
    ASSERT_EQ(up.first, vc::rasstate::Connected);
    // A second EmulatorTunnel on the same host; applyDrops asks the emulator which sessions it has
    // dropped and disconnects them on the machine, returning how many.
    const vc::EmulatorTunnel tunnel(
        vc::emulatorRequests(), QStringLiteral("http://") + emu.authority(QStringLiteral("sys")));
    // Nothing has been dropped yet, so nothing is applied. After the emulator drops its single
    // session, one drop is applied and the connection is seen as disconnected.
    EXPECT_EQ(tunnel.applyDrops(*machine), 0);
    EXPECT_EQ(emu.dropTunnelSessions(), 1);
    EXPECT_EQ(tunnel.applyDrops(*machine), 1);
    EXPECT_EQ(ras.status(handle).state, vc::rasstate::Disconnected);
}

} // namespace
