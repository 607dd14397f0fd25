/*
 * Builds the main window lazily, runs the login before it, and turns window events into calls on
 * the lifecycle and tunnel logic. FormCreate runs the login modally, then builds the widgets,
 * menus and tray once; language choices that arrive earlier are held until the build. Shows,
 * closes, minimising and Enter go to the lifecycle, and buttons and menu actions go to its
 * handlers or to the openers for the account, settings and password windows. The process ends
 * through onEndProcess, which exits without running destructors.
 */
#include "client/app/ui/mainwindow.h"

#include "client/account/accountforms.h"
#include "client/account/ui/accountpagewindow.h"
#include "client/account/ui/passwordwindow.h"
#include "client/account/ui/registerwindow.h"
#include "client/app/clientassembly.h"
#include "client/app/ui/gamepane.h"
#include "client/lines/ui/linepanel.h"
#include "client/login/ui/languageapply.h"
#include "client/login/ui/loginwindow.h"
#include "client/settings/ui/settingswindow.h"
#include "client/tunnel/tunnellogic.h"
#include "client/widgets/skin.h"
#include "client/widgets/webview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace vc {

namespace {

// A window opened from a modal one (the login, the registration) stays above it.
QWidget* modalParent(QWidget* fallback) {
    // Prefers the active modal window so a dialog opened from it stays on top.
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : fallback;
}

} // namespace

Tfrmmain::Tfrmmain(ClientAssembly& assembly, QWidget* parent)
    : QMainWindow(parent), m_client(assembly) {
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(assembly.app().title);
    // The logic only holds the views; nothing calls them before the window is built.
    assembly.attachViews(*this, *this, this);
    // The settings opener shows the window, and each account opener picks one page.
    m_openers.settings = [this] { openSettingsWindow(true); };
    m_openers.buy = [this] { openAccountPage(AccountPage::Recharge); };
    m_openers.userInfo = [this] { openAccountPage(AccountPage::UserInfo); };
    m_openers.reckonLog = [this] { openAccountPage(AccountPage::RechargeLog); };
    m_openers.realName = [this] { openAccountPage(AccountPage::RealName); };
    m_openers.userService = [this] { openAccountPage(AccountPage::Service); };
    m_openers.userPrivacy = [this] { openAccountPage(AccountPage::Privacy); };
    // The registration form's terms links lead back to the user-service and privacy openers.
    m_openers.registration = [this] {
        TForm2 form(m_client.accountForms().registration, m_client.app(),
                    {[this] { m_openers.userService(); }, [this] { m_openers.userPrivacy(); }}, {},
                    modalParent(this));
        form.exec();
    };
    m_openers.passwordChange = [this] {
        TForm4 form(m_client.accountForms().passwordChange, m_client.app(), modalParent(this));
        form.exec();
    };
    onEndProcess = [](int code) {
        // _Exit does not flush stdio, so every output stream is flushed first; destructors and
        // atexit handlers do not run.
        std::fflush(nullptr);
        // Nothing else is torn down: the work of the close is done.
        std::_Exit(code);
    };
}

void Tfrmmain::buildWindow() {
    // Runs once, although FormCreate reaches it both as the login's prepare step and after the
    // login.
    if (m_built)
        return;
    m_built = true;
    // Here, not at start: styling the hidden window would delay the login's first frame.
    setStyleSheet(skinStyleSheet());
    // Order matters: handlers need the widgets, the game pane needs the add-game controls, and the
    // icon is taken from the tray built just before.
    buildClientArea();
    buildMenus();
    buildTray();
    connectHandlers();
    m_gamePane = new GamePane(*this);
    setWindowIcon(RzTrayIcon1->icon());
    // The size is fixed to the laid-out size, so the window cannot be resized.
    adjustSize();
    setFixedSize(size());
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (m_pendingLanguage) {
        // exchange clears the pending choice before applying it, so applyLanguage takes its built
        // branch.
        const LanguageChoice choice = *std::exchange(m_pendingLanguage, std::nullopt);
        applyLanguage(choice);
    }
}

Tfrmmain::~Tfrmmain() {
    // The panel is the lines' view; it detaches itself as it goes.
    if (m_built)
        delete linepanel;
}

MainLifecycle& Tfrmmain::lifecycle() {
    return m_client.lifecycle();
}

void Tfrmmain::openSettingsWindow(bool shown) {
    // Without a parent and unshown, the window is built and destroyed at the end of this scope.
    TForm7 form(m_client.settingsDeps(), shown ? this : nullptr);
    if (shown)
        form.exec();
}

void Tfrmmain::loadSettings() {
    // Made and dropped unseen: making it loads the preferences.
    openSettingsWindow(false);
}

void Tfrmmain::connectHandlers() {
    MainLifecycle* life = &m_client.lifecycle();
    ConnectProcedure* procedure = &m_client.tunnel().connect();
    connect(btn_conn, &QPushButton::clicked, this, [life] { life->N5Click(); });
    connect(btn_disconn, &QPushButton::clicked, this, [life] { life->N6Click(); });
    connect(btn_conn2, &QPushButton::clicked, this, [procedure] { procedure->btn_conn2Click(); });
    connect(rb_pptp, &QRadioButton::clicked, this, [procedure] { procedure->rb_pptpClick(); });
    connect(rb_lp2p, &QRadioButton::clicked, this, [procedure] { procedure->rb_lp2pClick(); });

    QPushButton* side[] = {leftbtn1, leftbtn2, leftbtn3, leftbtn4};
    // Button i maps to side index i + 1, giving the 1..4 that leftbtnClick expects.
    for (int i = 0; i < 4; ++i)
        connect(side[i], &QPushButton::clicked, this, [life, i] { life->leftbtnClick(i + 1); });

    // Binds an action to a no-argument lifecycle handler through a member pointer.
    const auto bind = [this, life](QAction* a, void (MainLifecycle::*handler)()) {
        connect(a, &QAction::triggered, this, [life, handler] { (life->*handler)(); });
    };
    bind(N11, &MainLifecycle::N11Click);
    bind(N3, &MainLifecycle::N3Click);
    bind(N4, &MainLifecycle::N4Click);
    bind(N1, &MainLifecycle::aboutClick);
    bind(N8, &MainLifecycle::aboutClick);
    bind(N14, &MainLifecycle::N14Click);
    bind(L2TPQ1, &MainLifecycle::L2TPQ1Click);
    bind(N15, &MainLifecycle::N15Click);
    bind(onechangeline, &MainLifecycle::onechangelineClick);
    bind(N9, &MainLifecycle::N9Click);
    bind(N7, &MainLifecycle::N7Click);
    bind(N5, &MainLifecycle::N5Click);
    bind(N6, &MainLifecycle::N6Click);
    bind(N16, &MainLifecycle::N16Click);

    // The panel handles its own buttons and list menu; "启用连接" and Enter in
    // the list run the connect procedure.
    connect(linepanel, &LinePanel::connectRequested, this, [life] { life->N18Click(); });
    connect(adset, &QPushButton::clicked, this, [life] { life->N15Click(); });
    connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, &Tfrmmain::RzTrayIcon1Activated);

    // Calls the opener only when it is set at click time.
    const auto open = [this](QPushButton* button, std::function<void()> Openers::*opener) {
        connect(button, &QPushButton::clicked, this, [this, opener] {
            if (m_openers.*opener)
                (m_openers.*opener)();
        });
    };
    open(buybtn, &Openers::buy);
    open(userinfobtn, &Openers::userInfo);
    open(reckonlogbtn, &Openers::reckonLog);
}

bool Tfrmmain::FormCreate() {
    setWindowTitle(m_client.app().title);
    {
        // The login lives in this block, so it is destroyed before the main window is built.
        Tfrmlogin::Links links;
        links.applyToMain = [this](const LanguageChoice& choice) { applyLanguage(choice); };
        links.prepareMain = [this] { buildWindow(); };
        links.tray = this;
        links.openRegistration = [this] { openRegistration(); };
        links.openUserService = [this] {
            if (m_openers.userService)
                m_openers.userService();
        };
        links.openUserPrivacy = [this] {
            if (m_openers.userPrivacy)
                m_openers.userPrivacy();
        };
        // Not a child of this window: its controls share names with ours.
        Tfrmlogin login(m_client.loginDeps(), m_client.domaincheckthread(), std::move(links));
        if (onLoginCreated)
            onLoginCreated(login);
        login.exec();
    }
    // A login closed at once ends through the window's close as well.
    buildWindow();
    // close() runs closeEvent, so a failed login goes through FormCloseQuery and FormClose like
    // any close.
    if (!m_client.app().loginok) {
        close();
        return false;
    }
    RzTrayIcon1->setToolTip(windowTitle());
    RzTrayIcon1->show();
    // The display is derived from the session snapshot, the configured version and the language.
    applyPostLogin(postLoginDisplay(m_client.mysession().snapshot(), m_client.config().version,
                                    m_client.app().langindex));
    return true;
}

void Tfrmmain::applyLanguage(const LanguageChoice& choice) {
    // Before the build only the title is set, and the choice waits for buildWindow; a later choice
    // replaces an earlier one.
    if (!m_built) {
        m_pendingLanguage = choice;
        setWindowTitle(choice.title);
        return;
    }
    applyLanguageTexts(this, QStringLiteral("main"), choice.texts);
    applyLanguageTexts(this, QStringLiteral("menu"), choice.texts);
    setWindowTitle(choice.title);
    RzTrayIcon1->setToolTip(choice.title);
    linepanel->retranslate();
}

void Tfrmmain::applyPostLogin(const PostLoginDisplay& display) {
    versioninfolabel->setText(display.versioninfolabel);
    usernamelabel->setText(display.usernamelabel);
    usertimelabel->setText(display.usertimelabel);
    setRealNameState(display.userrzVerified);
    setStatuslabel(display.statuslabel, StatusColour::Keep);
    localiplabel->setText(display.localiplabel);
    // Only shows the tray settings item; nothing here hides it.
    if (display.showTraySettings)
        N16->setVisible(true);
}

void Tfrmmain::ensureWebViews() {
    // Created once; the views take the frames' size at that moment.
    if (web1)
        return;
    web1 = makeWebView(web1Frame);
    web1->setObjectName(QStringLiteral("web1"));
    web1->setGeometry(web1Frame->rect());
    web1->show();
    web2 = makeWebView(web2Frame);
    web2->setObjectName(QStringLiteral("web2"));
    web2->setGeometry(web2Frame->rect());
    web2->show();
    // When the pane already exists it attaches here; otherwise its constructor does.
    if (m_gamePane)
        m_gamePane->watchWeb2(web2);
}

void Tfrmmain::openAccountPage(AccountPage page) {
    AccountPageWindow form(page, m_client.accountPages(), modalParent(this));
    if (onAccountPage)
        onAccountPage(form);
    form.exec();
}

void Tfrmmain::userrzlabelClick() {
    if (m_userrzClickable && m_openers.realName)
        m_openers.realName();
}

void Tfrmmain::RzTrayIcon1Activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger)
        restoreFromTray();
}

void Tfrmmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Shows from the window system, such as a restore, skip FormShow; only show() calls reach it.
    if (event->spontaneous())
        return;
    m_client.lifecycle().FormShow();
    emit shown();
}

void Tfrmmain::closeEvent(QCloseEvent* event) {
    if (!m_client.lifecycle().FormCloseQuery()) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    m_client.lifecycle().FormClose();
    event->accept();
}

void Tfrmmain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A minimised window lives on in the tray only; without a tray to bring it
    // back it stays minimised on the task bar.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && RzTrayIcon1->isVisible() &&
        QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, [this] {
            // Deferring lets the state change finish; the check is repeated because the window may
            // have been restored before the deferred call ran.
            if (isMinimized())
                hide();
        });
}

void Tfrmmain::keyPressEvent(QKeyEvent* event) {
    // Return and Enter both map to key 13 and are not passed to the base, even when auto-repeated.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A held key starts nothing more than one press does.
        if (!event->isAutoRepeat())
            m_client.lifecycle().FormKeyPress(13);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool Tfrmmain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == userrzlabel && event->type() == QEvent::MouseButtonRelease)
        userrzlabelClick();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vc
