#include "client/app/ui/mainwindow.h"

#include "client/account/ui/accountpagewindow.h"
#include "client/app/clientassembly.h"
#include "client/app/ui/gamepane.h"
#include "client/lines/linelogic.h"
#include "client/lines/ui/areabarwidget.h"
#include "client/lines/ui/linelistview.h"
#include "client/lines/ui/linepanel.h"
#include "client/login/ui/languageapply.h"
#include "client/login/ui/loginwindow.h"
#include "client/settings/ui/settingswindow.h"
#include "client/tunnel/tunnellogic.h"
#include "client/widgets/makewidget.h"
#include "client/widgets/messagebox.h"
#include "client/widgets/skin.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vc {

namespace {

constexpr int kClientWidth = 794;
constexpr int kClientHeight = 568;

QAction* action(QObject* parent, const char* name, const QString& text, bool visible = true) {
    auto* a = new QAction(text, parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setVisible(visible);
    return a;
}

QMenu* submenu(QWidget* parent, const char* name, const QString& title) {
    auto* m = new QMenu(title, parent);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

// A step header: the circled number in yellow and the step's text.
QWidget* stepPanel(QWidget* parent, const char* name, const QRect& geometry, QLabel** number,
                   const char* numberName, const QString& digit, QLabel** text = nullptr,
                   const char* textName = nullptr, const QString& caption = {}) {
    auto* panel = make<QWidget>(parent, name, geometry);
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("background-color: %1;").arg(kPanelColour.name()));
    const bool horizontal = geometry.width() > geometry.height();
    *number = make<QLabel>(panel, numberName,
                           horizontal ? QRect(6, 0, 22, geometry.height())
                                      : QRect(0, 0, geometry.width(), geometry.height()),
                           digit);
    (*number)->setAlignment(Qt::AlignCenter);
    paintWidget(*number, Qt::yellow, kPanelColour);
    if (text) {
        *text = make<QLabel>(panel, textName, {30, 0, geometry.width() - 34, geometry.height()},
                             caption);
        (*text)->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        paintWidget(*text, kWindowTextColour, kPanelColour);
    }
    return panel;
}

QIcon trayIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kFocusRowColour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 30, 30);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(20);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("V"));
    return QIcon(pixmap);
}

// The views only ever show service pages; other schemes are not opened.
bool webAddress(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

Tfrmmain::Tfrmmain(ClientAssembly& assembly, QWidget* parent)
    : QMainWindow(parent), m_client(assembly) {
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(assembly.app().title);
    setStyleSheet(skinStyleSheet());
    buildClientArea();
    buildMenus();
    buildTray();
    assembly.attachViews(*this, *this, this);
    m_openers.settings = [this] { openSettingsWindow(true); };
    m_openers.buy = [this] { openAccountPage(AccountPage::Recharge); };
    m_openers.userInfo = [this] { openAccountPage(AccountPage::UserInfo); };
    m_openers.reckonLog = [this] { openAccountPage(AccountPage::RechargeLog); };
    m_openers.realName = [this] { openAccountPage(AccountPage::RealName); };
    m_openers.userService = [this] { openAccountPage(AccountPage::Service); };
    m_openers.userPrivacy = [this] { openAccountPage(AccountPage::Privacy); };
    connectHandlers();
    m_gamePane = new GamePane(*this);
    setWindowIcon(trayIcon());
    adjustSize();
    setFixedSize(size());
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    onEndProcess = [](int code) {
        std::fflush(nullptr);
        // Nothing else is torn down: the work of the close is done.
        std::_Exit(code);
    };
}

Tfrmmain::~Tfrmmain() {
    // The panel is the lines' view; it detaches itself as it goes.
    delete linepanel;
}

MainLifecycle& Tfrmmain::lifecycle() {
    return m_client.lifecycle();
}

void Tfrmmain::buildClientArea() {
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    QWidget* c = client;

    // Left column: the account and the service's buttons.
    usernamelabel = make<QLabel>(c, "usernamelabel", {6, 6, 100, 16});
    usertimelabel = make<QLabel>(c, "usertimelabel", {6, 26, 100, 16});
    userrzlabel = make<QLabel>(c, "userrzlabel", {6, 46, 100, 16});
    userrzlabel->installEventFilter(this);
    versioninfolabel =
        make<QLabel>(c, "versioninfolabel", {6, 66, 102, 32}, m_client.config().version);
    versioninfolabel->setWordWrap(true);
    buybtn = make<QPushButton>(c, "buybtn", {6, 108, 98, 26}, QStringLiteral("充值续费"));
    userinfobtn = make<QPushButton>(c, "userinfobtn", {6, 140, 98, 26}, QStringLiteral("我的信息"));
    reckonlogbtn =
        make<QPushButton>(c, "reckonlogbtn", {6, 172, 98, 26}, QStringLiteral("充值记录"));
    QPushButton** side[] = {&leftbtn1, &leftbtn2, &leftbtn3, &leftbtn4};
    const char* sideNames[] = {"leftbtn1", "leftbtn2", "leftbtn3", "leftbtn4"};
    for (int i = 0; i < 4; ++i) {
        *side[i] = make<QPushButton>(c, sideNames[i], {6, 214 + i * 32, 98, 26});
        (*side[i])->hide();
    }

    // Step 1: the game page.
    sPanel1 = stepPanel(c, "sPanel1", {111, 0, 350, 25}, &numlabel1, "numlabel1",
                        QStringLiteral("①"), &txtlabel1, "txtlabel1", QStringLiteral("添加游戏"));
    web2Frame = make<QFrame>(c, "web2Frame", {111, 28, 350, 300});
    web2Frame->setStyleSheet(QStringLiteral("background-color: %1;").arg(kPanelColour.name()));
    jiasulabel = make<QLabel>(c, "jiasulabel", {278, 341, 275, 12});
    jiasulabel->setStyleSheet(QStringLiteral("font-size: 11px;"));

    // Step 2: areas and lines.
    sPanel2 = stepPanel(c, "sPanel2", {464, 0, 330, 25}, &numlabel2, "numlabel2",
                        QStringLiteral("②"), &txtlabel2, "txtlabel2", QStringLiteral("选择节点"));
    linepanel = new LinePanel(m_client.lineLogic(), m_client.app(), c);
    flushline = linepanel->flushline;
    aichose = linepanel->aichose;
    btn_speed = linepanel->btn_speed;
    linenametxt = linepanel->linenametxt;
    linenamesearch = linepanel->linenamesearch;
    sb = linepanel->sb;
    vt1 = linepanel->vt1;
    linelabel = linepanel->linelabel;
    cesu = linepanel->cesu;

    // Step 3: connect.
    sPanel3 =
        stepPanel(c, "sPanel3", {111, 360, 25, 34}, &numlabel3, "numlabel3", QStringLiteral("③"));
    btn_conn = make<QPushButton>(c, "btn_conn", {145, 360, 120, 34}, QStringLiteral("启用连接"));
    btn_disconn =
        make<QPushButton>(c, "btn_disconn", {145, 360, 120, 34}, QStringLiteral("停止加速"));
    btn_disconn->hide();
    btn_disconn->setEnabled(false);
    sLabel4 = make<QLabel>(c, "sLabel4", {281, 360, 44, 18}, QStringLiteral("模式："));
    rb_pptp = make<QRadioButton>(c, "rb_pptp", {326, 360, 70, 18}, QStringLiteral("模式一"));
    rb_pptp->setToolTip(QStringLiteral("适合无防火墙限制的网络"));
    rb_lp2p = make<QRadioButton>(c, "rb_lp2p", {398, 360, 70, 18}, QStringLiteral("模式二"));
    rb_lp2p->setToolTip(QStringLiteral("最常用的连接方式，连接速度快而稳定"));
    rb_lp2p->setChecked(true);
    rb_mod3 = make<QRadioButton>(c, "rb_mod3", {470, 360, 70, 18}, QStringLiteral("模式三"));
    rb_mod4 = make<QRadioButton>(c, "rb_mod4", {542, 360, 70, 18}, QStringLiteral("模式四"));
    rb_mod3->setEnabled(false);
    rb_mod4->setEnabled(false);
    sCheckBox1 = make<QCheckBox>(c, "sCheckBox1", {470, 378, 90, 18}, QStringLiteral("增强加密"));
    sCheckBox1->setToolTip(QStringLiteral("采用128位强加密,用于增强访问的稳定性和安全性"));
    sCheckBox1->hide();
    protocollabel =
        make<QLabel>(c, "protocollabel", {281, 380, 180, 14}, QStringLiteral("连接方式:自动"));
    statuslabel = make<QLabel>(c, "statuslabel", {614, 360, 176, 16}, QStringLiteral("未连接"));
    statuslabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    localiplabel = make<QLabel>(c, "localiplabel", {564, 378, 226, 16});
    localiplabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    userlabel = make<QLabel>(c, "userlabel", {6, 350, 100, 16});
    datalabel = make<QLabel>(c, "datalabel", {564, 441, 226, 16});
    datalabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Step 4: launch the game.
    sPanel4 =
        stepPanel(c, "sPanel4", {111, 398, 25, 60}, &numlabel4, "numlabel4", QStringLiteral("④"));
    rungame = make<QPushButton>(c, "rungame", {145, 404, 120, 50}, QStringLiteral("启动游戏"));
    QFont bold = rungame->font();
    bold.setBold(true);
    rungame->setFont(bold);
    gamefilepath = make<QLineEdit>(c, "gamefilepath", {281, 419, 405, 16});
    gamefilepath->setFrame(false);
    gamefilepath->setStyleSheet(
        QStringLiteral("color: #ffffff; background-color: %1; border: none;")
            .arg(kEditColour.name()));
    manualchose =
        make<QPushButton>(c, "manualchose", {706, 414, 75, 25}, QStringLiteral("手动选择"));
    rungamelabel = make<QLabel>(c, "rungamelabel", {281, 443, 280, 14},
                                QStringLiteral("您也可以从桌面或其它方式直接启动游戏均有加速效果"));
    rungamelabel->setStyleSheet(QStringLiteral("font-size: 11px;"));

    // Bottom: the banner strip and the status bar.
    web1Frame = make<QFrame>(c, "web1Frame", {0, 462, kClientWidth, 84});
    web1Frame->setStyleSheet(QStringLiteral("background-color: %1;").arg(kPanelColour.name()));
    StatusBar1 = make<QStatusBar>(c, "StatusBar1", {0, 546, kClientWidth, 22});
    StatusBar1->setSizeGripEnabled(false);
    statusPanel0 = new QLabel(StatusBar1);
    statusPanel0->setObjectName(QStringLiteral("StatusBar1.0"));
    statusPanel0->setMinimumWidth(200);
    statusPanel1 = new QLabel(StatusBar1);
    statusPanel1->setObjectName(QStringLiteral("StatusBar1.1"));
    StatusBar1->addWidget(statusPanel0);
    StatusBar1->addWidget(statusPanel1, 1);

    // Beyond the right edge of the client area: never seen.
    sLabel2 = make<QLabel>(c, "sLabel2", {800, 30, 40, 20}, QStringLiteral("地区："));
    sLabel3 = make<QLabel>(c, "sLabel3", {800, 60, 40, 20}, QStringLiteral("线路："));
    AreaTxt = make<QComboBox>(c, "AreaTxt", {844, 90, 140, 22});
    AreaTxt->hide();
    btn_conn2 = make<QPushButton>(c, "btn_conn2", {820, 410, 75, 25}, QStringLiteral("l2tp"));
    btn_conn2->hide();
    adset = make<QPushButton>(c, "adset", {820, 440, 75, 25}, QStringLiteral("高级设置"));
    adset->hide();
    webgg = make<QWidget>(c, "webgg", {820, 470, 100, 50});
    eb = make<QWidget>(c, "eb", {930, 470, 100, 50});
    webgg->hide();
    eb->hide();

    sPageControl1 = make<QTabWidget>(c, "sPageControl1", {1259, 0, 260, 220});
    sTabSheet1 = new QWidget;
    sTabSheet1->setObjectName(QStringLiteral("sTabSheet1"));
    sTabSheet2 = new QWidget;
    sTabSheet2->setObjectName(QStringLiteral("sTabSheet2"));
    sPageControl1->addTab(sTabSheet1, QStringLiteral("游戏加速"));
    sPageControl1->addTab(sTabSheet2, QStringLiteral("综合应用"));
    addgame = make<QPushButton>(sTabSheet1, "addgame", {8, 8, 90, 25}, QStringLiteral("选择游戏"));
    sLabel5 = make<QLabel>(sTabSheet1, "sLabel5", {8, 44, 70, 18}, QStringLiteral("游戏名称："));
    gamenameinfo =
        make<QLabel>(sTabSheet1, "gamenameinfo", {80, 44, 160, 18}, QStringLiteral("请选择游戏"));
    sLabel6 = make<QLabel>(sTabSheet1, "sLabel6", {8, 68, 70, 18}, QStringLiteral("线路区域："));
    gameareainfo = make<QLabel>(sTabSheet1, "gameareainfo", {80, 68, 160, 18});
    sLabel7 = make<QLabel>(sTabSheet1, "sLabel7", {8, 92, 70, 18}, QStringLiteral("游戏区服："));
    gameclassinfo = make<QLabel>(sTabSheet1, "gameclassinfo", {80, 92, 160, 18});
    routetype = make<QComboBox>(sTabSheet1, "routetype", {8, 120, 120, 22});
    routetype->addItem(QStringLiteral("全部游戏"));
}

void Tfrmmain::openSettingsWindow(bool shown) {
    TForm7 form(m_client.settingsDeps(), shown ? this : nullptr);
    if (shown)
        form.exec();
}

void Tfrmmain::loadSettings() {
    // Made and dropped unseen: making it loads the preferences.
    openSettingsWindow(false);
}

void Tfrmmain::buildMenus() {
    QMenuBar* mm1 = menuBar();
    mm1->setObjectName(QStringLiteral("mm1"));

    N2 = submenu(this, "N2", QStringLiteral("帐户管理"));
    N11 = action(N2, "N11", QStringLiteral("注册用户"));
    N3 = action(N2, "N3", QStringLiteral("充值续费"));
    N4 = action(N2, "N4", QStringLiteral("修改密码"));
    N10 = action(N2, "N10", QStringLiteral("登录查询"), false);
    N2->addActions({N11, N3, N4, N10});
    mm1->addMenu(N2);

    // Help: its addresses are never filled, so the whole submenu stays hidden.
    H1 = submenu(this, "H1", QStringLiteral("使用帮助"));
    V1 = action(H1, "V1", QStringLiteral("使用教程"));
    A1 = action(H1, "A1", QStringLiteral("常见问题"));
    N12 = action(H1, "N12", QStringLiteral("用户须知"));
    N13 = action(H1, "N13", QStringLiteral("新闻公告"));
    N1 = action(H1, "N1", QStringLiteral("关于"));
    H1->addActions({V1, A1, N12, N13, N1});
    mm1->addMenu(H1)->setVisible(false);

    O1 = submenu(this, "O1", QStringLiteral("刷新线路"));
    N14 = action(O1, "N14", QStringLiteral("刷新线路"));
    O1->addAction(N14);
    mm1->addMenu(O1);

    L2TPQ1 = action(mm1, "L2TPQ1", QStringLiteral("L2TP强制生效"), false);
    N15 = action(mm1, "N15", QStringLiteral("高级设置"));
    onechangeline = action(mm1, "onechangeline", QStringLiteral("一键换IP"), false);
    mm1->addActions({L2TPQ1, N15, onechangeline});

    taskmenu1 = submenu(this, "taskmenu1", QString());
    N9 = action(taskmenu1, "N9", QStringLiteral("显示主界面"));
    N7 = action(taskmenu1, "N7", QStringLiteral("退出"));
    N5 = action(taskmenu1, "N5", QStringLiteral("连接"), false);
    N6 = action(taskmenu1, "N6", QStringLiteral("断开"), false);
    N16 = action(taskmenu1, "N16", QStringLiteral("高级设置"), false);
    N8 = action(taskmenu1, "N8", QStringLiteral("关于"));
    taskmenu1->addActions({N9, N7, N5, N6, N16, N8});

    linemenu = linepanel->linemenu;
    N17 = linepanel->N17;
    N18 = linepanel->N18;
    N19 = linepanel->N19;
}

void Tfrmmain::buildTray() {
    RzTrayIcon1 = new QSystemTrayIcon(trayIcon(), this);
    RzTrayIcon1->setObjectName(QStringLiteral("RzTrayIcon1"));
    RzTrayIcon1->setContextMenu(taskmenu1);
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
    for (int i = 0; i < 4; ++i)
        connect(side[i], &QPushButton::clicked, this, [life, i] { life->leftbtnClick(i + 1); });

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
        Tfrmlogin::Links links;
        links.applyToMain = [this](const LanguageChoice& choice) { applyLanguage(choice); };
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
    if (!m_client.app().loginok) {
        close();
        return false;
    }
    RzTrayIcon1->setToolTip(windowTitle());
    RzTrayIcon1->show();
    applyPostLogin(postLoginDisplay(m_client.mysession().snapshot(), m_client.config().version,
                                    m_client.app().langindex));
    return true;
}

void Tfrmmain::applyLanguage(const LanguageChoice& choice) {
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
    statuslabel->setText(display.statuslabel);
    localiplabel->setText(display.localiplabel);
    if (display.showTraySettings)
        N16->setVisible(true);
}

void Tfrmmain::ensureWebViews() {
    if (web1)
        return;
    web1 = new QWebEngineView(web1Frame);
    web1->setObjectName(QStringLiteral("web1"));
    web1->setGeometry(web1Frame->rect());
    web1->setContextMenuPolicy(Qt::NoContextMenu);
    web1->show();
    web2 = new QWebEngineView(web2Frame);
    web2->setObjectName(QStringLiteral("web2"));
    web2->setGeometry(web2Frame->rect());
    web2->setContextMenuPolicy(Qt::NoContextMenu);
    web2->show();
    if (m_gamePane)
        m_gamePane->watchWeb2(web2);
}

void Tfrmmain::setUsertimelabel(const QString& text) {
    usertimelabel->setText(text);
}

void Tfrmmain::setRealNameState(bool verified) {
    // The same rule the login's display uses.
    SessionFields account;
    account.realnamevalue = verified ? QStringLiteral("2") : QString();
    const PostLoginDisplay display = postLoginDisplay(account, {}, m_client.app().langindex);
    userrzlabel->setText(display.userrzText);
    QFont font = userrzlabel->font();
    font.setPointSize(display.userrzPointSize);
    userrzlabel->setFont(font);
    paintWidget(userrzlabel, verified ? QColor(Qt::green) : QColor(Qt::red));
    userrzlabel->setCursor(verified ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_userrzClickable = !verified;
}

void Tfrmmain::openAccountPage(AccountPage page) {
    AccountPageWindow form(page, m_client.accountPages(), this);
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
    if (event->spontaneous())
        return;
    m_client.lifecycle().FormShow();
    emit shown();
}

void Tfrmmain::closeEvent(QCloseEvent* event) {
    if (!m_client.lifecycle().FormCloseQuery()) {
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
            if (isMinimized())
                hide();
        });
}

void Tfrmmain::keyPressEvent(QKeyEvent* event) {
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

QString Tfrmmain::ipAddrText() const {
    return m_client.lineLogic().lines().IPAddrTxt().text();
}

int Tfrmmain::areaItemIndex() const {
    return m_client.lineLogic().lines().AreaTxt2().index();
}

int Tfrmmain::lineItemIndex() const {
    return m_client.lineLogic().lines().IPAddrTxt().index();
}

QString Tfrmmain::gamefilepathText() const {
    return gamefilepath->text();
}

void Tfrmmain::setGamefilepathText(const QString& text) {
    gamefilepath->setText(text);
}

bool Tfrmmain::aichoseChecked() const {
    return aichose->isChecked();
}

void Tfrmmain::setAichoseChecked(bool checked) {
    aichose->setChecked(checked);
}

void Tfrmmain::setLinelabel(const QString& text) {
    linepanel->setLinelabel(text);
}

void Tfrmmain::setSideButton(int index, const QString& caption, bool visible) {
    QPushButton* side[] = {leftbtn1, leftbtn2, leftbtn3, leftbtn4};
    if (index < 1 || index > 4)
        return;
    QPushButton* button = side[index - 1];
    if (visible)
        button->setText(caption);
    button->setVisible(visible);
}

void Tfrmmain::navigateWeb1(const QString& address) {
    const QUrl url(address);
    if (!webAddress(url))
        return;
    ensureWebViews();
    web1->setUrl(url);
}

void Tfrmmain::navigateWeb2(const QString& address) {
    const QUrl url(address);
    if (!webAddress(url))
        return;
    ensureWebViews();
    m_gamePane->navigate(url);
}

void Tfrmmain::reloadWeb2() {
    if (web2)
        web2->reload();
}

void Tfrmmain::minimizeToTray() {
    setWindowState(windowState() | Qt::WindowMinimized);
}

void Tfrmmain::restoreFromTray() {
    showNormal();
    raise();
    activateWindow();
}

void Tfrmmain::closeWindow() {
    close();
}

bool Tfrmmain::connectOffered() const {
    return !btn_conn->isHidden() && btn_conn->isEnabled();
}

void Tfrmmain::disableTray() {
    RzTrayIcon1->hide();
}

void Tfrmmain::copyToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void Tfrmmain::showFailure(const QString& text) {
    setStatuslabel(text, StatusColour::Red);
}

void Tfrmmain::openRegistration() {
    if (m_openers.registration)
        m_openers.registration();
}

void Tfrmmain::openPasswordChange() {
    if (m_openers.passwordChange)
        m_openers.passwordChange();
}

void Tfrmmain::openSettings() {
    if (m_openers.settings)
        m_openers.settings();
}

void Tfrmmain::endProcess(int code) {
    if (onEndProcess)
        onEndProcess(code);
}

MsgResult Tfrmmain::messageBox(const QString& text, MsgIcon icon, MsgButtons buttons,
                               const QString& caption) {
    return showMessageBox(this, m_client.app().title, text, icon, buttons, caption);
}

void Tfrmmain::balloon(const QString& title, const QString& text, int seconds) {
    RzTrayIcon1->showMessage(title, text, QSystemTrayIcon::Information, seconds * 1000);
}

void Tfrmmain::setStatuslabel(const QString& text, StatusColour colour) {
    switch (colour) {
    case StatusColour::Keep:
        break;
    case StatusColour::Window:
        paintWidget(statuslabel, kWindowTextColour);
        break;
    case StatusColour::Red:
        paintWidget(statuslabel, Qt::red);
        break;
    case StatusColour::Yellow:
        paintWidget(statuslabel, Qt::yellow);
        break;
    }
    statuslabel->setText(text);
    // The label sizes itself to its text and grows to the left, as long messages need.
    const QRect g = statuslabel->geometry();
    const int width =
        std::clamp(statuslabel->fontMetrics().horizontalAdvance(text) + 4, 176, g.right() + 1);
    statuslabel->setGeometry(g.right() + 1 - width, g.y(), width, g.height());
    statuslabel->raise();
}

void Tfrmmain::setStatusPanel(int panel, const QString& text) {
    (panel == 0 ? statusPanel0 : statusPanel1)->setText(text);
}

void Tfrmmain::setDatalabel(const QString& text) {
    datalabel->setText(text);
}

void Tfrmmain::setJiasulabel(const QString& text) {
    jiasulabel->setText(text);
}

void Tfrmmain::setProtocollabel(const QString& text) {
    protocollabel->setText(text);
}

QWidget* Tfrmmain::controlNamed(const QString& name) const {
    // web2 is made on its first page; the selectors are not widgets at all.
    if (name == QLatin1String("web2"))
        return web2;
    return findChild<QWidget*>(name);
}

void Tfrmmain::setControlEnabled(const QString& name, bool enabled) {
    if (QWidget* w = controlNamed(name))
        w->setEnabled(enabled);
}

void Tfrmmain::setControlShown(const QString& name, bool shown) {
    if (QWidget* w = controlNamed(name))
        w->setVisible(shown);
}

bool Tfrmmain::lp2pChecked() const {
    return rb_lp2p->isChecked();
}

bool Tfrmmain::sCheckBox1Checked() const {
    return sCheckBox1->isChecked();
}

void Tfrmmain::focusIPAddrTxt() {
    // The line selector shows as the list.
    vt1->setFocus();
}

void Tfrmmain::focusVt1() {
    vt1->setFocus();
}

void Tfrmmain::openRealName() {
    if (m_openers.realName)
        m_openers.realName();
}

void Tfrmmain::openRecharge() {
    if (m_openers.buy)
        m_openers.buy();
}

void Tfrmmain::setTrayHint(const QString& text) {
    RzTrayIcon1->setToolTip(text);
}

void Tfrmmain::pumpMessages() {
    QCoreApplication::processEvents();
}

} // namespace vc
