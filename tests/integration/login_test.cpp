/*
 * Runs the client's login procedure against the emulated service on free ports. The client is
 * assembled as the program does it on the sim platform, and a fake login window logs every call it
 * gets as a text event. Each test shapes replies through the account name or a Fault on a request
 * path, clicks login, and then checks the events, session fields, stored registry values, line
 * catalogue and recorded request trail. login() runs the optional domain check before clearing the
 * recorded requests, so the trail covers the click alone.
 */
#include "client/app/clientassembly.h"
#include "client/common/langtext.h"
#include "client/common/secretbox.h"
#include "client/common/text.h"
#include "client/login/login.h"
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simregistry.h"
#include "client/platform/sim/simshell.h"
#include "client/service/http.h"
#include "client/update/versioncheck.h"
#include "emulator/codes.h"
#include "emulator/emulator.h"
#include "tests/integration/tunnel_fixture.h"
#include "tests/support/emulatorstart.h"
#include "tests/support/messagerecorder.h"
#include "tests/support/servicepaths.h"
#include "tests/support/simconfig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using vc::SessionFields;
using vcemu::Emulator;
using vcemu::Fault;
using vctest::kBackupCheck;
using vctest::kDomainCheck;
using vctest::kLineList;
using vctest::kMainCheck;
using vctest::kUserCheck;

// Registry key under the current user where the remembered values are read back.
const QString kRegKey = QStringLiteral("Software\\velocorclient");

// Expected texts in the language of indices 0 and 1; other indices compare converted or English
// forms.
const QString kNoAnswerZh = QStringLiteral("服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试");
const QString kWrongZh = QStringLiteral("用户名或密码错误");
const QString kExceedsim =
    QStringLiteral("您的帐户可能因异常情况已经超出连接数，请检查以前的连接是否断开或稍后再试");

// A fault that only replaces the body, for replies that arrive but cannot be read.
Fault withBody(const QByteArray& body) {
    Fault f;
    f.body = body;
    return f;
}

vc::HostPort hostPort(const QString& authority) {
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    return {authority.left(colon), authority.mid(colon + 1).toInt()};
}

// The login window as the procedure sees it; every call is written to `events`.
class FakeLoginView : public vctest::MessageRecorder<vc::LoginView> {
public:
    // Holds the session so showUpdateWindow can write the simulated user's choice into it.
    explicit FakeLoginView(vc::Tmysession& s) : session(s) {}

    QString user = QStringLiteral("demo");
    QString pass = QStringLiteral("demo1234");
    bool agree = true;
    bool remember = true;
    int lang = 0;
    QString updateAnswer; // what Form6 leaves in `updatechoice`
    bool userClosed = false;

    QStringList events;

    // Warnings and other boxes get different prefixes in events. The call is then handed on to
    // MessageRecorder, whose result is returned.
    vc::MsgResult messageBox(const QString& text, vc::MsgIcon icon, vc::MsgButtons buttons,
                             const QString& caption) override {
        const QString kind =
            icon == vc::MsgIcon::Warning ? QStringLiteral("warning") : QStringLiteral("box");
        events << kind + QLatin1Char(':') + text;
        return MessageRecorder::messageBox(text, icon, buttons, caption);
    }
    QString userText() const override { return user; }
    QString passText() const override { return pass; }
    bool agreeChecked() const override { return agree; }
    bool rememberChecked() const override { return remember; }
    int langItem() const override { return lang; }
    void focusUser() override { events << QStringLiteral("focus:user"); }
    void focusPassword() override { events << QStringLiteral("focus:pass"); }
    void showStatus(const QString& text, bool) override {
        events << QStringLiteral("status:") + text;
    }
    void hideStatus() override { events << QStringLiteral("status hidden"); }
    void repaintNow() override {}
    // Logs the window, then stands in for the user's answer by writing updateAnswer into the
    // session. A null answer leaves updatechoice as it was.
    void showUpdateWindow() override {
        events << QStringLiteral("update window");
        if (!updateAnswer.isNull())
            session.setValue(&SessionFields::updatechoice, updateAnswer);
    }
    void closeLogin() override { events << QStringLiteral("close"); }
    // Tests set userClosed from a timer to act as the user closing the window during a request.
    bool closed() const override { return userClosed; }
    void quitApplication() override { events << QStringLiteral("quit"); }

private:
    vc::Tmysession& session;
};

// The login scenario on free ports, the sim platform and a login window fake.
class Login : public ::testing::Test {
protected:
    static bool startEmulator(Emulator& emu) {
        return bool(vctest::startScenarioFile(
            emu, QStringLiteral(VC_SOURCE_DIR "/emulator/scenarios/login.json")));
    }
    // The client as the program assembles it, on the sim platform, against the emulator.
    std::unique_ptr<vc::ClientAssembly> assemble() {
        vc::ClientSetup setup;
        setup.config = vctest::simConfig(dir.path());
        setup.config.seed = hostPort(emu.authority(QStringLiteral("seed")));
        setup.config.backupSeed = hostPort(emu.authority(QStringLiteral("backupseed")));
        setup.programDir = dir.path();
        auto made = std::make_unique<vc::ClientAssembly>(std::move(setup));
        // The one fake window serves as both views the assembly takes.
        made->attachViews(window, window);
        return made;
    }

    // Asserted here because the emulator starts in a member initialiser, which cannot fail the
    // test itself.
    void SetUp() override { ASSERT_TRUE(emuStarted); }

    // The window shows: the domain check runs first (synchronously here), then the click.
    void login(bool domainCheck = true) {
        if (domainCheck)
            vc::domaincheckthreadExecute(config, session);
        emu.clearRequests();
        procedure.btn_loginClick();
    }
    void as(const char* user, const char* pass = "demo1234") {
        view.user = QString::fromUtf8(user);
        view.pass = QString::fromUtf8(pass);
    }

    // Each recorded request as role, method and path, such as sys POST followed by the user-check
    // path.
    QStringList trail() const {
        QStringList out;
        for (const vcemu::RecordedRequest& r : emu.requests())
            out << r.role + QLatin1Char(' ') + r.method + QLatin1Char(' ') + r.path;
        return out;
    }
    std::optional<vc::RegValue> stored(const QString& name) const {
        return registry.readValue(vc::Hive::CurrentUser, kRegKey, name);
    }
    QString role(const char* name) const { return emu.authority(QString::fromLatin1(name)); }
    void expectCleanRequests() const {
        for (const vcemu::RecordedRequest& r : emu.requests()) {
            EXPECT_FALSE(r.refused) << qPrintable(r.path);
            EXPECT_TRUE(r.notes.isEmpty())
                << qPrintable(r.path + QLatin1Char(' ') + r.notes.join(QLatin1String("; ")));
        }
    }

    // Members initialise in declaration order. The emulator runs and the temporary dir exists
    // before assemble() reads their ports and path, and client exists before the references taken
    // from it.
    Emulator emu;
    bool emuStarted = startEmulator(emu);
    QTemporaryDir dir;
    // Where the client looks for the updater: the program's folder.
    QString updater = dir.path() + QStringLiteral("/vcupdate.exe");
    // The main window, whose tray shows the reminder's balloons.
    vctest::FakeTunnelView window;
    std::unique_ptr<vc::ClientAssembly> client = assemble();
    const vc::DeployConfig& config = client->config();
    vc::Tmysession& session = client->mysession();
    vc::AppState& app = client->app();
    // The downcasts rely on the assembly using the sim platform, which simConfig sets up, and give
    // access to the sims' inspection calls.
    vc::SimRegistry& registry = static_cast<vc::SimRegistry&>(*client->platform().registry);
    vc::SimShell& shell = static_cast<vc::SimShell&>(*client->platform().shell);
    vc::SecretBox& secrets = client->secrets();
    vc::IniDocument& linecatalog = client->linecatalog();
    QTimer& vercheck = client->timers().vercheck;
    vc::VersionReminder& reminder = client->reminder();
    // view and procedure come last because they need the built client's session and login
    // dependencies.
    FakeLoginView view{session};
    vc::LoginProcedure procedure{client->loginDeps(), view};
};

TEST_F(Login, SucceedsWithTheSessionTheCatalogueAndTheRememberedValues) {
    // Spaces around the typed name and password are trimmed for the session and requests, but the
    // registry keeps the text as typed.
    view.user = QStringLiteral("  demo ");
    view.pass = QStringLiteral("demo1234 ");
    view.lang = 1;
    login();

    // A clean login shows one status line and closes, with no box.
    EXPECT_EQ(view.events,
              (QStringList{QStringLiteral("status:请稍候，正在向主节点获取连接信息......"),
                           QStringLiteral("close")}));
    EXPECT_TRUE(app.loginok);
    const SessionFields s = session.snapshot();
    EXPECT_EQ(s.loginuser, QStringLiteral("demo"));
    EXPECT_EQ(s.loginpass, QStringLiteral("demo1234"));
    EXPECT_EQ(s.checkcode, vcemu::expectedCheckCode(QStringLiteral("demo")));
    EXPECT_EQ(s.viewstr,
              vcemu::expectedViewStr(QStringLiteral("demo"), QStringLiteral("demo1234")));
    // The connect code depends on the five configured salts as well as the name and password.
    const vcemu::Salts salts{config.salt1, config.salt2, config.salt3, config.salt4, config.salt5};
    EXPECT_EQ(s.connectcode, vcemu::expectedConnectCode(QStringLiteral("demo"),
                                                        QStringLiteral("demo1234"), salts));
    EXPECT_EQ(s.sysdomainname, role("sys"));
    EXPECT_EQ(s.sys2domainname, role("sys2"));
    EXPECT_EQ(s.sysdomainname2, role("sysfallback"));
    EXPECT_EQ(s.webdomainname, role("web"));
    EXPECT_EQ(s.wapdomainname, role("wap"));
    EXPECT_EQ(s.ipdomainname, role("ip"));
    EXPECT_EQ(s.gamewebpage, QStringLiteral("http://") + role("game") +
                                 QStringLiteral("/sysadmin/gameapi/gamepage.php"));
    EXPECT_EQ(s.remainstr, QStringLiteral("剩余时长：30天"));
    EXPECT_EQ(s.leftbtn2txt, QStringLiteral("使用帮助"));
    EXPECT_EQ(s.advset, QStringLiteral("2"));
    EXPECT_EQ(s.exceedsim, QStringLiteral("0"));
    // A current version leaves the reminder timer off.
    EXPECT_FALSE(vercheck.isActive());

    // The requests in order, on their hosts, with their fields in order.
    EXPECT_EQ(trail(), (QStringList{QStringLiteral("sys GET ") + kMainCheck,
                                    QStringLiteral("sys POST ") + kUserCheck,
                                    QStringLiteral("sys2 GET ") + kLineList}));
    const auto reqs = emu.requests();
    ASSERT_EQ(reqs.size(), 3);
    // The user-check code goes in the first query after the user name.
    EXPECT_EQ(reqs[0].query, QStringLiteral("UserID=demo&checkcode=") + s.checkcode);
    EXPECT_EQ(reqs[1].fieldNames(),
              (QStringList{QStringLiteral("UserID"), QStringLiteral("Upassword"),
                           QStringLiteral("checkcode")}));
    EXPECT_EQ(reqs[1].field(QStringLiteral("Upassword")), QStringLiteral("demo1234"));
    // The line-list query keeps the doubled && separators.
    EXPECT_EQ(reqs[2].query, QStringLiteral("viewstr=") + s.viewstr +
                                 QStringLiteral("&&viewuser=demo&&localiprange=1"));
    expectCleanRequests();

    // Five areas arrive in the catalogue, each keyed by its line names.
    EXPECT_EQ(linecatalog.sections().size(), 5);
    EXPECT_TRUE(linecatalog.hasSection(QStringLiteral("华东电信")));
    EXPECT_EQ(linecatalog.keys(QStringLiteral("Europe")),
              (QStringList{QStringLiteral("Frankfurt 01"), QStringLiteral("London 01")}));

    // Saved untrimmed; the password never in the clear.
    EXPECT_EQ(stored(QStringLiteral("savepassword")), vc::RegValue::ofInteger(1));
    EXPECT_EQ(stored(QStringLiteral("readmyagree")), vc::RegValue::ofInteger(1));
    EXPECT_EQ(stored(QStringLiteral("savelang")), vc::RegValue::ofText(QStringLiteral("1")));
    EXPECT_EQ(stored(QStringLiteral("username")), vc::RegValue::ofText(QStringLiteral("  demo ")));
    const QString password = stored(QStringLiteral("password")).value_or(vc::RegValue{}).text;
    // The stored password is in protected form and unprotects to the untrimmed input.
    EXPECT_TRUE(vc::SecretBox::isProtected(password));
    EXPECT_EQ(secrets.unprotect(password), QStringLiteral("demo1234 "));
}

TEST_F(Login, DomainCheckFillsTheHostsAndAnEmptyAnswerChangesNothing) {
    vc::domaincheckthreadExecute(config, session);
    EXPECT_EQ(session.value(&SessionFields::webdomainname), role("web"));
    EXPECT_EQ(session.value(&SessionFields::sysdomainname), role("sys"));
    const auto seed = emu.requests(kDomainCheck);
    ASSERT_EQ(seed.size(), 1);
    // The seed request carries only the checkcode field, with this fixed value.
    EXPECT_EQ(seed[0].fieldNames(), QStringList{QStringLiteral("checkcode")});
    EXPECT_EQ(seed[0].field(QStringLiteral("checkcode")), QStringLiteral("538164"));

    // A fresh session shows that an empty reply sets nothing, rather than merely leaving earlier
    // values.
    vc::Tmysession fresh;
    Fault empty;
    empty.emptyBody = true;
    emu.setFault(kDomainCheck, empty);
    vc::domaincheckthreadExecute(config, fresh);
    EXPECT_TRUE(fresh.value(&SessionFields::sysdomainname).isEmpty());

    // Reading stops at the first missing key.
    Fault partial;
    partial.body = QByteArray(R"({"id":"1","webdomainname":"127.0.0.6:1"})");
    emu.setFault(kDomainCheck, partial);
    vc::domaincheckthreadExecute(config, fresh);
    // webdomainname, present, is taken, while the later, absent sysdomainname stays empty.
    EXPECT_EQ(fresh.value(&SessionFields::webdomainname), QStringLiteral("127.0.0.6:1"));
    EXPECT_TRUE(fresh.value(&SessionFields::sysdomainname).isEmpty());
}

TEST_F(Login, WithoutTheDomainCheckTheSeedHostIsAskedAndTheBackupAnswers) {
    // Skipping the domain check leaves the session without a sys host, so the main check goes to
    // the seed.
    login(false);
    // The seed has no configuration check, so the backup seed gives the configuration.
    EXPECT_EQ(trail(), (QStringList{QStringLiteral("seed GET ") + kMainCheck,
                                    QStringLiteral("backupseed GET ") + kBackupCheck,
                                    QStringLiteral("sys POST ") + kUserCheck,
                                    QStringLiteral("sys2 GET ") + kLineList}));
    EXPECT_TRUE(app.loginok);
}

// Each case fails one input check: the window gets a warning, and no request is sent. For an empty
// field, focus moves to that field; the agreement case, checked first, moves none.
TEST_F(Login, InputChecksStopBeforeAnyRequest) {
    const struct {
        bool agree;
        const char* user;
        const char* pass;
        int langindex;
        QString box;
        const char* focus;
    } cases[] = {
        {false, "", "", 2, QStringLiteral("请阅读并同意用户协议和隐私政策"), nullptr},
        {true, "", "x", 1, QStringLiteral("账号不能为空"), "focus:user"},
        {true, "", "x", 2, QStringLiteral("The user name cannot be empty"), "focus:user"},
        {true, "", "x", 3, vc::toTraditional(QStringLiteral("账号不能为空")), "focus:user"},
        {true, "demo", "", 0, QStringLiteral("密码必须输入"), "focus:pass"},
        {true, "demo", "", 2, QStringLiteral("Password cannot be empty"), "focus:pass"},
    };
    for (const auto& c : cases) {
        view.events.clear();
        view.agree = c.agree;
        as(c.user, c.pass);
        // The language comes from the app state here, not from the view's langItem.
        app.langindex = c.langindex;
        login(false);
        QStringList expected{QStringLiteral("warning:") + c.box};
        if (c.focus)
            expected << QString::fromLatin1(c.focus);
        EXPECT_EQ(view.events, expected) << c.user << "/" << c.pass << " " << c.langindex;
        EXPECT_TRUE(emu.requests().isEmpty());
        EXPECT_FALSE(app.loginok);
    }
}

// A name of spaces trims to empty but is still sent in both requests. The service then answers as
// for a wrong password, and no line list is asked.
TEST_F(Login, SpacesOnlyUserNameIsSentEmptyAndRefused) {
    as("   ");
    login();
    const auto reqs = emu.requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0].queryItem(QStringLiteral("UserID")), QString());
    EXPECT_EQ(reqs[1].field(QStringLiteral("UserID")), QString());
    EXPECT_EQ(view.boxes, QStringList{kWrongZh});
    EXPECT_FALSE(app.loginok);
}

TEST_F(Login, WrongPasswordShowsTheMessageInBoxAndStatusLine) {
    app.langindex = 2;
    as("demo", "nope");
    login();
    const QString wrong = QStringLiteral("The user name or password is incorrect");
    // A wrong password shows the box, repeats its text in the status line and moves focus to the
    // name field.
    EXPECT_EQ(view.events,
              (QStringList{QStringLiteral("status:Connecting to server, please wait......"),
                           QStringLiteral("box:") + wrong, QStringLiteral("status:") + wrong,
                           QStringLiteral("focus:user")}));
    EXPECT_FALSE(app.loginok);
    // Nothing from the failed attempt is kept: no session user, no remembered name and no
    // catalogue.
    EXPECT_TRUE(session.value(&SessionFields::loginuser).isEmpty());
    EXPECT_FALSE(stored(QStringLiteral("username")).has_value());
    EXPECT_TRUE(linecatalog.sections().isEmpty());

    // A retry repeats everything, from the configuration check on.
    as("demo");
    login();
    EXPECT_TRUE(app.loginok);
    // Three requests show the retry asked for the configuration again.
    EXPECT_EQ(trail().size(), 3);
}

// Main gives an empty reply and the backup a 503, so no configuration arrives. Index 3 expects the
// toTraditional form of the message.
TEST_F(Login, NoConfigurationFromMainOrBackupStops) {
    Fault empty;
    empty.emptyBody = true;
    emu.setFault(kMainCheck, empty);
    Fault down;
    down.status = 503;
    emu.setFault(kBackupCheck, down);
    app.langindex = 3;
    login();
    // mid(1) skips the first status line.
    EXPECT_EQ(view.events.mid(1),
              (QStringList{QStringLiteral("box:") + vc::toTraditional(kNoAnswerZh),
                           QStringLiteral("status hidden")}));
    EXPECT_EQ(trail(), (QStringList{QStringLiteral("sys GET ") + kMainCheck,
                                    QStringLiteral("backupseed GET ") + kBackupCheck}));
    EXPECT_FALSE(app.loginok);
}

TEST_F(Login, UserCheckWithoutAnswerStops) {
    Fault empty;
    empty.emptyBody = true;
    emu.setFault(kUserCheck, empty);
    login();
    EXPECT_EQ(view.events.mid(1),
              (QStringList{QStringLiteral("box:") + kNoAnswerZh, QStringLiteral("status hidden"),
                           QStringLiteral("focus:user")}));
    // An empty answer is not a transport failure: no second host.
    EXPECT_EQ(emu.requests(kUserCheck).size(), 1);
    EXPECT_FALSE(app.loginok);
}

// No sys POST is recorded, so the failure happens before the request reaches the emulator. The
// same post then goes to sysfallback, which becomes the session's sys host.
TEST_F(Login, TransportFailureOfTheSysHostFallsBackToSysdomainname2) {
    as("sysdown");
    login();
    EXPECT_TRUE(app.loginok);
    EXPECT_EQ(trail(), (QStringList{QStringLiteral("sys GET ") + kMainCheck,
                                    QStringLiteral("sysfallback POST ") + kUserCheck,
                                    QStringLiteral("sys2 GET ") + kLineList}));
    EXPECT_EQ(session.value(&SessionFields::sysdomainname), role("sysfallback"));
    expectCleanRequests();
}

// The domain check thread starts first, with a 2.5 s delay, and the login finishes on sysfallback
// while it is still running. Once the thread ends, its answer must not put back the sys host.
TEST_F(Login, ALateDomainCheckAnswerDoesNotUndoTheHostsTheLoginChose) {
    // The window's domain check answers long after the login has moved on.
    Fault slow;
    slow.delayMs = 2500;
    emu.setFault(kDomainCheck, slow);
    ASSERT_TRUE(client->domaincheckthread().execute());
    as("sysdown");
    procedure.btn_loginClick();
    ASSERT_TRUE(app.loginok);
    ASSERT_TRUE(client->domaincheckthread().running());
    ASSERT_EQ(session.value(&SessionFields::sysdomainname), role("sysfallback"));
    client->domaincheckthread().wait();
    EXPECT_EQ(emu.requests(kDomainCheck).size(), 1);
    EXPECT_EQ(session.value(&SessionFields::sysdomainname), role("sysfallback"));
}

// A 500 on both hosts: the fallback is tried, but having failed too it does not replace sys in the
// session.
TEST_F(Login, FallbackThatFailsTooKeepsTheSysHost) {
    Fault down;
    down.status = 500;
    emu.setFault(kUserCheck, down);
    login();
    EXPECT_EQ(trail().mid(1), (QStringList{QStringLiteral("sys POST ") + kUserCheck,
                                           QStringLiteral("sysfallback POST ") + kUserCheck}));
    EXPECT_EQ(view.boxes, QStringList{kNoAnswerZh});
    EXPECT_EQ(session.value(&SessionFields::sysdomainname), role("sys"));
}

TEST_F(Login, NewerVersionPromptsAndLaterItLetsTheLoginGoOn) {
    as("newer");
    login();
    const QString prompt = QStringLiteral("当前版本: 2.1.12  最新版本: 2.1.13");
    // With no updateAnswer the update window changes nothing, so the login goes on and leaves the
    // reminder timer running.
    EXPECT_EQ(view.events.mid(1),
              (QStringList{QStringLiteral("status:") + prompt, QStringLiteral("update window"),
                           QStringLiteral("close")}));
    EXPECT_TRUE(app.loginok);
    EXPECT_TRUE(vercheck.isActive());
    const vc::PostLoginDisplay shown =
        vc::postLoginDisplay(session.snapshot(), config.version, app.langindex);
    // The post-login label puts the two versions on separate lines, joined by CRLF.
    EXPECT_EQ(shown.versioninfolabel, QStringLiteral("当前版本: 2.1.12\r\n最新版本: 2.1.13"));

    // The two balloons follow, then the reminder stops.
    for (int tick = 0; tick < 3; ++tick)
        reminder.vercheckTimer();
    EXPECT_EQ(window.balloons, QStringList(2, QStringLiteral("更新提示|") + prompt));
    EXPECT_FALSE(vercheck.isActive());
}

TEST_F(Login, DownloadChoiceClosesTheLoginWithoutLoggingIn) {
    as("older");
    // Answer 2 closes the login before any user check is sent; mid(2) skips the two status lines.
    view.updateAnswer = QStringLiteral("2");
    login();
    EXPECT_EQ(view.events.mid(2),
              (QStringList{QStringLiteral("update window"), QStringLiteral("close")}));
    EXPECT_FALSE(app.loginok);
    EXPECT_TRUE(emu.requests(kUserCheck).isEmpty());
}

// This account has reminders off, so neither a newer nor a forced version opens a window or quits,
// and the label is the version alone.
TEST_F(Login, RemindersOffIgnoreANewerAndEvenAForcedVersion) {
    as("quiet");
    login();
    EXPECT_FALSE(view.events.contains(QStringLiteral("update window")));
    EXPECT_FALSE(view.events.contains(QStringLiteral("quit")));
    EXPECT_TRUE(app.loginok);
    EXPECT_FALSE(vercheck.isActive());
    EXPECT_EQ(vc::postLoginDisplay(session.snapshot(), config.version, 1).versioninfolabel,
              QStringLiteral("2.1.12"));
}

// A forced update quits without a user check. The shell opens the updater only once the file
// exists in the program folder.
TEST_F(Login, ForcedUpdateQuitsAndOpensTheUpdaterOnlyWhenPresent) {
    as("forced");
    login();
    EXPECT_EQ(view.events.mid(1), QStringList{QStringLiteral("quit")});
    EXPECT_TRUE(shell.opened().isEmpty());
    EXPECT_TRUE(shell.refused().isEmpty());
    EXPECT_FALSE(app.loginok);
    EXPECT_TRUE(emu.requests(kUserCheck).isEmpty());

    // An empty file is enough for the updater to count as present.
    QFile file(updater);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    view.events.clear();
    login();
    EXPECT_EQ(view.events.mid(1), QStringList{QStringLiteral("quit")});
    EXPECT_EQ(shell.opened(), QStringList{updater});
}

TEST_F(Login, AccountStateMessagesLetTheLoginSucceed) {
    const struct {
        const char* user;
        QStringList boxes;
    } cases[] = {
        {"expired", {QStringLiteral("您的账户时长已用完，请充值后使用")}},
        {"expirednoreal", {QStringLiteral("您的账户时长已用完，请完成实名认证并充值后使用")}},
        {"usedup", {QStringLiteral("您的账户时长已用完，请完成实名认证并充值后使用")}},
        {"exceeded", {kExceedsim}},
        // remainstr missing: reading stops, so exceedsim "1" is never taken.
        {"partial", {}},
    };
    // Each account-state message shows as a box, yet the login still succeeds.
    for (const auto& c : cases) {
        app.loginok = false;
        view.boxes.clear();
        // Cleared between cases so one case's exceedsim cannot carry into the next.
        session.setValue(&SessionFields::exceedsim, QString());
        as(c.user);
        login();
        EXPECT_EQ(view.boxes, c.boxes) << c.user;
        EXPECT_TRUE(app.loginok) << c.user;
    }
    // An empty text shows nothing.
    emu.setConfigValue(QStringLiteral("yesrealnotime"), QString());
    view.boxes.clear();
    as("expired");
    login();
    EXPECT_TRUE(view.boxes.isEmpty());
}

TEST_F(Login, MissingOptionalKeyIsEmptyAndLaterKeysAreStillRead) {
    // The old values show which fields the login overwrote.
    session.update([](SessionFields& f) {
        f.leftbtn1txt = QStringLiteral("old");
        f.advset = QStringLiteral("old");
    });
    as("nobutton");
    login();
    const SessionFields s = session.snapshot();
    // A missing optional key empties its field without ending the read, so leftbtn1url and advset
    // after it are still set.
    EXPECT_TRUE(s.leftbtn1txt.isEmpty());
    EXPECT_FALSE(s.leftbtn1url.isEmpty());
    EXPECT_EQ(s.advset, QStringLiteral("2"));
    EXPECT_TRUE(app.loginok);
}

TEST_F(Login, MissingOrNullRequiredKeyKeepsItAndEveryLaterValue) {
    // A required key that is missing or null ends the read there, so it and every later field keep
    // their old values. gamewebpre, read earlier, is still set, and the login still succeeds.
    for (const char* user : {"nogamepage", "nullgamepage"}) {
        session.update([](SessionFields& f) {
            f.gamewebpre.clear();
            f.gamewebpage = QStringLiteral("old page");
            f.gamewebpage2 = QStringLiteral("old page2");
            f.leftbtn1txt = QStringLiteral("old button");
            f.advset = QStringLiteral("old");
        });
        as(user);
        login();
        const SessionFields s = session.snapshot();
        EXPECT_FALSE(s.gamewebpre.isEmpty()) << user;
        EXPECT_EQ(s.gamewebpage, QStringLiteral("old page")) << user;
        EXPECT_EQ(s.gamewebpage2, QStringLiteral("old page2")) << user;
        EXPECT_EQ(s.leftbtn1txt, QStringLiteral("old button")) << user;
        EXPECT_EQ(s.advset, QStringLiteral("old")) << user;
        EXPECT_TRUE(app.loginok) << user;
    }
}

TEST_F(Login, WithoutRememberOnlyTheStatesAreSavedAndAFailedLineListLeavesNoCatalogue) {
    // A catalogue filled beforehand shows that the 500 on the line list clears it.
    linecatalog = vc::IniDocument::parse(QStringLiteral("[old]\r\nx=1\r\n"));
    view.remember = false;
    Fault down;
    down.status = 500;
    emu.setFault(kLineList, down);
    login();
    EXPECT_TRUE(app.loginok);
    EXPECT_EQ(view.events.last(), QStringLiteral("close"));
    EXPECT_TRUE(linecatalog.sections().isEmpty());
    // Without remember, savepassword is stored as 0 and neither the name nor the password is
    // stored.
    EXPECT_EQ(stored(QStringLiteral("savepassword")), vc::RegValue::ofInteger(0));
    EXPECT_FALSE(stored(QStringLiteral("username")).has_value());
    EXPECT_FALSE(stored(QStringLiteral("password")).has_value());
}

// A user-check reply that cannot be read says nothing about the password.
TEST_F(Login, UnreadableUserCheckIsNoAnswerNeverAWrongPassword) {
    const vc::HttpSettings saved = vc::httpSettings();
    vc::HttpSettings small = saved;
    // Lowered to 4096 so the 8192-byte case goes over the cap; the saved settings are put back at
    // the end.
    small.maxReplyBytes = 4096;
    vc::setHttpSettings(small);
    Fault garbled;
    garbled.malformed = true;
    Fault cut;
    cut.closeAfterBytes = 20;
    // Each case is a reply that cannot be read as a user-check object: bad JSON, an HTML page, a
    // missing or null id, an array, a cut connection or a body over the cap. Every one must give
    // the no-answer box, never the wrong-password one.
    const struct {
        const char* what;
        Fault fault;
    } cases[] = {
        {"malformed", garbled},
        {"error page", withBody("<html>busy</html>")},
        {"no id", withBody(R"({"expire":"0"})")},
        {"null id", withBody(R"({"id":null})")},
        {"array", withBody(R"([{"id":"1"}])")},
        {"cut", cut},
        {"oversized", withBody(QByteArray(8192, '{'))},
    };
    for (const auto& c : cases) {
        emu.setFault(kUserCheck, c.fault);
        view.events.clear();
        view.boxes.clear();
        login();
        EXPECT_EQ(view.boxes, QStringList{kNoAnswerZh}) << c.what;
        EXPECT_TRUE(view.events.contains(QStringLiteral("status hidden"))) << c.what;
        EXPECT_FALSE(app.loginok) << c.what;
    }
    vc::setHttpSettings(saved);
}

// A reply dripped a byte at a time is cut at the read time-out on each host: the
// click waits at most two of them (the fallback host is asked once).
TEST_F(Login, DrippingUserCheckEndsWithinTheReadTimeOutOnEachHost) {
    Fault drip;
    drip.dripIntervalMs = 50; // ~140 bytes: 7 s a host without the bound
    emu.setFault(kUserCheck, drip);
    QElapsedTimer timer;
    timer.start();
    login();
    const qint64 waited = timer.elapsed();
    EXPECT_EQ(view.boxes, QStringList{kNoAnswerZh});
    // Two requests: the sys host and the fallback, each cut at its read time-out.
    EXPECT_EQ(emu.requests(kUserCheck).size(), 2);
    EXPECT_LT(waited, 2 * vc::kPostReadTimeoutMs + 3000); // sanity only
    // Prints the time for the record; no assertion depends on it.
    std::printf("[ reliability ] login click, user check dripping on both hosts: %lld ms\n",
                static_cast<long long>(waited));
}

// While each request is under way the window thread keeps running its event
// loop (a timer stands for the paints and clicks), and the steps keep their order.
TEST_F(Login, EveryRequestRunsWhileTheWindowThreadKeepsItsEventLoop) {
    // A 300 ms delay on each step gives the 10 ms timer room to tick while the request is pending.
    // A tick records the latest request's path, so seeing all three paths means the event loop ran
    // during each one.
    Fault slow;
    slow.delayMs = 300;
    for (const QString& path : {kMainCheck, kUserCheck, kLineList})
        emu.setFault(path, slow);
    QSet<QString> tickedDuring;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (const auto reqs = emu.requests(); !reqs.isEmpty())
            tickedDuring << reqs.last().path;
    });
    tick.start(10);
    login();
    tick.stop();
    EXPECT_TRUE(app.loginok);
    EXPECT_EQ(view.events,
              (QStringList{QStringLiteral("status:请稍候，正在向主节点获取连接信息......"),
                           QStringLiteral("close")}));
    for (const QString& path : {kMainCheck, kUserCheck, kLineList})
        EXPECT_TRUE(tickedDuring.contains(path)) << qPrintable(path);
}

// A close of the window while a request runs ends the login there: no later
// request, message or remembered value.
TEST_F(Login, ClosingTheWindowDuringARequestStopsTheLogin) {
    // For each of the first two steps, that request is slowed, and a timer marks the window closed
    // once the request is recorded. The login must stop there with only its first status line,
    // that request last in the trail and nothing remembered.
    for (const QString& path : {kMainCheck, kUserCheck}) {
        SCOPED_TRACE(path.toStdString());
        view.events.clear();
        view.userClosed = false;
        Fault slow;
        slow.delayMs = 300;
        emu.setFault(path, slow);
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!emu.requests(path).isEmpty())
                view.userClosed = true;
        });
        closer.start(10);
        login();
        closer.stop();
        // Clearing the fault keeps that step fast in the next case.
        emu.clearFault(path);
        EXPECT_FALSE(app.loginok);
        EXPECT_EQ(view.events,
                  QStringList{QStringLiteral("status:请稍候，正在向主节点获取连接信息......")});
        EXPECT_EQ(trail().last(),
                  QStringLiteral("sys ") +
                      (path == kUserCheck ? QStringLiteral("POST ") : QStringLiteral("GET ")) +
                      path);
        EXPECT_FALSE(stored(QStringLiteral("username")));
    }
}

TEST_F(Login, UnreadableConfigurationAsksTheBackupThenStops) {
    Fault garbled;
    garbled.malformed = true;
    emu.setFault(kMainCheck, garbled);
    login();
    // Garbled configuration from main sends the login to the backup, which answers normally, so
    // the login succeeds.
    EXPECT_EQ(trail().mid(0, 2), (QStringList{QStringLiteral("sys GET ") + kMainCheck,
                                              QStringLiteral("backupseed GET ") + kBackupCheck}));
    EXPECT_TRUE(app.loginok);

    app.loginok = false;
    Fault page;
    page.body = QByteArray("<html><body>502</body></html>");
    emu.setFault(kBackupCheck, page);
    view.boxes.clear();
    login();
    // With the backup returning an HTML page too, the login stops after those two requests with
    // the no-answer box.
    EXPECT_EQ(view.boxes, QStringList{kNoAnswerZh});
    EXPECT_EQ(trail().size(), 2);
    EXPECT_FALSE(app.loginok);
}

// A login whose line list brings no lines still completes; the main window's
// status line then says why the list is empty.
TEST_F(Login, LineListWithoutLinesIsToldInTheStatusLine) {
    const QString failed = QStringLiteral("获取线路失败，请刷新线路");
    const QString emptyList = QStringLiteral("线路列表为空，请刷新线路");
    Fault down;
    down.status = 500;
    Fault cut;
    cut.closeAfterBytes = 20;
    Fault empty;
    empty.emptyBody = true;
    const struct {
        const char* what;
        std::optional<Fault> fault;
        QString status;
    } cases[] = {
        {"served", std::nullopt, QStringLiteral("未连接")},
        {"error status", down, failed},
        {"cut", cut, failed},
        {"empty", empty, emptyList},
        {"error page", withBody("<html>busy</html>"), emptyList},
    };
    // Each case faults the line list in one way and checks the main window's status text for index
    // 1. An error status or cut reply gives one text, and an empty or unreadable one gives the
    // other.
    for (const auto& c : cases) {
        emu.clearFaults();
        if (c.fault)
            emu.setFault(kLineList, *c.fault);
        app.loginok = false;
        login();
        EXPECT_TRUE(app.loginok) << c.what;
        EXPECT_EQ(vc::postLoginDisplay(session.snapshot(), config.version, 1).statuslabel, c.status)
            << c.what;
    }
    // After the last case, index 2 gives the English form of the empty-list text.
    EXPECT_EQ(vc::postLoginDisplay(session.snapshot(), config.version, 2).statuslabel,
              QStringLiteral("Server list empty, refresh"));
}

TEST_F(Login, EmulatorServesTheBannerAndGamePages) {
    login();
    const SessionFields s = session.snapshot();
    const QString web = QStringLiteral("http://") + s.webdomainname;
    // After login, the pages the client links to are fetched from the hosts the session received;
    // each game page must carry the hidden check input.
    for (const char* page : {"top.htm", "maintop.htm"}) {
        const QString text = vc::httpGetText(
            web + QStringLiteral("/api/pc/vcnetclient2112/") + QLatin1String(page), 5000);
        EXPECT_TRUE(text.contains(QStringLiteral("Velocor加速器"))) << page;
    }
    const QString query = vc::gamePageQuery(s.loginuser, s.checkcode);
    for (const QString& address : {s.gamewebpre, s.gamewebpage + query, s.gamewebpage2 + query}) {
        const QString text = vc::httpGetText(address, 5000);
        EXPECT_TRUE(text.contains(QStringLiteral("<input id=\"vccheck\" type=\"hidden\" "
                                                 "value=\"2022\">")))
            << qPrintable(address);
    }
    expectCleanRequests();

    emu.clearRequests();
    EXPECT_TRUE(
        vc::httpGetText(s.gamewebpage + QStringLiteral("?userid=demo&checkcode=00000"), 5000)
            .contains(QStringLiteral("vccheck")));
    // A wrong checkcode still gets the page, but the emulator records one note on the request.
    EXPECT_EQ(emu.requests().value(0).notes.size(), 1);
    // A page the emulator does not serve comes back as empty text.
    EXPECT_TRUE(
        vc::httpGetText(web + QStringLiteral("/api/pc/vcnetclient2112/none.htm"), 5000).isEmpty());
}

} // namespace
