/*
 * Builds the main window's fixed 794 by 568 central area of absolutely placed controls, then its
 * menu bar, then the tray icon with its context menu. buildMenus reads the line panel's menu and
 * actions, so it must run after buildClientArea has made that panel; buildTray hands over
 * taskmenu1, so it belongs after buildMenus. The area, line and speed-test controls are made by
 * LinePanel and only aliased into the window's members here. Several controls sit at x of 800 or
 * more, beyond the client width, and many of those are hidden too, so they exist for the logic to
 * read and toggle but never show.
 */
#include "client/app/ui/mainwindow.h"

#include "client/app/clientassembly.h"
#include "client/lines/ui/linepanel.h"
#include "client/widgets/makewidget.h"
#include "client/widgets/skin.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>

// The main window's controls, menus and tray icon, as the window is laid out.

namespace vc {

namespace {

// The client area's fixed size: the banner strip (y 462, height 84) and the status bar (y 546,
// height 22) together end exactly at 568, and anything placed at x of 800 or more lies outside the
// 794 width.
constexpr int kClientWidth = 794;
constexpr int kClientHeight = 568;

// Makes a named action owned by parent; an action made with visible false can still be added to a
// menu and stays out of it until it is set visible.
QAction* action(QObject* parent, const char* name, const QString& text, bool visible = true) {
    auto* a = new QAction(text, parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setVisible(visible);
    return a;
}

// Makes a named, titled menu owned by parent; it appears only once added to the menu bar or set as
// a context menu.
QMenu* submenu(QWidget* parent, const char* name, const QString& title) {
    auto* m = new QMenu(title, parent);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

// A step header: the circled number in yellow and the step's text.
QWidget* stepPanel(QWidget* parent, const char* name, const QRect& geometry, QLabel** number,
                   const char* numberName, const QString& digit, QLabel** text = nullptr,
                   const char* textName = nullptr, const QString& caption = {}) {
    // The panel fills its own background with the panel colour, so the step header stands apart
    // from the client area behind it.
    auto* panel = make<QWidget>(parent, name, geometry);
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("background-color: %1;").arg(kPanelColour.name()));
    // A wide header puts the number in a 22 px strip at the left with room for text; a tall one
    // lets the number fill it. Example: sPanel1 at 350 by 25 gets its number at (6, 0, 22, 25) and
    // its text at (30, 0, 316, 25); sPanel3 at 25 by 34 gets only a number filling all 25 by 34.
    const bool horizontal = geometry.width() > geometry.height();
    *number = make<QLabel>(panel, numberName,
                           horizontal ? QRect(6, 0, 22, geometry.height())
                                      : QRect(0, 0, geometry.width(), geometry.height()),
                           digit);
    (*number)->setAlignment(Qt::AlignCenter);
    paintWidget(*number, Qt::yellow, kPanelColour);
    // The text label is made only when the caller passes somewhere to store it; steps 3 and 4 pass
    // none and get a number alone.
    if (text) {
        *text = make<QLabel>(panel, textName, {30, 0, geometry.width() - 34, geometry.height()},
                             caption);
        (*text)->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        paintWidget(*text, kWindowTextColour, kPanelColour);
    }
    return panel;
}

// Draws the tray icon at run time rather than loading an image: a 32 px transparent square holding
// a circle inset by one pixel in the focus-row colour, with a bold 20 px white letter centred on
// it.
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

} // namespace

void Tfrmmain::buildClientArea() {
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // A fixed size on the central widget keeps the window from being resized below or beyond the
    // absolute layout.
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    QWidget* c = client;

    // Left column: the account and the service's buttons.
    usernamelabel = make<QLabel>(c, "usernamelabel", {6, 6, 100, 16});
    usertimelabel = make<QLabel>(c, "usertimelabel", {6, 26, 100, 16});
    userrzlabel = make<QLabel>(c, "userrzlabel", {6, 46, 100, 16});
    // With the window as event filter, every event of this label first reaches
    // Tfrmmain::eventFilter, which is how a plain label can react to clicks; setRealNameState
    // decides whether it should.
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
    // Stacks the four side buttons 32 px apart from y 214 (214, 246, 278, 310); each starts hidden
    // and gets its caption only from setSideButton.
    for (int i = 0; i < 4; ++i) {
        *side[i] = make<QPushButton>(c, sideNames[i], {6, 214 + i * 32, 98, 26});
        (*side[i])->hide();
    }

    // Step 1: the game page.
    sPanel1 = stepPanel(c, "sPanel1", {111, 0, 350, 25}, &numlabel1, "numlabel1",
                        QStringLiteral("①"), &txtlabel1, "txtlabel1", QStringLiteral("添加游戏"));
    // The frame only reserves and colours the game page's area; the web views themselves are made
    // later by ensureWebViews.
    web2Frame = make<QFrame>(c, "web2Frame", {111, 28, 350, 300});
    web2Frame->setStyleSheet(QStringLiteral("background-color: %1;").arg(kPanelColour.name()));
    jiasulabel = make<QLabel>(c, "jiasulabel", {278, 341, 275, 12});
    jiasulabel->setStyleSheet(QStringLiteral("font-size: 11px;"));

    // Step 2: areas and lines.
    sPanel2 = stepPanel(c, "sPanel2", {464, 0, 330, 25}, &numlabel2, "numlabel2",
                        QStringLiteral("②"), &txtlabel2, "txtlabel2", QStringLiteral("选择节点"));
    // The panel builds the area bar, line list, search and speed-test controls itself; the
    // pointers below alias them so that the view methods and tunnelControl reach them by the
    // window's names.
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
    // Connect and disconnect share one rectangle, so only one of them may be visible at a time;
    // disconnect starts hidden and disabled, which leaves connect offered.
    btn_disconn =
        make<QPushButton>(c, "btn_disconn", {145, 360, 120, 34}, QStringLiteral("停止加速"));
    btn_disconn->hide();
    btn_disconn->setEnabled(false);
    sLabel4 = make<QLabel>(c, "sLabel4", {281, 360, 44, 18}, QStringLiteral("模式："));
    rb_pptp = make<QRadioButton>(c, "rb_pptp", {326, 360, 70, 18}, QStringLiteral("模式一"));
    rb_pptp->setToolTip(QStringLiteral("适合无防火墙限制的网络"));
    rb_lp2p = make<QRadioButton>(c, "rb_lp2p", {398, 360, 70, 18}, QStringLiteral("模式二"));
    rb_lp2p->setToolTip(QStringLiteral("最常用的连接方式，连接速度快而稳定"));
    // Mode two is the default choice, and lp2pChecked reports it.
    rb_lp2p->setChecked(true);
    rb_mod3 = make<QRadioButton>(c, "rb_mod3", {470, 360, 70, 18}, QStringLiteral("模式三"));
    rb_mod4 = make<QRadioButton>(c, "rb_mod4", {542, 360, 70, 18}, QStringLiteral("模式四"));
    // Modes three and four are shown but cannot be chosen.
    rb_mod3->setEnabled(false);
    rb_mod4->setEnabled(false);
    sCheckBox1 = make<QCheckBox>(c, "sCheckBox1", {470, 378, 90, 18}, QStringLiteral("增强加密"));
    sCheckBox1->setToolTip(QStringLiteral("采用128位强加密,用于增强访问的稳定性和安全性"));
    // The encryption box stays hidden from the start, yet sCheckBox1Checked still reads its state.
    sCheckBox1->hide();
    protocollabel =
        make<QLabel>(c, "protocollabel", {281, 380, 180, 14}, QStringLiteral("连接方式:自动"));
    statuslabel =
        make<ElidedLabel>(c, "statuslabel", {614, 360, 176, 16}, QStringLiteral("未连接"));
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
    // A frameless edit in white on the edit colour, so the path reads as text on the step-four row
    // rather than as an input box.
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
    // Panel 0 keeps at least 200 px and panel 1, added with stretch 1, takes the rest of the bar;
    // setStatusPanel writes into them by index.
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

    // The tab widget starts at x 1259, far outside the client area, so its pages and their game
    // fields are never on screen.
    sPageControl1 = make<QTabWidget>(c, "sPageControl1", {1259, 0, 260, 220});
    // The pages are made without a parent; addTab reparents them into the tab widget, which then
    // deletes them with itself.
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
    // The route type box gets a single entry here.
    routetype->addItem(QStringLiteral("全部游戏"));
}

void Tfrmmain::buildMenus() {
    // menuBar() creates the window's menu bar on its first call, so the name is set on the same
    // bar the menus go into.
    QMenuBar* mm1 = menuBar();
    mm1->setObjectName(QStringLiteral("mm1"));

    N2 = submenu(this, "N2", QStringLiteral("帐户管理"));
    N11 = action(N2, "N11", QStringLiteral("注册用户"));
    N3 = action(N2, "N3", QStringLiteral("充值续费"));
    N4 = action(N2, "N4", QStringLiteral("修改密码"));
    // The fourth account action is made but stays out of the menu until set visible.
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
    // addMenu returns the submenu's action in the bar; hiding that action hides the whole entry
    // while its actions still exist.
    mm1->addMenu(H1)->setVisible(false);

    O1 = submenu(this, "O1", QStringLiteral("刷新线路"));
    N14 = action(O1, "N14", QStringLiteral("刷新线路"));
    O1->addAction(N14);
    mm1->addMenu(O1);

    // These three actions go straight onto the menu bar instead of into a submenu; two of them
    // start hidden.
    L2TPQ1 = action(mm1, "L2TPQ1", QStringLiteral("L2TP强制生效"), false);
    N15 = action(mm1, "N15", QStringLiteral("高级设置"));
    onechangeline = action(mm1, "onechangeline", QStringLiteral("一键换IP"), false);
    mm1->addActions({L2TPQ1, N15, onechangeline});

    // The tray's context menu has no title because it is never placed in the menu bar.
    taskmenu1 = submenu(this, "taskmenu1", QString());
    N9 = action(taskmenu1, "N9", QStringLiteral("显示主界面"));
    N7 = action(taskmenu1, "N7", QStringLiteral("退出"));
    // Connect, disconnect and settings start out of the tray menu until set visible.
    N5 = action(taskmenu1, "N5", QStringLiteral("连接"), false);
    N6 = action(taskmenu1, "N6", QStringLiteral("断开"), false);
    N16 = action(taskmenu1, "N16", QStringLiteral("高级设置"), false);
    N8 = action(taskmenu1, "N8", QStringLiteral("关于"));
    taskmenu1->addActions({N9, N7, N5, N6, N16, N8});

    // The line list's context menu and its actions belong to the line panel; the window only keeps
    // pointers to them, which is why this needs buildClientArea first.
    linemenu = linepanel->linemenu;
    N17 = linepanel->N17;
    N18 = linepanel->N18;
    N19 = linepanel->N19;
}

void Tfrmmain::buildTray() {
    // A new QSystemTrayIcon stays off the taskbar until show() is called, which this method does
    // not do; it only sets the icon and attaches taskmenu1.
    RzTrayIcon1 = new QSystemTrayIcon(trayIcon(), this);
    RzTrayIcon1->setObjectName(QStringLiteral("RzTrayIcon1"));
    RzTrayIcon1->setContextMenu(taskmenu1);
}

} // namespace vc
