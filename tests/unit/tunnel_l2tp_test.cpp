/*
 * Checks L2tpPreparation, TServiceManager and processCommandLine against in-memory and simulated
 * backends. A full preparel2tp run writes the ProhibitIPSec value, then terminates the first
 * svchost process whose command line holds "-k netsvcs". After that it starts each listed service,
 * waits 1000 ms, starts it again, and ends with a 10000 ms wait. L2TPQ1Click asks first and
 * reports when done. Logged subclasses and the wait callback all append to one shared Log, so the
 * order across backends can be compared as one list.
 */
#include "client/common/text.h"
#include "client/platform/linux/linuxprocesslist.h"
#include "client/platform/linux/linuxservicecontrol.h"
#include "client/platform/sim/simprocesslist.h"
#include "client/platform/sim/simservicecontrol.h"
#include "client/tunnel/l2tpprep.h"
#include "client/tunnel/servicemanager.h"
#include "tests/support/memregistry.h"
#include "tests/support/messagerecorder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vc;

namespace {

// Every step of the preparation lands in one log, so the order across the
// registry, the process list, the services and the waits is visible.
struct Log {
    QStringList events;
};

// Logs before delegating, so a write is logged even if it fails. In the refused-key test the entry
// is missing because writeValue is never reached.
class LoggedRegistry : public vctest::MemRegistry {
public:
    explicit LoggedRegistry(Log& log) : m_log(log) {}
    bool writeValue(Hive hive, const QString& path, const QString& name,
                    const RegValue& value) override {
        m_log.events << QStringLiteral("write:") + name;
        return MemRegistry::writeValue(hive, path, name, value);
    }

private:
    Log& m_log;
};

// Records each termination request by pid, whatever its result.
class LoggedProcesses : public SimProcessList {
public:
    explicit LoggedProcesses(Log& log) : m_log(log) {}
    bool terminate(std::uint32_t pid) override {
        m_log.events << QStringLiteral("terminate:%1").arg(pid);
        return SimProcessList::terminate(pid);
    }

private:
    Log& m_log;
};

// Logs every start request, including ones the simulated control refuses, such as for an already
// running service.
class LoggedServices : public SimServiceControl {
public:
    explicit LoggedServices(Log& log) : m_log(log) {}
    bool start(const QString& service) override {
        m_log.events << QStringLiteral("start:") + service;
        return SimServiceControl::start(service);
    }

private:
    Log& m_log;
};

// Answers Yes to every box unless a test sets answer.
class FakeView : public vctest::MessageRecorder<> {
public:
    FakeView() { answer = MsgResult::Yes; }
};

class L2tpTest : public ::testing::Test {
protected:
    // Every service the preparation restarts starts out Stopped, so its first start succeeds.
    // Language index 2 gives the English texts.
    L2tpTest() {
        app.langindex = 2;
        for (const QString& s : L2tpPreparation::restartedServices)
            services.setService(s, ServiceState::Stopped);
    }

    // The wait callback logs the delay and then runs onWait, which lets a test act from inside a
    // wait. It captures this, so the fixture must outlive the preparation it builds.
    L2tpPreparation make() {
        return L2tpPreparation(registry, services, processes, view, app, [this](int ms) {
            log.events << QStringLiteral("wait:%1").arg(ms);
            if (onWait)
                onWait();
        });
    }

    // Reads "ProhibitIpSec" while the code writes "ProhibitIPSec". The match in these tests shows
    // the in-memory registry ignores case in value names.
    std::optional<RegValue> prohibitIpSec() const {
        return registry.readValue(Hive::LocalMachine,
                                  QStringLiteral("system\\currentcontrolset\\services\\rasman\\"
                                                 "parameters"),
                                  QStringLiteral("ProhibitIpSec"));
    }

    // The six services are handled in a fixed order, each as start, wait 1000, start, whatever the
    // starts return. A single 10000 ms wait ends the run.
    static QStringList fullRun(const QString& host) {
        QStringList expected{QStringLiteral("write:ProhibitIPSec"),
                             QStringLiteral("terminate:") + host};
        for (const char* s :
             {"AudioSrv", "CryptSvc", "RasMan", "Dhcp", "lanmanworkstation", "netman"})
            expected << QStringLiteral("start:") + QLatin1String(s) << QStringLiteral("wait:1000")
                     << QStringLiteral("start:") + QLatin1String(s);
        expected << QStringLiteral("wait:10000");
        return expected;
    }

    Log log;
    LoggedRegistry registry{log};
    LoggedProcesses processes{log};
    LoggedServices services{log};
    FakeView view;
    AppState app;
    std::function<void()> onWait;
};

// Only pid 12 qualifies. "System" and "evil.exe" fail the name check, "SvcHost.EXE" passes it
// without regard to case, pid 10 hosts another group and pid 11's command line is empty. Of the
// two matches, only 12, added first, is terminated.
TEST_F(L2tpTest, TerminatesTheNetsvcsHostAndRestartsServicesInOrder) {
    processes.addProcess(4, QStringLiteral("System"), QStringLiteral("-k netsvcs"));
    processes.addProcess(7, QStringLiteral("evil.exe"), QStringLiteral("evil.exe -k netsvcs"));
    processes.addProcess(10, QStringLiteral("svchost.exe"),
                         QStringLiteral("C:\\WINDOWS\\system32\\svchost.exe -k LocalService"));
    processes.addProcess(11, QStringLiteral("svchost.exe"), QString()); // unreadable
    processes.addProcess(12, QStringLiteral("SvcHost.EXE"),
                         QStringLiteral("C:\\WINDOWS\\system32\\svchost.exe -k netsvcs"));
    processes.addProcess(13, QStringLiteral("svchost.exe"),
                         QStringLiteral("C:\\WINDOWS\\system32\\svchost.exe -k netsvcs"));

    make().preparel2tp();

    EXPECT_EQ(log.events, fullRun(QStringLiteral("12")));
    EXPECT_EQ(processes.terminated(), std::vector<std::uint32_t>{12});
    EXPECT_EQ(prohibitIpSec(), RegValue::ofInteger(1));
    EXPECT_TRUE(view.shownBoxes.empty());
}

// Without a matching host, the run stops after the registry write: no services, no waits. "-K
// NETSVCS" fails, so the command-line match is case-sensitive, unlike the name.
TEST_F(L2tpTest, WithoutServiceHostOnlyWritesTheValue) {
    // Command lines that cannot be read, a host of other services, a near miss.
    processes.addProcess(11, QStringLiteral("svchost.exe"), QString());
    processes.addProcess(12, QStringLiteral("svchost.exe"), QStringLiteral("svchost.exe -k netsv"));
    processes.addProcess(13, QStringLiteral("svchost.exe"),
                         QStringLiteral("svchost.exe -K NETSVCS"));

    make().preparel2tp();

    EXPECT_EQ(log.events, QStringList{QStringLiteral("write:ProhibitIPSec")});
    EXPECT_TRUE(processes.terminated().empty());
    EXPECT_EQ(prohibitIpSec(), RegValue::ofInteger(1));
}

// The Linux backends list no matching process, so no wait is made, yet the value is still written
// through the in-memory registry.
TEST_F(L2tpTest, LinuxBackendsFindNoHost) {
    LinuxServiceControl linuxServices;
    LinuxProcessList linuxProcesses;
    int waits = 0;
    L2tpPreparation prep(registry, linuxServices, linuxProcesses, view, app,
                         [&waits](int) { ++waits; });
    prep.preparel2tp();
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(prohibitIpSec(), RegValue::ofInteger(1));
}

// A refused key only skips the write, and the run still goes on. "-k netsvcsX" still matches, so
// the command line need only contain the text. A missing service drops its whole start, wait,
// start triple, while an already running one keeps all three entries.
TEST_F(L2tpTest, MissingServicesArePassedOverAndRefusedKeyIsNoStop) {
    registry.refuseCreate = true;
    services.setService(QStringLiteral("Dhcp"), ServiceState::Missing);
    services.setService(QStringLiteral("RasMan"), ServiceState::Running); // both starts refused
    processes.addProcess(5, QStringLiteral("svchost.exe"), QStringLiteral("svchost -k netsvcsX"));

    make().preparel2tp();

    QStringList expected = fullRun(QStringLiteral("5"));
    expected.removeFirst(); // the key could not be created
    const int dhcp = expected.indexOf(QStringLiteral("start:Dhcp"));
    // Removes Dhcp's start, wait and second start.
    expected.remove(dhcp, 3);
    EXPECT_EQ(log.events, expected);
    EXPECT_FALSE(prohibitIpSec());
}

// With no service manager, no service is started and the 1000 ms waits go with them, but the
// termination and the final 10000 ms wait remain.
TEST_F(L2tpTest, NoServiceManagerStillWaits) {
    services.setManagerAvailable(false);
    processes.addProcess(5, QStringLiteral("svchost.exe"), QStringLiteral("-k netsvcs"));
    make().preparel2tp();
    EXPECT_EQ(log.events,
              (QStringList{QStringLiteral("write:ProhibitIPSec"), QStringLiteral("terminate:5"),
                           QStringLiteral("wait:10000")}));
}

// While a run is in progress, running() is true and both a nested preparel2tp and a nested
// L2TPQ1Click return at once, with no boxes and no log entries. Seven waits are six 1000 ms waits
// plus the final one.
TEST_F(L2tpTest, NestedRunFromInsideAWaitReturnsAtOnce) {
    processes.addProcess(5, QStringLiteral("svchost.exe"), QStringLiteral("-k netsvcs"));
    processes.addProcess(6, QStringLiteral("svchost.exe"), QStringLiteral("-k netsvcs"));
    L2tpPreparation prep = make();
    int nested = 0;
    onWait = [&] {
        ++nested;
        EXPECT_TRUE(prep.running());
        prep.preparel2tp();
        prep.L2TPQ1Click();
    };
    prep.preparel2tp();

    EXPECT_EQ(nested, 7);
    EXPECT_FALSE(prep.running());
    EXPECT_EQ(log.events, fullRun(QStringLiteral("5")));
    EXPECT_TRUE(view.shownBoxes.empty());

    // Once done, a later run finds the next host.
    onWait = nullptr;
    log.events.clear();
    prep.preparel2tp();
    // Pid 5 is gone from the simulated list after being terminated, so the later run picks pid 6.
    EXPECT_EQ(processes.terminated(), (std::vector<std::uint32_t>{5, 6}));
}

// The question and completion text expected for one language index.
struct Texts {
    int langindex;
    QString question;
    QString done;
};

// Each language shows a Yes/No question box, then an OK information box, both with the app title
// as caption. The traditional completion text is its own wording, not a conversion of the
// simplified one. Each confirmed click starts with the registry write.
TEST_F(L2tpTest, L2tpq1AskedAndAnsweredInEachLanguage) {
    processes.addProcess(5, QStringLiteral("svchost.exe"), QStringLiteral("-k netsvcs"));
    app.title = QStringLiteral("Title");
    const Texts table[] = {
        {1, QStringLiteral("确定要强制生效L2TP的设置吗？"),
         QStringLiteral("强制生效OK!\r\n\r\n尝试继续连接")},
        {2, QStringLiteral("Will force L2TP settings ?"),
         QStringLiteral("Have finished setting!\r\n\r\nTry to connect")},
        {3, toTraditional(QStringLiteral("确定要强制生效L2TP的设置吗？")),
         toTraditional(QStringLiteral("强制生效完成,尝试继续连接"))},
    };
    for (const Texts& t : table) {
        SCOPED_TRACE(t.langindex);
        app.langindex = t.langindex;
        view.shownBoxes.clear();
        log.events.clear();

        make().L2TPQ1Click();

        ASSERT_EQ(view.shownBoxes.size(), 2u);
        EXPECT_EQ(view.shownBoxes[0].text, t.question);
        EXPECT_EQ(view.shownBoxes[0].icon, MsgIcon::Question);
        EXPECT_EQ(view.shownBoxes[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(view.shownBoxes[1].text, t.done);
        EXPECT_EQ(view.shownBoxes[1].icon, MsgIcon::Information);
        EXPECT_EQ(view.shownBoxes[1].buttons, MsgButtons::Ok);
        EXPECT_EQ(view.shownBoxes[0].caption, app.title);
        EXPECT_EQ(view.shownBoxes[1].caption, app.title);
        EXPECT_EQ(log.events.first(), QStringLiteral("write:ProhibitIPSec"));
    }
    // Only the first run found the host; the final box shows whatever happened.
    EXPECT_EQ(processes.terminated(), std::vector<std::uint32_t>{5});
}

// Answering No shows only the question. Nothing is written, logged or sent to the service control.
TEST_F(L2tpTest, L2tpq1AnsweredNoTouchesNothing) {
    processes.addProcess(5, QStringLiteral("svchost.exe"), QStringLiteral("-k netsvcs"));
    view.answer = MsgResult::No;
    make().L2TPQ1Click();
    EXPECT_EQ(view.shownBoxes.size(), 1u);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(prohibitIpSec());
    EXPECT_TRUE(services.calls().empty());
}

// Opening a service fails until Connect succeeds, and each open replaces the one before. A failed
// open clears the selection, so the last StartService fails without reaching the control. That is
// why the control records only the two starts of "Second".
TEST(ServiceManager, ConnectOpenAndStart) {
    SimServiceControl control;
    control.setService(QStringLiteral("First"), ServiceState::Stopped);
    control.setService(QStringLiteral("Second"), ServiceState::Stopped);
    TServiceManager sm(control);

    EXPECT_FALSE(sm.OpenServiceConnection(QStringLiteral("First"))); // not connected yet
    EXPECT_FALSE(sm.StartService());
    EXPECT_TRUE(sm.Connect(QString(), QString(), 0)); // access 0 still gets full access
    EXPECT_TRUE(sm.svrlist().empty());

    // A second open replaces the first; the start acts on it.
    EXPECT_TRUE(sm.OpenServiceConnection(QStringLiteral("First")));
    EXPECT_TRUE(sm.OpenServiceConnection(QStringLiteral("Second")));
    EXPECT_TRUE(sm.StartService());
    // The simulated control still records this refused start, which gives the second
    // "start:Second" entry.
    EXPECT_FALSE(sm.StartService()); // already running
    EXPECT_EQ(control.state(QStringLiteral("First")), ServiceState::Stopped);

    // A failed open forgets the previous service rather than starting it.
    EXPECT_FALSE(sm.OpenServiceConnection(QStringLiteral("Nothing")));
    EXPECT_FALSE(sm.StartService());
    EXPECT_EQ(control.calls(),
              (QStringList{QStringLiteral("start:Second"), QStringLiteral("start:Second")}));
}

// Connect fails both when the simulated manager is unavailable and with the Linux control, and
// connected() stays false afterwards.
TEST(ServiceManager, NoManagerNoConnection) {
    SimServiceControl sim;
    sim.setManagerAvailable(false);
    LinuxServiceControl linuxControl;
    for (ServiceControl* control :
         {static_cast<ServiceControl*>(&sim), static_cast<ServiceControl*>(&linuxControl)}) {
        TServiceManager sm(*control);
        EXPECT_FALSE(sm.Connect());
        EXPECT_FALSE(sm.connected());
    }
}

// An unknown pid and the Linux process list both give an empty command line instead of an error.
TEST(ProcessCommandLine, EmptyForUnknownOrUnreadable) {
    SimProcessList list;
    list.addProcess(3, QStringLiteral("a.exe"), QStringLiteral("a.exe -x"));
    EXPECT_EQ(processCommandLine(list, 3), QStringLiteral("a.exe -x"));
    EXPECT_TRUE(processCommandLine(list, 99).isEmpty());
    EXPECT_TRUE(processCommandLine(LinuxProcessList(), 3).isEmpty());
}

} // namespace
