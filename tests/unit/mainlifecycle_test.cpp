#include "client/app/mainlifecycle.h"
#include "client/app/updaterlookup.h"
#include "client/common/text.h"
#include "client/platform/sim/simbrowserdata.h"
#include "client/platform/sim/simidentity.h"
#include "client/platform/sim/simshell.h"
#include "tests/support/memregistry.h"
#include "tests/support/messagerecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vc;

namespace {

const QString kKey = QStringLiteral("Software\\velocorclient");

class FakeMainView : public vctest::MessageRecorder<MainView> {
public:
    FakeMainView() { answer = MsgResult::Yes; }

    QStringList calls;
    QString ipAddr = QStringLiteral("line-a");
    int area = 2;
    int line = 5;
    QString gamefilepath;
    bool aichose = false;
    QString linelabel;
    QString sideCaption[5];
    bool sideVisible[5] = {};
    QStringList web1, web2;
    QString clipboard;
    int exitCode = -1;

    MsgResult messageBox(const QString& text, MsgIcon icon, MsgButtons buttons,
                         const QString& caption) override {
        calls << QStringLiteral("box:") + caption + QLatin1Char('|') + text;
        return MessageRecorder::messageBox(text, icon, buttons, caption);
    }
    QString ipAddrText() const override { return ipAddr; }
    int areaItemIndex() const override { return area; }
    int lineItemIndex() const override { return line; }
    QString gamefilepathText() const override { return gamefilepath; }
    void setGamefilepathText(const QString& text) override { gamefilepath = text; }
    bool aichoseChecked() const override { return aichose; }
    void setAichoseChecked(bool checked) override { aichose = checked; }
    void setLinelabel(const QString& text) override { linelabel = text; }
    void setSideButton(int index, const QString& caption, bool visible) override {
        sideCaption[index] = caption;
        sideVisible[index] = visible;
    }
    void navigateWeb1(const QString& a) override { web1 << a; }
    void navigateWeb2(const QString& a) override { web2 << a; }
    void reloadWeb2() override { calls << QStringLiteral("reload"); }
    void minimizeToTray() override { calls << QStringLiteral("minimize"); }
    void restoreFromTray() override { calls << QStringLiteral("restore"); }
    void closeWindow() override { calls << QStringLiteral("close"); }
    bool connectOffered() const override { return offered; }
    bool offered = true;
    void disableTray() override { calls << QStringLiteral("disableTray"); }
    void copyToClipboard(const QString& text) override { clipboard = text; }
    void showFailure(const QString& text) override { calls << QStringLiteral("failure:") + text; }
    void openRegistration() override { calls << QStringLiteral("registration"); }
    void openPasswordChange() override { calls << QStringLiteral("password"); }
    void openSettings() override { calls << QStringLiteral("settings"); }
    void endProcess(int code) override {
        calls << QStringLiteral("end");
        exitCode = code;
    }
};

class MainLifecycleTest : public ::testing::Test {
protected:
    DeployConfig config;
    Tmysession session;
    AppState app;
    vctest::MemRegistry registry;
    SimShell shell;
    SimBrowserData browser;
    vc::SimIdentity identity;
    MainTimers timers;
    FakeMainView view;
    MainLifecycle life{
        {config, session, app, registry, shell, browser, identity, timers, QStringLiteral("vcwin")},
        view};
    QStringList steps; // what the hooks saw, in order

    void SetUp() override {
        session.update([](SessionFields& s) {
            s.loginuser = QStringLiteral("demo");
            s.checkcode = QStringLiteral("ab12c");
            s.webdomainname = QStringLiteral("127.0.0.6:8000");
            s.gamewebpre = QStringLiteral("http://g/pre");
            s.gamewebpage = QStringLiteral("http://g/new");
            s.gamewebpage2 = QStringLiteral("http://g/old");
        });
    }
    std::function<void()> record(const QString& name) {
        return [this, name] { steps << name; };
    }
    // The reveal of a fresh run (a run reveals only once).
    void reveal() {
        app.firstshow.clear();
        life.FormShow();
        life.mainshowTimer();
    }
};

TEST_F(MainLifecycleTest, RevealRunsOnceAndEndsWithFirstshowOne) {
    auto& h = life.hooks();
    h.restoreselection = [this] {
        steps << QStringLiteral("restore");
        return true;
    };
    h.areaClick = record(QStringLiteral("area"));
    h.focusline = [this](const QString& name) { steps << QStringLiteral("focus:") + name; };
    h.probeCurrentLine = record(QStringLiteral("probe"));
    h.startupDnsRead = record(QStringLiteral("dns"));

    life.FormShow();
    EXPECT_EQ(app.firstshow, QStringLiteral("2"));
    EXPECT_TRUE(timers.mainshow.isActive());
    EXPECT_TRUE(timers.mainshow.isSingleShot());
    life.mainshowTimer();

    EXPECT_EQ(steps, (QStringList{QStringLiteral("restore"), QStringLiteral("area"),
                                  QStringLiteral("focus:line-a"), QStringLiteral("probe"),
                                  QStringLiteral("dns")}));
    EXPECT_EQ(app.firstshow, QStringLiteral("1"));
    EXPECT_FALSE(timers.mainshow.isActive());
    EXPECT_TRUE(timers.webtime.isActive());

    // A later show (a restore from the tray) runs no reveal at all.
    steps.clear();
    life.FormShow();
    EXPECT_FALSE(timers.mainshow.isActive());
    EXPECT_EQ(app.firstshow, QStringLiteral("1"));
    // A second tick without a new show only refreshes buttons and pages.
    life.mainshowTimer();
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(view.web1.size(), 2);
}

TEST_F(MainLifecycleTest, RevealStepsFailOnTheirOwn) {
    auto& h = life.hooks();
    h.restoreselection = [] { return false; };
    h.selectFirstArea = record(QStringLiteral("first"));
    h.areaClick = [] { throw std::runtime_error("no areas"); };
    h.focusline = [this](const QString&) { steps << QStringLiteral("focus"); };
    h.probeCurrentLine = [] { throw std::runtime_error("probe"); };
    h.startupDnsRead = [] { throw std::runtime_error("dns"); };
    app.dnsstate = QStringLiteral("2");
    registry.createKey(Hive::LocalMachine, kKey);
    registry.writeValue(Hive::LocalMachine, kKey, QStringLiteral("gamefilepath"),
                        RegValue::ofText(QStringLiteral("/games/g.exe")));
    registry.writeValue(Hive::LocalMachine, kKey, QStringLiteral("saveaichose"),
                        RegValue::ofInteger(1));

    reveal();

    EXPECT_EQ(steps, QStringList{QStringLiteral("first")}); // focus skipped with the click
    EXPECT_EQ(app.dnsstate, QStringLiteral("2"));           // dns step skipped as a whole
    EXPECT_EQ(view.gamefilepath, QStringLiteral("/games/g.exe"));
    EXPECT_TRUE(view.aichose);
    EXPECT_EQ(app.firstshow, QStringLiteral("1"));
    EXPECT_EQ(view.web2.size(), 2);
}

TEST_F(MainLifecycleTest, LinelabelFollowsLanguage) {
    const struct {
        int lang;
        QString expected;
    } cases[] = {
        {0, QStringLiteral("当前节点：line-a")},
        {1, QStringLiteral("当前节点：line-a")},
        {2, QStringLiteral("Line:line-a")},
        {3, toTraditional(QStringLiteral("当前节点：")) + QStringLiteral("line-a")},
    };
    for (const auto& c : cases) {
        app.langindex = c.lang;
        reveal();
        EXPECT_EQ(view.linelabel, c.expected) << c.lang;
    }
}

TEST_F(MainLifecycleTest, DnsChoiceNeedsAnIndexOtherThanOne) {
    const struct {
        QString index;
        QString expected;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("1"), QString()},
        {QStringLiteral("3"), QStringLiteral("223.5.5.5,223.6.6.6")},
    };
    registry.createKey(Hive::CurrentUser, kKey);
    registry.writeValue(Hive::CurrentUser, kKey, QStringLiteral("selectdnsvalue"),
                        RegValue::ofText(QStringLiteral("223.5.5.5,223.6.6.6")));
    for (const auto& c : cases) {
        registry.writeValue(Hive::CurrentUser, kKey, QStringLiteral("selectdnsindex"),
                            RegValue::ofText(c.index));
        reveal();
        EXPECT_EQ(life.dnsindex(), c.index);
        EXPECT_EQ(life.vpndns(), c.expected) << c.index.toStdString();
    }
}

TEST_F(MainLifecycleTest, MissingSaveaichoseUnchecksAndEmptyPathKeepsTheBox) {
    view.aichose = true;
    view.gamefilepath = QStringLiteral("kept");
    reveal();
    EXPECT_FALSE(view.aichose);
    EXPECT_EQ(view.gamefilepath, QStringLiteral("kept"));
}

TEST_F(MainLifecycleTest, SideButtonsShowOnlyWithText) {
    session.update([](SessionFields& s) {
        s.leftbtn2txt = QStringLiteral("官网");
        s.leftbtn2url = QStringLiteral("http://127.0.0.6:8000/site");
        s.leftbtn3txt = QStringLiteral("客服");
    });
    reveal();
    EXPECT_FALSE(view.sideVisible[1]);
    EXPECT_TRUE(view.sideVisible[2]);
    EXPECT_EQ(view.sideCaption[2], QStringLiteral("官网"));
    EXPECT_TRUE(view.sideVisible[3]);
    EXPECT_FALSE(view.sideVisible[4]);

    for (int i = 1; i <= 4; ++i)
        life.leftbtnClick(i);
    EXPECT_EQ(shell.opened(), QStringList{QStringLiteral("http://127.0.0.6:8000/site")});
    EXPECT_TRUE(view.calls.filter(QStringLiteral("failure:")).isEmpty());

    // An address that is no web address opens nothing, and the user is told.
    session.setValue(&SessionFields::leftbtn4url, QStringLiteral("file:///usr/bin/true"));
    life.leftbtnClick(4);
    EXPECT_EQ(view.calls.filter(QStringLiteral("failure:")),
              QStringList{QStringLiteral("failure:无法打开 file:///usr/bin/true")});
}

TEST_F(MainLifecycleTest, GamePageDependsOnBrowserMajorVersion) {
    const struct {
        QString version;
        QString page;
    } cases[] = {
        {QStringLiteral("11.0.9600"), QStringLiteral("http://g/new")},
        {QStringLiteral("10.0"), QStringLiteral("http://g/new")},
        {QStringLiteral("9.0.1"), QStringLiteral("http://g/old")},
        {QStringLiteral("118"), QStringLiteral("http://g/old")}, // no dot: unreadable, 0
        {QString(), QStringLiteral("http://g/old")},
    };
    for (const auto& c : cases) {
        browser.setEngineVersion(c.version);
        view.web1.clear();
        view.web2.clear();
        reveal();
        EXPECT_EQ(view.web1, QStringList{QStringLiteral(
                                 "http://127.0.0.6:8000/api/pc/vcnetclient2112/maintop.htm")});
        EXPECT_EQ(view.web2, (QStringList{QStringLiteral("http://g/pre"),
                                          c.page + QStringLiteral("?userid=demo&checkcode=ab12c")}))
            << c.version.toStdString();
    }
}

TEST_F(MainLifecycleTest, BannerUsesTheSeedHostWhileNoWebHostIsKnown) {
    session.setValue(&SessionFields::webdomainname, QString());
    EXPECT_EQ(life.bannerAddress(),
              QStringLiteral("http://127.0.0.1:8000/api/pc/vcnetclient2112/maintop.htm"));
}

TEST_F(MainLifecycleTest, PageCheckReloadsUnlessMarked) {
    const struct {
        QString web2check;
        bool reload;
    } cases[] = {
        {QStringLiteral("2022"), false},
        {QString(), true},
        {QStringLiteral("2021"), true},
        {QStringLiteral(" 2022"), true},
    };
    for (const auto& c : cases) {
        view.calls.clear();
        app.web2check = c.web2check;
        timers.webtime.start();
        life.webtimeTimer();
        EXPECT_FALSE(timers.webtime.isActive());
        EXPECT_EQ(view.calls.count(QStringLiteral("reload")), c.reload ? 1 : 0)
            << c.web2check.toStdString();
    }
}

TEST_F(MainLifecycleTest, ClosePromptOnlyWhileConnected) {
    EXPECT_TRUE(life.FormCloseQuery());
    EXPECT_TRUE(view.calls.isEmpty());

    app.vpnconnected = true;
    app.langindex = 2;
    view.answer = MsgResult::Yes;
    EXPECT_TRUE(life.FormCloseQuery());
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("box:Velocor加速器|Network is connected, are "
                                                     "you sure you want to close it?")});

    view.calls.clear();
    app.langindex = 3;
    view.answer = MsgResult::No;
    EXPECT_FALSE(life.FormCloseQuery());
    EXPECT_EQ(view.calls.size(), 2);
    EXPECT_TRUE(view.calls[0].endsWith(
        toTraditional(QStringLiteral("VPN正在连接,关闭将断开VPN连接,您确定要关闭吗"))));
    EXPECT_EQ(view.calls[1], QStringLiteral("minimize"));
}

TEST_F(MainLifecycleTest, TrayExitDisconnectsFirst) {
    app.vpnconnected = true;
    life.hooks().disconnect = [this] {
        steps << QStringLiteral("disconnect");
        app.vpnconnected = false;
    };
    life.N7Click();
    EXPECT_EQ(steps, QStringList{QStringLiteral("disconnect")});
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("close")});
    EXPECT_TRUE(life.FormCloseQuery());
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("close")}); // no prompt
}

class ShutdownTest : public MainLifecycleTest {
protected:
    QTemporaryDir dir;
    void SetUp() override {
        MainLifecycleTest::SetUp();
        app.programdir = dir.path() + QLatin1Char('/');
        auto& h = life.hooks();
        h.releasehotkey = [this] {
            steps << QStringLiteral("hotkey");
            throw std::runtime_error("not registered");
        };
        h.closeCleanup = [this] {
            steps << QStringLiteral("cleanup");
            throw std::runtime_error("no routing table");
        };
        h.hangupdial = record(QStringLiteral("hangup"));
        h.freeDialObjects = record(QStringLiteral("free"));
    }
    void touch(const QString& name) {
        QFile f(app.programdir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST_F(ShutdownTest, RunsEveryStepInOrderAndEnds) {
    app.loginok = true;
    app.speedtesting = true;
    app.dnsstate = QStringLiteral("2");
    view.gamefilepath = QStringLiteral("/games/g.exe");
    view.aichose = true;
    touch(QStringLiteral("route.bat"));
    touch(QStringLiteral("delroute.bat"));

    life.FormClose();

    EXPECT_EQ(steps, (QStringList{QStringLiteral("hotkey"), QStringLiteral("cleanup"),
                                  QStringLiteral("hangup"), QStringLiteral("free")}));
    EXPECT_FALSE(app.speedtesting);
    EXPECT_EQ(view.calls, (QStringList{QStringLiteral("disableTray"), QStringLiteral("end")}));
    EXPECT_EQ(view.exitCode, 0);
    EXPECT_FALSE(QFile::exists(app.programdir + QStringLiteral("route.bat")));
    EXPECT_FALSE(QFile::exists(app.programdir + QStringLiteral("delroute.bat")));

    EXPECT_EQ(registry.created, QStringList{QStringLiteral("\\SOFTWARE\\velocorclient")});
    const auto value = [&](const char* name) {
        return registry.readValue(Hive::LocalMachine, kKey, QString::fromLatin1(name));
    };
    EXPECT_EQ(value("AREACombobox2"), RegValue::ofText(QStringLiteral("2")));
    EXPECT_EQ(value("IPCombobox2"), RegValue::ofText(QStringLiteral("5")));
    EXPECT_EQ(value("gamefilepath"), RegValue::ofText(QStringLiteral("/games/g.exe")));
    EXPECT_EQ(value("saveaichose"), RegValue::ofInteger(1));
}

TEST_F(ShutdownTest, WithoutLoginNothingIsSavedAndMissingFilesAreFine) {
    view.area = -1;
    life.FormClose();
    EXPECT_TRUE(registry.created.isEmpty());
    EXPECT_EQ(view.calls.last(), QStringLiteral("end"));
}

TEST_F(ShutdownTest, RegistryRefusalStillCloses) {
    app.loginok = true;
    registry.refuseCreate = true;
    life.FormClose();
    EXPECT_TRUE(registry.valueNames(Hive::LocalMachine, kKey).isEmpty());
    EXPECT_EQ(view.exitCode, 0);
}

TEST_F(MainLifecycleTest, MenusAndKeys) {
    auto& h = life.hooks();
    h.connect = record(QStringLiteral("connect"));
    h.disconnect = record(QStringLiteral("disconnect"));
    life.FormKeyPress(32);
    life.FormKeyPress(13);
    // Enter where the connect button is not offered (connected, dialling) starts nothing.
    view.offered = false;
    life.FormKeyPress(13);
    life.N5Click();
    life.N18Click();
    life.N6Click();
    EXPECT_EQ(steps, (QStringList{QStringLiteral("connect"), QStringLiteral("connect"),
                                  QStringLiteral("connect"), QStringLiteral("disconnect")}));

    life.N3Click();
    EXPECT_EQ(shell.opened(), QStringList{QStringLiteral("http://127.0.0.1:8000/")});

    life.N19Click();
    EXPECT_EQ(view.clipboard, QStringLiteral("line-a"));

    const struct {
        int lang;
        QString box;
    } abouts[] = {
        {0, QStringLiteral("box:关于|Velocor加速器")},
        {2, QStringLiteral("box:About|Velocor Acceler")},
        {3, QStringLiteral("box:") + toTraditional(QStringLiteral("关于")) + QLatin1Char('|') +
                toTraditional(QStringLiteral("Velocor加速器"))},
    };
    for (const auto& a : abouts) {
        view.calls.clear();
        app.langindex = a.lang;
        life.aboutClick();
        EXPECT_EQ(view.calls, QStringList{a.box});
    }
}

TEST(UpdaterLookup, CurrentDirectoryFirstThenProgramFolder) {
    QTemporaryDir cwd, prog;
    const auto make = [](const QTemporaryDir& d, const char* name) {
        QFile f(QDir(d.path()).filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::WriteOnly);
    };
    EXPECT_TRUE(findUpdater(cwd.path(), prog.path()).isEmpty());
    ASSERT_TRUE(make(prog, "vcupdate"));
    EXPECT_EQ(findUpdater(cwd.path(), prog.path()), QDir(prog.path()).filePath("vcupdate"));
    ASSERT_TRUE(make(cwd, "vcupdate"));
    EXPECT_EQ(findUpdater(cwd.path(), prog.path()), QDir(cwd.path()).filePath("vcupdate"));
    ASSERT_TRUE(make(cwd, "vcupdate.exe"));
    EXPECT_EQ(findUpdater(cwd.path(), prog.path()), QDir(cwd.path()).filePath("vcupdate.exe"));
    // A folder of that name is not a program.
    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkdir("vcupdate"));
    EXPECT_TRUE(findUpdater(other.path(), QString()).isEmpty());
}

} // namespace
