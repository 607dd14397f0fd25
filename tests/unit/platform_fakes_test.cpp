/*
 * Exercises the Linux shell launcher and three simulated platform pieces (shell, ICMP echo and hot
 * keys) through table-driven cases. LinuxShell is built with a launch callback in place of
 * starting a process. Each test records the program and arguments it would have run and compares
 * them with what the table expects. The sim fakes are set up through their setters (scripted round
 * trips, taken keys) and then checked through their own record accessors.
 */
#include "client/platform/linux/linuxshell.h"
#include "client/platform/sim/simhotkey.h"
#include "client/platform/sim/simicmp.h"
#include "client/platform/sim/simshell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(LinuxShell, AddressesAndLocalFilesGoThroughSeparateDoorsWithoutAShell) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/page with space.html");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList launched;
    // The callback stands in for starting a process. Every accepted target must reach xdg-open as
    // its only argument, and returning true reports a successful launch.
    vc::LinuxShell shell([&](const QString& program, const QStringList& args) {
        EXPECT_EQ(program, QStringLiteral("xdg-open"));
        EXPECT_EQ(args.size(), 1);
        launched << args.value(0);
        return true;
    });
    enum Door { Address, Local };
    struct Case {
        Door door;
        QString target;
        QString argument; // empty = refused
    } cases[] = {
        {Address, "http://127.0.0.1:8000/pay.php?u=a&b=c", "http://127.0.0.1:8000/pay.php?u=a&b=c"},
        {Address, "HTTPS://example.invalid/x", "https://example.invalid/x"},
        // What the service sends never opens a local file or program.
        {Address, file, {}},
        {Address, QUrl::fromLocalFile(file).toString(), {}},
        {Address, "file:///usr/bin/true", {}},
        {Address, "/usr/bin/true", {}},
        {Address, "http:///nohost", {}},
        {Address, "ftp://127.0.0.1/x", {}},
        {Address, "javascript:alert(1)", {}},
        {Address, "--help", {}},
        {Address, "; rm -rf ~", {}},
        {Address, {}, {}},
        {Local, file, file},
        {Local, QUrl::fromLocalFile(file).toString(), file},
        {Local, "http://127.0.0.1:8000/x", {}},
        {Local, "file:///no/such/file", {}},
        {Local, dir.path(), {}}, // a folder is not a file
        {Local, "--help", {}},
        {Local, {}, {}},
    };
    // launched is cleared per case, so a launch from one target cannot satisfy the next case's
    // check.
    for (const auto& tc : cases) {
        launched.clear();
        const bool opened =
            tc.door == Address ? shell.openAddress(tc.target) : shell.openLocal(tc.target);
        EXPECT_EQ(opened, !tc.argument.isEmpty()) << qPrintable(tc.target);
        EXPECT_EQ(launched, tc.argument.isEmpty() ? QStringList() : QStringList{tc.argument})
            << qPrintable(tc.target);
    }
    // A program is run, without arguments, instead of being handed to xdg-open.
    const QString program = dir.path() + QStringLiteral("/vcupdate");
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The owner execute bit is what makes openLocal run the file itself rather than hand it to
        // xdg-open.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QStringList run;
    // This callback accepts any program and records it followed by its arguments, so a list
    // holding only the program proves it ran with none.
    vc::LinuxShell runner([&](const QString& p, const QStringList& args) {
        run << p << args;
        return true;
    });
    // Even an executable local path is refused through the address door.
    EXPECT_FALSE(runner.openAddress(program));
    EXPECT_TRUE(runner.openLocal(program));
    EXPECT_EQ(run, QStringList{program});
    // A desktop launcher (not itself executable) is launched, not opened for editing.
    const QString launcher = dir.path() + QStringLiteral("/game.desktop");
    {
        QFile f(launcher);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    run.clear();
    // The empty file differs from the earlier .html page only by its name, yet it goes to gio
    // launch instead of xdg-open.
    EXPECT_TRUE(runner.openLocal(launcher));
    EXPECT_EQ(run, (QStringList{QStringLiteral("gio"), QStringLiteral("launch"), launcher}));

    // SimShell keeps accepted targets in opened() and refused ones in refused(), each in call
    // order. Like LinuxShell, it refuses a local program as an address but accepts it as a local
    // file.
    vc::SimShell sim;
    EXPECT_TRUE(sim.openAddress(QStringLiteral("https://127.0.0.1/")));
    EXPECT_FALSE(sim.openAddress(QStringLiteral("mailto:x@y")));
    EXPECT_FALSE(sim.openAddress(program));
    EXPECT_TRUE(sim.openLocal(program));
    EXPECT_EQ(sim.opened(), (QStringList{QStringLiteral("https://127.0.0.1/"), program}));
    EXPECT_EQ(sim.refused(), (QStringList{QStringLiteral("mailto:x@y"), program}));
}

TEST(SimIcmp, AnswersLoopbackScriptedHostsAndTimesOutTheRest) {
    vc::SimIcmp icmp;
    icmp.setRtt(QStringLiteral("127.0.0.7"), 42);
    icmp.setRtt(QStringLiteral("10.1.1.1"), 300);
    icmp.setTimeout(QStringLiteral("127.0.0.8"));
    icmp.setAddress(QStringLiteral("line.example"), QStringLiteral("127.0.0.7"));
    struct Case {
        const char* host;
        bool ok;
        std::uint32_t rtt;
        const char* address;
    } cases[] = {
        {"127.0.0.1", true, 1, "127.0.0.1"},  {"localhost", true, 1, "127.0.0.1"},
        {"127.0.0.7", true, 42, "127.0.0.7"}, {"line.example", true, 42, "127.0.0.7"},
        {"127.0.0.8", false, 0, "127.0.0.8"}, {"10.1.1.1", false, 0, "10.1.1.1"}, // rtt > time-out
        {"8.8.8.8", false, 0, "8.8.8.8"},     {"no.such.name", false, 0, ""},
    };
    for (const auto& tc : cases) {
        const auto r = icmp.echo(QString::fromLatin1(tc.host), 32, 128, 200);
        EXPECT_EQ(r.ok, tc.ok) << tc.host;
        EXPECT_EQ(r.rttMs, tc.rtt) << tc.host;
        EXPECT_EQ(r.address, QString::fromLatin1(tc.address)) << tc.host;
        // A failure carries error text and a success carries none.
        EXPECT_EQ(r.error.isEmpty(), tc.ok) << tc.host;
    }
    EXPECT_TRUE(icmp.echo(QStringLiteral("10.1.1.1"), 32, 128, 1000).ok);
    EXPECT_EQ(icmp.echoCount(QStringLiteral("10.1.1.1")), 2);
    // A negative second argument makes the echo fail even for loopback.
    EXPECT_FALSE(icmp.echo(QStringLiteral("127.0.0.1"), -1, 128, 200).ok);
}

// Key names compare case-insensitively, so f6 clashes with the F6 held by id 1. F9 is marked as
// taken by another program, and Banana is not a known key name.
TEST(SimHotKey, RegistersKnownFreeKeysAndTriggersTheHandler) {
    vc::SimHotKey keys;
    std::vector<int> fired;
    keys.setHandler([&](int id) { fired.push_back(id); });
    keys.setTakenKeys({QStringLiteral("F9")});
    EXPECT_TRUE(keys.registerKey(1, QStringLiteral("F6")));
    EXPECT_FALSE(keys.registerKey(2, QStringLiteral("f6"))) << "held under another id";
    EXPECT_FALSE(keys.registerKey(2, QStringLiteral("F9"))) << "held by another program";
    EXPECT_FALSE(keys.registerKey(2, QStringLiteral("Banana")));
    EXPECT_TRUE(keys.registerKey(1, QStringLiteral("HOME"))) << "same id moves to a new key";
    EXPECT_TRUE(keys.trigger(1));
    // trigger returns false and calls no handler for an unregistered id, which is why fired holds
    // only the single 1.
    EXPECT_FALSE(keys.trigger(2));
    keys.unregisterKey(1);
    EXPECT_FALSE(keys.trigger(1));
    EXPECT_EQ(fired, std::vector<int>{1});
    // Unregistering the only id leaves nothing registered.
    EXPECT_TRUE(keys.registered().empty());
}

} // namespace
