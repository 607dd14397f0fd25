/*
 * Tests the process-list and service-control backends under Wine. WaitingChild starts a cmd.exe
 * whose input is a pipe held by the test, so the child stays alive with a known marker in its
 * command line until it is ended. The first test finds its own process in a snapshot, polls the
 * child's command line until the marker shows, then terminates the child and checks that it is
 * gone. The second test waits for one of Wine's own services to run, then checks that start
 * refuses a running service and that state, start and stop handle a missing service.
 */
#include "client/platform/win/winhandle.h"
#include "client/platform/win/winservicecontrol.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A child that waits for input on a pipe this test holds, so it runs until ended.
struct WaitingChild {
    // Stays null when the pipe or the process could not be created; the test asserts on it.
    vc::win::UniqueKernelHandle process;
    vc::win::UniqueKernelHandle stdinWrite;
    DWORD pid = 0;

    explicit WaitingChild(const QString& marker) {
        // Both pipe ends start inheritable; the write end is made private again below.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
            return;
        // The parent's copy of the read end closes when the constructor returns; the child keeps
        // its own inherited copy.
        const vc::win::UniqueKernelHandle readOwner(readEnd);
        stdinWrite.reset(writeEnd);
        // Otherwise the child would inherit the write end as well and hold its own input open,
        // whatever this object does.
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = readEnd;
        si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // /k keeps cmd reading commands from its input after running "rem", which does nothing
        // with the marker, so the marker only shows up in the command line. /q turns echo off.
        std::wstring line = L"cmd.exe /q /k rem " + vc::win::wide(marker);
        PROCESS_INFORMATION pi{};
        // CreateProcessW may write into the command-line buffer, hence the mutable line.data().
        // Inheriting handles passes the pipe's read end to the child.
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                            &pi))
            return;
        // Only the process handle is kept; the thread handle is not needed.
        CloseHandle(pi.hThread);
        process.reset(pi.hProcess);
        pid = pi.dwProcessId;
    }
    // Ends a child that is still running, so a failed assertion leaves no cmd.exe behind.
    ~WaitingChild() {
        if (process)
            TerminateProcess(process.get(), 0);
    }
};

TEST(WinProcessList, ListsReadsAndTerminatesProcesses) {
    vc::WinProcessList list;
    const auto own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const auto snapshot = list.snapshot();
    EXPECT_TRUE(std::any_of(snapshot.begin(), snapshot.end(), [&](const vc::ProcessEntry& p) {
        return p.pid == GetCurrentProcessId() && p.exeName.compare(own, Qt::CaseInsensitive) == 0;
    }));
    EXPECT_TRUE(
        list.commandLine(GetCurrentProcessId()).contains(QStringLiteral("windows_backend_tests")));

    WaitingChild child(QStringLiteral("-k netsvc 加速"));
    ASSERT_TRUE(child.process);
    // The child fills in its parameters block as it starts up: ask until it has.
    const QString marker = QStringLiteral("-k netsvc 加速");
    QString line;
    // Up to 400 reads, 25 ms apart, which is about 10 s; there is no wait before the first read.
    for (int i = 0; i < 400 && !line.contains(marker); ++i) {
        if (i > 0)
            Sleep(25);
        line = list.commandLine(child.pid);
    }
    EXPECT_TRUE(line.contains(marker)) << line.toStdString();
    ASSERT_TRUE(list.terminate(child.pid));
    // Waits up to 10 s for the process handle to be signalled, which proves terminate really ended
    // the child.
    EXPECT_EQ(WaitForSingleObject(child.process.get(), 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(list.commandLine(child.pid).isEmpty()) << "a gone process has no command line";
    EXPECT_TRUE(list.commandLine(0xFFFFFFF0u).isEmpty());
}

TEST(WinServiceControl, ReadsTheServiceManager) {
    vc::WinServiceControl services;
    ASSERT_TRUE(services.managerAvailable());
    // Wine starts its own services with the prefix, on a loaded machine sometimes
    // long after the test begins, and a start can fail there: wait for either of
    // two, starting a stopped one now and then through the backend.
    const QStringList candidates{QStringLiteral("PlugPlay"), QStringLiteral("RpcSs")};
    QString running;
    // Up to 1200 rounds with a 50 ms sleep, about a minute. A stopped candidate is asked to start
    // on every 40th round, about every two seconds, beginning with the first round.
    for (int i = 0; i < 1200 && running.isEmpty(); ++i) {
        for (const QString& name : candidates) {
            const vc::ServiceState state = services.state(name);
            if (state == vc::ServiceState::Running) {
                running = name;
                break;
            }
            if (state == vc::ServiceState::Stopped && i % 40 == 0)
                services.start(name);
        }
        if (running.isEmpty())
            Sleep(50);
    }
    ASSERT_FALSE(running.isEmpty()) << "neither of Wine's services runs";
    EXPECT_FALSE(services.start(running)) << "a running service does not start";
    EXPECT_EQ(services.state(QStringLiteral("vcwin-no-such-service")), vc::ServiceState::Missing);
    EXPECT_FALSE(services.start(QStringLiteral("vcwin-no-such-service")));
    EXPECT_FALSE(services.stop(QStringLiteral("vcwin-no-such-service")));
    // An empty name counts as a missing service.
    EXPECT_EQ(services.state(QString()), vc::ServiceState::Missing);
}

} // namespace
