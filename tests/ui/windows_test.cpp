/*
 * Widget tests for the client's login, main, update and account page windows, driven through real
 * events, message boxes and a simulated platform. WindowsTest builds a client over a fresh
 * temporary directory with the main window already built, and checks captions, remembered
 * language, close prompts, layout and the mapping from tunnel control names to widgets.
 * LoginFlowTest starts the demo emulator first and points the seeds at it. Its client leaves
 * building the window to FormCreate, which runs the login window and returns once it ends. Tests
 * reach that window through the onLoginCreated hook and queue their input, so it runs once the
 * login's event loop is going.
 */
#include "client/account/ui/accountpagewindow.h"
#include "client/app/ui/mainwindow.h"
#include "client/common/text.h"
#include "client/lines/linelogic.h"
#include "client/lines/ui/areabarwidget.h"
#include "client/lines/ui/linelistview.h"
#include "client/login/rememberedvalues.h"
#include "client/login/ui/loginwindow.h"
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simshell.h"
#include "client/routing/dnsmanager.h"
#include "client/update/ui/updatewindow.h"
#include "client/widgets/webview.h"
#include "emulator/codes.h"
#include "emulator/emulator.h"
#include "tests/support/servicepaths.h"
#include "tests/ui/ui_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vc;

namespace {

// Registry key where the client keeps remembered values. Tests read it under both the CurrentUser
// and LocalMachine hives.
const QString kKey = QStringLiteral("Software\\velocorclient");

using vctest::clickWidget;
using vctest::pressKey;

// Members initialise in declaration order: dir exists before config is made from its path, and
// config is complete before any SetUp builds the client.
class WindowsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    DeployConfig config = vctest::simConfig(dir.path());
    std::unique_ptr<ClientAssembly> client;
    std::unique_ptr<Tfrmmain> frmmain;
    // -1 means onEndProcess was never called. A normal end reports 0.
    int ended = -1;

    void SetUp() override {
        makeClient();
        // The window is built eagerly here. LoginFlowTest overrides SetUp without this step, so
        // there the build happens inside FormCreate.
        frmmain->buildWindow();
    }
    // The client as the program makes it: the main window's controls come
    // with its login.
    void makeClient() {
        client = vctest::simClient(config);
        frmmain = std::make_unique<Tfrmmain>(*client);
        // The exit code is recorded instead of ending the process, so tests can assert on it.
        frmmain->onEndProcess = [this](int code) { ended = code; };
    }
    Registry& registry() { return *client->platform().registry; }
    std::unique_ptr<Tfrmlogin> makeLogin() {
        Tfrmlogin::Links links;
        // applyToMain passes a language the login applies on to the main window, which is also the
        // login's tray.
        links.applyToMain = [this](const LanguageChoice& c) { frmmain->applyLanguage(c); };
        links.tray = frmmain.get();
        return std::make_unique<Tfrmlogin>(client->loginDeps(), client->domaincheckthread(),
                                           std::move(links));
    }
    void rememberLanguage(int item) {
        // Only the language item is stored, through the same store the login reads, so the next
        // makeLogin starts in that language. The cases below show item 1 giving langindex 2, item
        // 2 giving 3 and item 0 giving 1.
        RememberedStore(registry(), client->secrets()).saveAtLogin({false, false, item, {}, {}});
    }
};

TEST_F(WindowsTest, FirstRunKeepsTheDesignedCaptions) {
    const auto login = makeLogin();
    // With nothing remembered, langindex stays 0 and every caption keeps its designed text.
    EXPECT_EQ(client->app().langindex, 0);
    EXPECT_TRUE(login->edt_user->text().isEmpty());
    EXPECT_FALSE(login->chkpass->isChecked());
    EXPECT_FALSE(login->myagree->isChecked());
    EXPECT_EQ(login->btn_login->text(), QStringLiteral("登  陆"));
    EXPECT_EQ(login->windowTitle(), QStringLiteral("Velocor加速器"));
    EXPECT_EQ(frmmain->btn_conn->text(), QStringLiteral("启用连接"));
    EXPECT_EQ(frmmain->N2->title(), QStringLiteral("帐户管理"));
    EXPECT_FALSE(login->lang->isVisibleTo(login.get()));

    // Closing with "remember" ticked but no login keeps no name or password.
    login->chkpass->setChecked(true);
    login->edt_user->setText(QStringLiteral("someone"));
    // Exiting with "remember" ticked but no login saves the flag and no name. The registry is then
    // checked directly, without regard to case, to confirm that no username value was written at
    // all.
    login->btn_exit->click();
    const RememberedValues saved = RememberedStore(registry(), client->secrets()).read();
    EXPECT_TRUE(saved.savepassword);
    EXPECT_TRUE(saved.username.isEmpty());
    EXPECT_FALSE(registry()
                     .valueNames(Hive::CurrentUser, kKey)
                     .contains(QStringLiteral("username"), Qt::CaseInsensitive));
}

TEST_F(WindowsTest, RememberedLanguageSwitchesBothWindows) {
    const QString traditionalTitle = toTraditional(QStringLiteral("Velocor加速器"));
    const struct {
        int item;
        int langindex;
        QString title, sLabel1, label3, btnConn, n2, column0, tab1, routetype;
    } cases[] = {
        {1, 2, QStringLiteral("Velocor Acceler"), QStringLiteral("UserName:"),
         QStringLiteral("Welcome to use Velocor Acceler"), QStringLiteral("Connect"),
         QStringLiteral("User Management"), QStringLiteral("Line name"),
         QStringLiteral("GameSpeed"), QStringLiteral("global")},
        {2, 3, traditionalTitle, toTraditional(QStringLiteral("用户名:")), traditionalTitle,
         toTraditional(QStringLiteral("启动加速")), toTraditional(QStringLiteral("用户管理")),
         toTraditional(QStringLiteral("线路名称")), toTraditional(QStringLiteral("游戏加速")),
         toTraditional(QStringLiteral("全部游戏"))},
        {0, 1, QStringLiteral("Velocor加速器"), QStringLiteral("用户名:"),
         QStringLiteral("欢迎使用Velocor加速器"), QStringLiteral("启动加速"),
         QStringLiteral("用户管理"), QStringLiteral("线路名称"), QStringLiteral("游戏加速"),
         QStringLiteral("全部游戏")},
    };
    // The cases share one client and main window and run in order, so each one checks that a later
    // choice replaces the earlier texts. The last case returns to item 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        rememberLanguage(c.item);
        const auto login = makeLogin();
        EXPECT_EQ(client->app().langindex, c.langindex);
        EXPECT_EQ(client->app().title, c.title);
        EXPECT_EQ(login->windowTitle(), c.title);
        EXPECT_EQ(frmmain->windowTitle(), c.title);
        EXPECT_EQ(login->sLabel1->text(), c.sLabel1);
        EXPECT_EQ(login->Label3->text(), c.label3);
        EXPECT_EQ(frmmain->btn_conn->text(), c.btnConn);
        EXPECT_EQ(frmmain->N2->title(), c.n2);
        EXPECT_EQ(frmmain->vt1->model()->headerData(0, Qt::Horizontal).toString(), c.column0);
        EXPECT_EQ(frmmain->sPageControl1->tabText(0), c.tab1);
        EXPECT_EQ(frmmain->routetype->currentText(), c.routetype);
        // Controls of the same name in the other window keep their own texts.
        EXPECT_NE(frmmain->sLabel2->text(), login->sLabel2->text());
    }
}

TEST_F(WindowsTest, AgreementBehavesAsAToggle) {
    const auto login = makeLogin();
    QRadioButton* agree = login->myagree;
    ASSERT_FALSE(agree->isChecked());
    // Real clicks toggle the radio button on and off, which a plain QRadioButton does not do.
    clickWidget(agree);
    EXPECT_TRUE(agree->isChecked());
    clickWidget(agree);
    EXPECT_FALSE(agree->isChecked());
    clickWidget(agree);
    EXPECT_TRUE(agree->isChecked());
    // In this control Tab unchecks a checked box, and it leaves an unchecked one off.
    pressKey(agree, Qt::Key_Tab);
    EXPECT_FALSE(agree->isChecked());
    EXPECT_EQ(agree->focusPolicy(), Qt::StrongFocus);
    pressKey(agree, Qt::Key_Tab); // unchecked: a key leaves it off
    EXPECT_FALSE(agree->isChecked());

    // The login then stops at the agreement, before any request.
    vctest::BoxAnswerer boxes;
    login->edt_user->setText(QStringLiteral("demo"));
    login->edt_pass->setText(QStringLiteral("demo1234"));
    login->btn_login->click();
    EXPECT_EQ(boxes.texts,
              QStringList{QStringLiteral("Velocor加速器|请阅读并同意用户协议和隐私政策")});
    EXPECT_FALSE(client->app().loginok);
    EXPECT_TRUE(client->mysession().value(&SessionFields::checkcode).isEmpty());
}

TEST_F(WindowsTest, ClosePromptWhileConnected) {
    // Answering No cancels the close while connected: the window is minimized and ended stays -1.
    // Answering Yes to the second prompt ends with 0.
    vctest::BoxAnswerer boxes(QMessageBox::No);
    client->app().vpnconnected = true;
    frmmain->close();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0],
              QStringLiteral("Velocor加速器|VPN正在连接,关闭将断开VPN连接,您确定要关闭吗"));
    EXPECT_EQ(ended, -1);
    EXPECT_TRUE(frmmain->isMinimized());

    boxes.setAnswer(QMessageBox::Yes);
    frmmain->close();
    EXPECT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(ended, 0);
}

TEST_F(WindowsTest, CloseWhileDisconnectedAsksNothing) {
    vctest::BoxAnswerer boxes;
    // While disconnected, close raises no box and ends at once, and without a login it writes
    // nothing under LocalMachine.
    frmmain->close();
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(ended, 0);
    // Without a login the selections are not saved.
    EXPECT_TRUE(registry().valueNames(Hive::LocalMachine, kKey).isEmpty());
}

TEST_F(WindowsTest, HiddenControlsLieOutsideTheClientArea) {
    // The client area is 794 by 568. Some controls are placed at x 794 or beyond, so they exist
    // but fall outside it; others are simply hidden.
    EXPECT_EQ(frmmain->client->size(), QSize(794, 568));
    for (QWidget* w : std::initializer_list<QWidget*>{frmmain->sLabel2, frmmain->sPageControl1})
        EXPECT_GE(w->x(), 794) << w->objectName().toStdString();
    for (QWidget* w :
         std::initializer_list<QWidget*>{frmmain->leftbtn1, frmmain->leftbtn4, frmmain->btn_disconn,
                                         frmmain->adset, frmmain->cesu})
        EXPECT_FALSE(w->isVisibleTo(frmmain.get())) << w->objectName().toStdString();
    // The rectangle is in the client area's coordinates, whatever the widget's own parent is.
    const auto inClient = [this](QWidget* w) {
        return QRect(w->mapTo(frmmain->client, QPoint(0, 0)), w->size());
    };
    EXPECT_EQ(inClient(frmmain->vt1), QRect(544, 79, 250, 250));
    // sb covers x 462 to 542 and vt1 starts at 544, so the two sit side by side with one pixel
    // between them.
    EXPECT_EQ(inClient(frmmain->sb), QRect(462, 79, 81, 250));
    EXPECT_FALSE(frmmain->N10->isVisible());
    EXPECT_FALSE(frmmain->H1->menuAction()->isVisible());
    EXPECT_FALSE(frmmain->N16->isVisible());
    EXPECT_EQ(frmmain->linemenu->actions().size(), 3);
}

TEST_F(WindowsTest, ConnectStepsReachTheControlOfEachName) {
    // The web views are made first so findChild can find web2 among the named controls.
    frmmain->ensureWebViews();
    const struct {
        TunnelControl control;
        const char* name;
    } cases[] = {
        {TunnelControl::routetype, "routetype"},
        {TunnelControl::btn_conn, "btn_conn"},
        {TunnelControl::btn_disconn, "btn_disconn"},
        {TunnelControl::rb_pptp, "rb_pptp"},
        {TunnelControl::rb_lp2p, "rb_lp2p"},
        {TunnelControl::sCheckBox1, "sCheckBox1"},
        {TunnelControl::cesu, "cesu"},
        {TunnelControl::btn_speed, "btn_speed"},
        {TunnelControl::vt1, "vt1"},
        {TunnelControl::sb, "sb"},
        {TunnelControl::aichose, "aichose"},
        {TunnelControl::flushline, "flushline"},
        {TunnelControl::adset, "adset"},
        {TunnelControl::web2, "web2"},
        {TunnelControl::linenametxt, "linenametxt"},
        {TunnelControl::linenamesearch, "linenamesearch"},
        {TunnelControl::addgame, "addgame"},
    };
    // Each TunnelControl value must reach the widget whose object name matches it. Hiding comes
    // last so that the enable checks run on a shown widget.
    for (const auto& c : cases) {
        QWidget* w = frmmain->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        frmmain->setControlEnabled(c.control, false);
        EXPECT_FALSE(w->isEnabled()) << c.name;
        frmmain->setControlEnabled(c.control, true);
        EXPECT_TRUE(w->isEnabled()) << c.name;
        frmmain->setControlShown(c.control, false);
        EXPECT_TRUE(w->isHidden()) << c.name;
    }
    // The selectors are the list and the area bar, which the steps address by their own names.
    frmmain->setControlEnabled(TunnelControl::IPAddrTxt, false);
    frmmain->setControlEnabled(TunnelControl::AreaTxt2, false);
    EXPECT_TRUE(frmmain->vt1->isEnabled());
    EXPECT_TRUE(frmmain->sb->isEnabled());
}

TEST_F(WindowsTest, UpdateWindowDownloadSetsTheChoice) {
    // The session supplies the latest version and download address that the update window shows
    // beside the current version passed in.
    client->mysession().update([](SessionFields& s) {
        s.netversion = QStringLiteral("2.2.0");
        s.downwebsite = QStringLiteral("http://127.0.0.6:8000/download.htm");
    });
    TForm6 form(client->mysession(), *client->platform().shell, QStringLiteral("2.1.12"));
    form.show();
    EXPECT_EQ(form.size(), QSize(379, 94));
    EXPECT_EQ(form.sLabel1->text(), QStringLiteral("当前版本: 2.1.12  最新版本: 2.2.0"));
    // sButton2 leaves the update choice empty. The form is shown again because sButton1 hides it;
    // sButton1 sets the choice to "2" and opens the download address through the shell.
    form.sButton2->click();
    EXPECT_TRUE(client->mysession().value(&SessionFields::updatechoice).isEmpty());
    form.show();
    form.sButton1->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(client->mysession().value(&SessionFields::updatechoice), QStringLiteral("2"));
    // The cast holds because the sim platform supplies a SimShell, which records each address it
    // was asked to open.
    EXPECT_EQ(static_cast<SimShell&>(*client->platform().shell).opened(),
              QStringList{QStringLiteral("http://127.0.0.6:8000/download.htm")});
}

// The client against the emulator on loopback.
class LoginFlowTest : public WindowsTest {
protected:
    vcemu::Emulator emu;

    // The emulator starts and the seeds are set before makeClient, because the client copies the
    // config when it is made.
    void SetUp() override {
        ASSERT_TRUE(vctest::startDemoEmulator(emu));
        vctest::useEmulatorSeeds(config, emu);
        makeClient();
    }
    // True once the emulator has logged at least one request to the path.
    bool requested(const QString& path) { return !emu.requests(path).isEmpty(); }

    // Logs the demo account in and waits for the main window's reveal.
    void logIn() {
        // The hook queues its input with a zero-delay timer, so it runs once the login's event
        // loop is running inside FormCreate. The agreement is ticked with setChecked rather than
        // clicked, since a click toggles it.
        frmmain->onLoginCreated = [](Tfrmlogin& login) {
            QTimer::singleShot(0, &login, [&login] {
                login.edt_user->setText(QStringLiteral("demo"));
                login.edt_pass->setText(QStringLiteral("demo1234"));
                login.myagree->setChecked(true);
                login.btn_login->click();
            });
        };
        ASSERT_TRUE(frmmain->FormCreate());
        frmmain->show();
        // firstshow becomes "1" at the main window's reveal, which happens after show.
        ASSERT_TRUE(vctest::waitFor([&] { return client->app().firstshow == QLatin1String("1"); }));
    }
};

TEST_F(LoginFlowTest, LoginRevealsTheMainWindowWithTheSessionLabels) {
    QString banner;
    // A queued connection lets the banner handler finish first. The slot then waits, with events
    // running, for the banner request to reach the emulator before it types and presses Enter in
    // the password box.
    frmmain->onLoginCreated = [this, &banner](Tfrmlogin& login) {
        // As a user: once the banner is up, type and press Enter in the password box.
        QObject::connect(
            &login, &Tfrmlogin::bannerNavigated, &login,
            [this, &banner, &login](const QString& address) {
                banner = address;
                vctest::waitFor([this] {
                    return requested(QStringLiteral("/api/pc/vcnetclient2112/top.htm"));
                });
                login.edt_user->setText(QStringLiteral("demo"));
                login.edt_pass->setText(QStringLiteral("demo1234"));
                login.chkpass->setChecked(true);
                login.myagree->setChecked(true);
                login.edt_pass->setFocus();
                pressKey(login.edt_pass, Qt::Key_Return);
            },
            Qt::QueuedConnection);
    };
    ASSERT_TRUE(frmmain->FormCreate());
    // By the time FormCreate returns, the Enter in the password box has completed the login.
    EXPECT_TRUE(client->app().loginok);
    // The seed's domain check named the web host before the banner was opened.
    EXPECT_EQ(banner,
              emu.url(QStringLiteral("web"), QStringLiteral("/api/pc/vcnetclient2112/top.htm")));
    EXPECT_TRUE(requested(QStringLiteral("/api/pc/vcnetclient2112/top.htm")));

    frmmain->show();
    ASSERT_TRUE(vctest::waitFor([&] { return client->app().firstshow == QLatin1String("1"); }));
    EXPECT_EQ(frmmain->usernamelabel->text(), QStringLiteral("demo"));
    EXPECT_EQ(frmmain->usertimelabel->text(), QStringLiteral("剩余时长：30天"));
    EXPECT_EQ(frmmain->userrzlabel->text(), QStringLiteral("[已认证]"));
    EXPECT_EQ(frmmain->versioninfolabel->text(), QStringLiteral("2.1.12"));
    EXPECT_EQ(frmmain->statuslabel->text(), QStringLiteral("未连接"));
    EXPECT_EQ(frmmain->localiplabel->text(), QStringLiteral("本地IP为：127.0.0.1"));
    EXPECT_TRUE(frmmain->N16->isVisible());
    EXPECT_TRUE(frmmain->leftbtn1->isVisible());
    EXPECT_EQ(frmmain->leftbtn2->text(), QStringLiteral("使用帮助"));
    EXPECT_FALSE(frmmain->leftbtn3->isVisible());
    // With nothing remembered the first area and its first line are chosen; the
    // latency joins the label once the single-line probe answers.
    EXPECT_TRUE(frmmain->linelabel->text().startsWith(QStringLiteral("当前节点：上海电信01")))
        << frmmain->linelabel->text().toStdString();
    EXPECT_EQ(frmmain->lineItemIndex(), 0);

    // The banner and the game page come from the service.
    EXPECT_TRUE(vctest::waitFor([&] {
        return requested(QStringLiteral("/api/pc/vcnetclient2112/maintop.htm")) &&
               requested(QStringLiteral("/sysadmin/gameapi/gamepage.php"));
    }));
    ASSERT_NE(frmmain->web1, nullptr);

    frmmain->close();
    EXPECT_EQ(ended, 0);
    // Closing after a login saves the area selection under LocalMachine. Because "remember" was
    // ticked, the user name is saved to the remembered store.
    EXPECT_EQ(registry().readValue(Hive::LocalMachine, kKey, QStringLiteral("AREACombobox2")),
              RegValue::ofText(QStringLiteral("0")));
    EXPECT_EQ(RememberedStore(registry(), client->secrets()).read().username,
              QStringLiteral("demo"));
}

TEST_F(LoginFlowTest, ConnectAndDisconnectButtonsDriveTheTunnel) {
    // Simulated dial steps take 5 ms each, so the tunnel comes up quickly.
    client->platform().machine->setDialStepMs(5);
    logIn();
    clickWidget(frmmain->rb_pptp);
    EXPECT_EQ(frmmain->protocollabel->text(), QStringLiteral("连接方式:自动"));
    // Right after the click, before the tunnel is up, the buttons have swapped and the line list
    // is locked.
    frmmain->btn_conn->click();
    EXPECT_TRUE(frmmain->btn_disconn->isVisible());
    EXPECT_FALSE(frmmain->btn_conn->isVisible());
    EXPECT_FALSE(frmmain->vt1->isEnabled());
    // The status timer's own tick sees the tunnel come up.
    ASSERT_TRUE(vctest::waitFor([&] { return client->app().vpnconnected.load(); }));
    EXPECT_EQ(frmmain->statuslabel->text(), QStringLiteral("连接成功"));
    EXPECT_EQ(frmmain->statusPanel0->text(), QStringLiteral("服务器连接成功"));
    EXPECT_EQ(frmmain->jiasulabel->text(), QStringLiteral("正在加速: 英雄联盟 | 电信"));
    EXPECT_TRUE(client->timers().autodialstatus.isActive());

    // Disconnect completes within the click: the labels reset, the list unlocks and no RAS
    // connection remains.
    frmmain->btn_disconn->click();
    EXPECT_EQ(frmmain->statuslabel->text(), QStringLiteral("连接已经断开"));
    EXPECT_TRUE(frmmain->btn_conn->isVisible());
    EXPECT_FALSE(frmmain->btn_disconn->isVisible());
    EXPECT_TRUE(frmmain->vt1->isEnabled());
    EXPECT_TRUE(client->platform().ras->connections().empty());
    frmmain->close();
}

TEST_F(LoginFlowTest, ATrayRestoreRunsNoSecondRevealAndTheUsersDnsComesBack) {
    client->platform().machine->setDialStepMs(5);
    // A DNS choice is written under CurrentUser before login. Connecting applies that value to the
    // sim LAN interface's NameServer, and disconnecting puts back the value read before login.
    ASSERT_TRUE(registry().createKey(Hive::CurrentUser, kKey));
    registry().writeValue(Hive::CurrentUser, kKey, QStringLiteral("selectdnsindex"),
                          RegValue::ofText(QStringLiteral("6")));
    registry().writeValue(Hive::CurrentUser, kKey, QStringLiteral("selectdnsvalue"),
                          RegValue::ofText(QStringLiteral("9.9.9.9,1.1.1.1")));
    const QString lan = DnsManager::interfaceKey(QStringLiteral("sim-lan"));
    const auto nameServer = [&] {
        return registry().readValue(Hive::LocalMachine, lan, QStringLiteral("NameServer"));
    };
    const auto before = nameServer();
    logIn();
    clickWidget(frmmain->rb_pptp);
    frmmain->btn_conn->click();
    ASSERT_TRUE(vctest::waitFor([&] { return client->app().vpnconnected.load(); }));
    EXPECT_EQ(nameServer(), RegValue::ofText(QStringLiteral("9.9.9.9,1.1.1.1")));

    // Into the tray and back, as the tray icon's click does.
    const qsizetype banners =
        emu.requests(QStringLiteral("/api/pc/vcnetclient2112/maintop.htm")).size();
    frmmain->hide();
    frmmain->restoreFromTray();
    // A predicate that is never true makes this a 400 ms pause with events running.
    vctest::waitFor([] { return false; }, 400);
    EXPECT_EQ(client->app().firstshow, QStringLiteral("1"));
    EXPECT_EQ(emu.requests(QStringLiteral("/api/pc/vcnetclient2112/maintop.htm")).size(), banners);

    frmmain->btn_disconn->click();
    EXPECT_EQ(nameServer(), before);
    EXPECT_EQ(client->app().dnsstate, QStringLiteral("1"));
    frmmain->close();
}

TEST_F(LoginFlowTest, EnterConnectsOnlyWhereTheConnectButtonCouldBePressed) {
    client->platform().machine->setDialStepMs(5);
    logIn();
    clickWidget(frmmain->rb_pptp);
    // Enter on the main window while disconnected connects. A second Enter keeps the single
    // connection with the same handle.
    pressKey(frmmain.get(), Qt::Key_Return);
    ASSERT_TRUE(vctest::waitFor([&] { return client->app().vpnconnected.load(); }));
    const auto live = client->platform().ras->connections();
    ASSERT_EQ(live.size(), 1u);
    // While connected Enter neither hangs up nor dials again.
    pressKey(frmmain.get(), Qt::Key_Return);
    vctest::waitFor([] { return false; }, 200);
    ASSERT_EQ(client->platform().ras->connections().size(), 1u);
    EXPECT_EQ(client->platform().ras->connections().front().handle, live.front().handle);
    EXPECT_TRUE(client->app().vpnconnected);
    frmmain->btn_disconn->click();
    ASSERT_TRUE(client->platform().ras->connections().empty());

    // Enter in the search box searches; it starts no connect.
    frmmain->linenametxt->setText(QStringLiteral("杭州"));
    // Enter in the search box selects the first line whose name matches the text, and leaves the
    // tunnel down.
    pressKey(frmmain->linenametxt, Qt::Key_Return);
    EXPECT_EQ(frmmain->ipAddrText(), QStringLiteral("杭州电信01"));
    vctest::waitFor([] { return false; }, 200);
    EXPECT_TRUE(client->platform().ras->connections().empty());
    EXPECT_TRUE(frmmain->btn_conn->isVisible());
    frmmain->close();
}

TEST_F(LoginFlowTest, ARefreshThatIsNoCatalogueLeavesNoStaleRows) {
    logIn();
    ASSERT_GT(frmmain->vt1->model()->rowCount(), 0);
    vcemu::Fault portal;
    // The line list refresh gets an HTML page instead of a catalogue. The refresh then clears the
    // catalogue, the list rows and the chosen address, rather than keeping old rows.
    portal.body = QByteArrayLiteral("<html><body>Please sign in to the hotel Wi-Fi</body></html>");
    emu.setFault(vctest::kFlushLineList, portal);
    frmmain->flushline->click();
    EXPECT_TRUE(client->linecatalog().sections().isEmpty());
    EXPECT_EQ(frmmain->vt1->model()->rowCount(), 0);
    EXPECT_TRUE(frmmain->ipAddrText().isEmpty());
    frmmain->close();
}

// The login window is drawn before the main window's controls are made; a
// language remembered meanwhile reaches them once they are.
TEST_F(LoginFlowTest, TheMainWindowIsBuiltBehindTheDrawnLoginInItsLanguage) {
    rememberLanguage(1);
    // Both flags start at the value that would fail, so the test passes only if the hook and the
    // banner slot really ran and saw the window unbuilt and then built.
    bool builtAtCreate = true;
    bool builtAtBanner = false;
    frmmain->onLoginCreated = [&](Tfrmlogin& login) {
        builtAtCreate = frmmain->built();
        QObject::connect(
            &login, &Tfrmlogin::bannerNavigated, &login,
            [&] {
                builtAtBanner = frmmain->built();
                login.edt_user->setText(QStringLiteral("demo"));
                login.edt_pass->setText(QStringLiteral("demo1234"));
                login.myagree->setChecked(true);
                login.btn_login->click();
            },
            Qt::QueuedConnection);
    };
    ASSERT_TRUE(frmmain->FormCreate());
    EXPECT_FALSE(builtAtCreate);
    EXPECT_TRUE(builtAtBanner);
    // Item 1 was remembered, so the main window's texts are the ones that the earlier table pairs
    // with item 1.
    EXPECT_EQ(frmmain->windowTitle(), QStringLiteral("Velocor Acceler"));
    EXPECT_EQ(frmmain->btn_conn->text(), QStringLiteral("Connect"));
    EXPECT_EQ(frmmain->N2->title(), QStringLiteral("User Management"));
    frmmain->close();
}

TEST_F(LoginFlowTest, SideButtonsOpenOnlyWebAddresses) {
    emu.setConfigValue(QStringLiteral("leftbtn3txt"), QStringLiteral("工具"));
    // The emulator's config makes leftbtn3 point at a file URL. The shell refuses it, and the
    // single opened address comes from leftbtn1.
    emu.setConfigValue(QStringLiteral("leftbtn3url"), QStringLiteral("file:///usr/bin/true"));
    logIn();
    ASSERT_TRUE(frmmain->leftbtn3->isVisibleTo(frmmain.get()));
    frmmain->leftbtn3->click();
    frmmain->leftbtn1->click();
    const auto& shell = static_cast<SimShell&>(*client->platform().shell);
    EXPECT_EQ(shell.refused(), QStringList{QStringLiteral("file:///usr/bin/true")});
    EXPECT_EQ(shell.opened().size(), 1);
    frmmain->close();
}

// The demo must show every feature working: its game's region and zone name an
// area and lines of its catalogue.
TEST_F(LoginFlowTest, TheDemoAccountConnectsWithTheSmartChoice) {
    client->platform().machine->setDialStepMs(5);
    logIn();
    clickWidget(frmmain->rb_pptp);
    frmmain->aichose->setChecked(true);
    frmmain->btn_conn->click();
    // The smart choice takes longer, so the wait is 15 seconds, and a failure prints the status
    // text.
    ASSERT_TRUE(vctest::waitFor([&] { return client->app().vpnconnected.load(); }, 15000))
        << frmmain->statuslabel->text().toStdString();
    // The choice stayed in the game's area.
    EXPECT_EQ(client->lineLogic().lines().AreaTxt2().text(), QStringLiteral("华东电信"));
    frmmain->btn_disconn->click();
    frmmain->close();
}

// The longest refusal of the connect stays in the status line's own room beside
// the mode buttons and is read whole from its tool tip.
TEST_F(LoginFlowTest, ALongStatusTextStaysInItsRoom) {
    std::optional<QJsonObject> info = emu.routeInfo(QStringLiteral("demo"));
    ASSERT_TRUE(info);
    // Setting simstr to "2" in the demo account's route info makes the connect end with the long
    // refusal below.
    info->insert(QStringLiteral("simstr"), QStringLiteral("2"));
    ASSERT_TRUE(emu.setRouteInfo(QStringLiteral("demo"), *info));
    logIn();
    const QRect room = frmmain->statuslabel->geometry();
    EXPECT_TRUE(frmmain->statuslabel->toolTip().isEmpty());
    clickWidget(frmmain->rb_pptp);
    frmmain->btn_conn->click();
    const QString refused =
        QStringLiteral("您的帐户可能因异常情况已经超出连接数，请检查以前的连接是否断开或稍后再试");
    ASSERT_TRUE(vctest::waitFor([&] { return frmmain->statuslabel->text() == refused; }))
        << frmmain->statuslabel->text().toStdString();
    // The label keeps its geometry, carries the full text as its tool tip, and no visible direct
    // sibling overlaps its rectangle.
    EXPECT_EQ(frmmain->statuslabel->geometry(), room);
    EXPECT_EQ(frmmain->statuslabel->toolTip(), refused);
    for (QWidget* w :
         frmmain->statuslabel->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == frmmain->statuslabel || !w->isVisible())
            continue;
        EXPECT_FALSE(w->geometry().intersects(room)) << w->objectName().toStdString();
    }
    frmmain->close();
}

TEST_F(LoginFlowTest, CancelledLoginEndsWithoutShowingOrSaving) {
    frmmain->onLoginCreated = [](Tfrmlogin& login) {
        // Exit is queued, so FormCreate returns false with no login. ended is 0, the window is
        // never shown, and nothing is saved under LocalMachine.
        QTimer::singleShot(0, &login, [&login] { login.btn_exit->click(); });
    };
    EXPECT_FALSE(frmmain->FormCreate());
    EXPECT_FALSE(client->app().loginok);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(frmmain->isVisible());
    EXPECT_TRUE(registry().valueNames(Hive::LocalMachine, kKey).isEmpty());
}

// While a request runs the window takes clicks: a second press of the login
// button is refused, and a close ends the login before the account is asked.
TEST_F(LoginFlowTest, DuringARequestASecondPressIsRefusedAndACloseEndsTheLogin) {
    const QString configCheck = vctest::kMainCheck;
    vcemu::Fault slow;
    // The main check reply is held for 1500 ms after the request arrives, which keeps the first
    // press waiting.
    slow.delayMs = 1500; // the server holds its reply from when the request arrives
    emu.setFault(configCheck, slow);
    frmmain->onLoginCreated = [this, configCheck](Tfrmlogin& login) {
        QTimer::singleShot(0, &login, [this, configCheck, &login] {
            login.edt_user->setText(QStringLiteral("demo"));
            login.edt_pass->setText(QStringLiteral("demo1234"));
            login.myagree->setChecked(true);
            // The press waits for its reply with events running, so the second
            // press comes from within that wait.
            QTimer::singleShot(0, &login, [this, configCheck, &login] {
                // A loaded machine may take a while to send; the reply is held anyway.
                EXPECT_TRUE(vctest::waitFor([&] { return requested(configCheck); }));
                EXPECT_TRUE(login.Label3->isVisible()); // the wait text is up
                login.btn_login->click();
                login.btn_exit->click();
            });
            login.btn_login->click();
        });
    };
    EXPECT_FALSE(frmmain->FormCreate());
    EXPECT_FALSE(client->app().loginok);
    EXPECT_EQ(emu.requests(configCheck).size(), 1);
    EXPECT_TRUE(emu.requests(vctest::kUserCheck).isEmpty());
}

// Every page window that opens is recorded and closed once its page has loaded.
struct PageRecorder {
    // Each entry is the object name, title, size and the address the view navigated to.
    QStringList opened; // "Form8 充值续费 704x568 <address>"

    void attach(Tfrmmain& frmmain) {
        frmmain.onAccountPage = [this](AccountPageWindow& form) {
            // The dialog is rejected once its page loads, or after 15 seconds. Each finish is
            // recorded with the window's name, title, size and address.
            QObject::connect(form.web, &WebView::loadFinished, &form, [&form] { form.reject(); });
            // A page that never loads must not hold the test.
            QTimer::singleShot(15000, &form, [&form] { form.reject(); });
            QObject::connect(&form, &QDialog::finished, &form, [this, &form] {
                opened << QStringLiteral("%1 %2 %3x%4 %5")
                              .arg(form.objectName(), form.windowTitle())
                              .arg(form.width())
                              .arg(form.height())
                              .arg(form.navigated());
            });
        };
    }
};

TEST_F(LoginFlowTest, AccountButtonsOpenTheirPagesAndClosingsRecheck) {
    PageRecorder pages;
    pages.attach(*frmmain);
    logIn();
    const QString wap = emu.authority(QStringLiteral("wap"));
    // The expected query carries the check code that the emulator computes for the demo account.
    const QString query =
        QStringLiteral("?UserName=demo&secstr=") + vcemu::expectedCheckCode("demo");
    const QString userback = vctest::kUserBackPath;
    const struct {
        QPushButton* button;
        const char* form;
        const char* caption;
        const char* page;
        int rechecks;
    } cases[] = {
        {frmmain->buybtn, "Form8", "充值续费", "reckon_wap_appvcnet.php", 1},
        {frmmain->userinfobtn, "Form9", "用户信息", "userinfo_wap_appvcnet.php", 1},
        {frmmain->reckonlogbtn, "Form10", "充值记录", "reckonlog_wap_appvcnet.php", 0},
    };
    // Requests and records are cleared for each case so counts belong to that button alone. Form8
    // and Form9 trigger one user recheck when closed; Form10 triggers none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        emu.clearRequests();
        pages.opened.clear();
        c.button->click();
        const QString path = QStringLiteral("/api/pc/vcnetpc/") + QString::fromLatin1(c.page);
        EXPECT_EQ(pages.opened,
                  QStringList{QStringLiteral("%1 %2 704x568 http://%3%4%5")
                                  .arg(QString::fromLatin1(c.form), QString::fromUtf8(c.caption),
                                       wap, path, query)});
        // The emulator's page saw the account query as the client sent it.
        const auto loads = emu.requests(path);
        ASSERT_EQ(loads.size(), 1);
        EXPECT_EQ(loads[0].queryItem(QStringLiteral("UserName")), QStringLiteral("demo"));
        EXPECT_TRUE(loads[0].notes.isEmpty()) << loads[0].notes.join(';').toStdString();
        // The test first waits until the recheck thread has stopped running, then joins it, so the
        // count of userback requests is final.
        EXPECT_TRUE(vctest::waitFor([&] { return !client->checks().backcheckthread().running(); }));
        client->checks().backcheckthread().wait();
        EXPECT_EQ(emu.requests(userback).size(), c.rechecks);
    }
    frmmain->close();
}

TEST_F(LoginFlowTest, RealNameLabelOpensItsPageOnlyWhileNotVerified) {
    PageRecorder pages;
    pages.attach(*frmmain);
    logIn();
    // While the account is verified, clicking the label opens no page. After
    // setRealNameState(false) the label reads unverified, and a click opens Form11.
    clickWidget(frmmain->userrzlabel);
    EXPECT_TRUE(pages.opened.isEmpty());

    frmmain->setRealNameState(false);
    EXPECT_EQ(frmmain->userrzlabel->text(), QStringLiteral("[未认证]"));
    clickWidget(frmmain->userrzlabel);
    ASSERT_EQ(pages.opened.size(), 1);
    EXPECT_TRUE(pages.opened[0].startsWith(QStringLiteral("Form11 实名认证 704x568 http://") +
                                           emu.authority(QStringLiteral("wap")) +
                                           QStringLiteral("/api/pc/vcnetpc/realname_wap")));
    frmmain->close();
}

TEST_F(LoginFlowTest, LoginLinksOpenTheLegalPages) {
    PageRecorder pages;
    pages.attach(*frmmain);
    frmmain->onLoginCreated = [](Tfrmlogin& login) {
        // Both link clicks run before the queued exit. Each opens its page window, and the privacy
        // page is loaded exactly once.
        QTimer::singleShot(0, &login, [&login] {
            clickWidget(login.userservice);
            clickWidget(login.userprivacy);
            login.btn_exit->click();
        });
    };
    EXPECT_FALSE(frmmain->FormCreate());
    ASSERT_EQ(pages.opened.size(), 2);
    EXPECT_TRUE(pages.opened[0].startsWith(QStringLiteral("Form12 用户协议 704x568 http://")));
    EXPECT_TRUE(pages.opened[0].endsWith(QStringLiteral("/api/pc/vcnetclient2112/service.htm")));
    EXPECT_TRUE(pages.opened[1].startsWith(QStringLiteral("Form13 隐私政策 704x568 http://")));
    EXPECT_TRUE(pages.opened[1].endsWith(QStringLiteral("/api/pc/vcnetclient2112/privacy.htm")));
    EXPECT_EQ(emu.requests(QStringLiteral("/api/pc/vcnetclient2112/privacy.htm")).size(), 1);
}

} // namespace
