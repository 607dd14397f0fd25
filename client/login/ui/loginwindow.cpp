#include "client/login/ui/loginwindow.h"

#include "client/base/guarded.h"
#include "client/base/workerthread.h"
#include "client/login/rememberedvalues.h"
#include "client/login/ui/languageapply.h"
#include "client/service/endpoints.h"
#include "client/update/ui/updatewindow.h"
#include "client/widgets/agreetoggle.h"
#include "client/widgets/makewidget.h"
#include "client/widgets/messagebox.h"
#include "client/widgets/qttranslation.h"
#include "client/widgets/skin.h"
#include "client/widgets/webview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace vc {

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 320;
constexpr int kHostWaits = 5;
constexpr int kHostWaitMs = 300;
const QColor kStatusRed{0xE0, 0x30, 0x30};

} // namespace

Tfrmlogin::Tfrmlogin(LoginDeps deps, WorkerThread& domaincheckthread, Links links, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_deps(std::move(deps)), m_domaincheck(domaincheckthread), m_links(std::move(links)) {
    setObjectName(QStringLiteral("frmlogin"));
    buildControls();
    FormCreate();
}

Tfrmlogin::~Tfrmlogin() = default;

void Tfrmlogin::buildControls() {
    setFixedSize(kWidth, kHeight);
    setStyleSheet(skinStyleSheet());

    banner = make<QLabel>(this, "banner", {0, 0, kWidth, 100}, QStringLiteral("正在加载中..."));
    banner->setAlignment(Qt::AlignCenter);
    banner->setStyleSheet(QStringLiteral("background-color: %1; color: #ffffff; font-size: 18px;")
                              .arg(kPanelColour.name()));

    sGroupBox1 = make<QGroupBox>(this, "sGroupBox1", {10, 106, 380, 170}, QStringLiteral("登录"));
    sLabel1 = make<QLabel>(sGroupBox1, "sLabel1", {18, 26, 64, 22}, QStringLiteral("用户名:"));
    edt_user = make<QLineEdit>(sGroupBox1, "edt_user", {86, 26, 180, 22});
    sLabel2 = make<QLabel>(sGroupBox1, "sLabel2", {18, 56, 64, 22}, QStringLiteral("密  码:"));
    edt_pass = make<QLineEdit>(sGroupBox1, "edt_pass", {86, 56, 180, 22});
    maskWithStars(edt_pass);
    chkpass = make<QCheckBox>(sGroupBox1, "chkpass", {278, 26, 96, 22}, QStringLiteral("记住密码"));
    sButton1 =
        make<QPushButton>(sGroupBox1, "sButton1", {278, 55, 84, 24}, QStringLiteral("注册用户"));
    myagree =
        make<QRadioButton>(sGroupBox1, "myagree", {18, 90, 96, 20}, QStringLiteral("阅读并同意"));
    new AgreeToggle(myagree);
    userservice =
        make<QLabel>(sGroupBox1, "userservice", {118, 90, 64, 20}, QStringLiteral("用户协议"));
    userprivacy =
        make<QLabel>(sGroupBox1, "userprivacy", {186, 90, 64, 20}, QStringLiteral("隐私政策"));
    for (QLabel* link : {userservice, userprivacy}) {
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    btn_login =
        make<QPushButton>(sGroupBox1, "btn_login", {60, 124, 110, 30}, QStringLiteral("登  陆"));
    btn_login->setDefault(true);
    btn_exit =
        make<QPushButton>(sGroupBox1, "btn_exit", {210, 124, 110, 30}, QStringLiteral("关  闭"));
    btn_exit->setAutoDefault(false);
    sButton1->setAutoDefault(false);

    Panel1 = make<QWidget>(this, "Panel1", {0, 284, kWidth, 36});
    Label3 =
        make<QLabel>(Panel1, "Label3", {0, 0, kWidth, 36}, QStringLiteral("欢迎使用Velocor加速器"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);
    paintWidget(Label3, kStatusRed);

    // Not offered in this build of the window.
    lang = make<QComboBox>(this, "lang", {300, 290, 90, 22});
    lang->addItems(
        {QStringLiteral("简体中文"), QStringLiteral("English"), QStringLiteral("繁体中文")});
    sLabel3 = make<QLabel>(this, "sLabel3", {240, 290, 56, 22}, QStringLiteral("语  言:"));
    sButton2 = make<QPushButton>(this, "sButton2", {0, 0, 80, 24}, QStringLiteral("充值续费"));
    sButton3 = make<QPushButton>(this, "sButton3", {0, 0, 80, 24}, QStringLiteral("官方网站"));
    sButton4 = make<QPushButton>(this, "sButton4", {0, 0, 80, 24}, QStringLiteral("客服QQ"));
    chkstatus = make<QCheckBox>(this, "chkstatus", {0, 0, 80, 24}, QStringLiteral("断线重拨"));
    Button1 = make<QPushButton>(this, "Button1", {0, 0, 80, 24}, QStringLiteral("Button1"));
    for (QWidget* w : std::initializer_list<QWidget*>{lang, sLabel3, sButton2, sButton3, sButton4,
                                                      chkstatus, Button1})
        w->hide();

    // The agreement is the fifth stop (tab position 4).
    setTabOrder(edt_user, edt_pass);
    setTabOrder(edt_pass, chkpass);
    setTabOrder(chkpass, sButton1);
    setTabOrder(sButton1, myagree);
    setTabOrder(myagree, btn_login);
    setTabOrder(btn_login, btn_exit);

    connect(btn_login, &QPushButton::clicked, this, &Tfrmlogin::btn_loginClick);
    connect(btn_exit, &QPushButton::clicked, this, &Tfrmlogin::btn_exitClick);
    connect(sButton1, &QPushButton::clicked, this, &Tfrmlogin::sButton1Click);
    connect(lang, &QComboBox::currentIndexChanged, this, &Tfrmlogin::langChange);
}

void Tfrmlogin::FormCreate() {
    QCoreApplication::processEvents();
    setWindowTitle(m_deps.app.title);
    for (QLabel* link : {userservice, userprivacy})
        paintWidget(link, Qt::yellow);
    try {
        const RememberedValues saved = RememberedStore(m_deps.registry, m_deps.secrets).read();
        chkpass->setChecked(saved.savepassword);
        if (saved.savepassword) {
            edt_user->setText(saved.username);
            edt_pass->setText(saved.password);
        }
        myagree->setChecked(saved.readmyagree);
        if (saved.savelang) {
            lang->setCurrentIndex(*saved.savelang);
            langChange(); // also when the item was already selected
        } else {
            const QSignalBlocker quiet(lang);
            lang->setCurrentIndex(0);
        }
        if (saved.passwordUnreadable) {
            showStatus(unreadablePasswordText(m_deps.app.langindex), false);
            RememberedStore(m_deps.registry, m_deps.secrets).forgetPassword();
        }
    } catch (...) {
        // The boxes stay empty and the designed captions stay.
    }
}

void Tfrmlogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Tfrmlogin::FormShow() {
    // The domain check, the browser view and the main window come after this
    // window's first frame is on screen: starting the engine takes longer than
    // everything else the window shows, the main window's controls as long as
    // this window's own, and the check's worker loads the HTTP library while the
    // frame would be drawn.
    m_bannerAfterPaint = true;
    update();
}

void Tfrmlogin::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!m_bannerAfterPaint)
        return;
    m_bannerAfterPaint = false;
    // Runs once this paint, the controls' and the flush to the screen are done.
    QTimer::singleShot(0, this, [this] {
        // The frame is still in the display connection's buffer, which is only
        // sent when the event loop waits: send it before the long work below.
        QGuiApplication::sync();
        m_domaincheck.execute();
        preloadWebEngine();
        if (m_links.prepareMain)
            m_links.prepareMain();
        waitForWebHost(kHostWaits);
    });
}

void Tfrmlogin::showBanner() {
    if (!wb1) {
        wb1 = makeWebView(this);
        wb1->setObjectName(QStringLiteral("wb1"));
        wb1->setGeometry(banner->geometry());
        wb1->setHtml(placeholderPageHtml());
        wb1->show();
    }
    HostValues hosts;
    hosts.webdomainname = m_deps.mysession.value(&SessionFields::webdomainname);
    if (hosts.webdomainname.isEmpty())
        hosts.webdomainname = seedHostValue(m_deps.config);
    m_bannerAddress = fillPlaceholders(kTopPage, hosts);
    wb1->setUrl(QUrl(m_bannerAddress));
    emit bannerNavigated(m_bannerAddress);
}

void Tfrmlogin::waitForWebHost(int attemptsLeft) {
    // The domain check fills the host; messages keep running between the waits.
    if (attemptsLeft > 0 && m_deps.mysession.value(&SessionFields::webdomainname).isEmpty()) {
        QTimer::singleShot(kHostWaitMs, this,
                           [this, attemptsLeft] { waitForWebHost(attemptsLeft - 1); });
        return;
    }
    showBanner();
}

void Tfrmlogin::done(int result) {
    // Once the account is accepted the login only loads the lines and then closes
    // the window itself: a close meanwhile would leave a logged-in client with no
    // window. Before that a close ends the login after its current request.
    if (m_loginRunning && m_deps.app.loginok && !m_closed)
        return;
    m_closed = true;
    FormClose();
    QDialog::done(result);
}

void Tfrmlogin::FormClose() {
    try {
        RememberedStore(m_deps.registry, m_deps.secrets)
            .saveAtClose(chkpass->isChecked(), myagree->isChecked());
    } catch (...) {
        // Nothing to tell: the values are only not remembered.
    }
}

void Tfrmlogin::langChange() {
    if (lang->currentIndex() < 0)
        return;
    const LanguageChoice choice = languageFor(lang->currentIndex());
    m_deps.app.langindex = choice.langindex;
    m_deps.app.title = choice.title;
    applyLanguageTexts(this, QStringLiteral("login"), choice.texts);
    setWindowTitle(choice.title);
    followInterfaceLanguage(choice.langindex);
    if (m_links.applyToMain)
        m_links.applyToMain(choice);
}

void Tfrmlogin::btn_loginClick() {
    // The procedure waits in message boxes and for its requests with the window
    // alive; a second click meanwhile is dropped.
    if (m_loginRunning || m_closed)
        return;
    m_loginRunning = true;
    // The login fills the main window's lists and labels.
    if (m_links.prepareMain)
        m_links.prepareMain();
    // A failure ends this try only; the button takes the next press.
    guarded([this] { LoginProcedure(m_deps, *this).btn_loginClick(); });
    m_loginRunning = false;
}

void Tfrmlogin::btn_exitClick() {
    reject();
}

void Tfrmlogin::sButton1Click() {
    if (m_links.openRegistration)
        m_links.openRegistration();
}

void Tfrmlogin::userserviceClick() {
    if (m_links.openUserService)
        m_links.openUserService();
}

void Tfrmlogin::userprivacyClick() {
    if (m_links.openUserPrivacy)
        m_links.openUserPrivacy();
}

bool Tfrmlogin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == userservice)
            userserviceClick();
        else if (watched == userprivacy)
            userprivacyClick();
    }
    return QDialog::eventFilter(watched, event);
}

QString Tfrmlogin::userText() const {
    return edt_user->text();
}

QString Tfrmlogin::passText() const {
    return edt_pass->text();
}

bool Tfrmlogin::agreeChecked() const {
    return myagree->isChecked();
}

bool Tfrmlogin::rememberChecked() const {
    return chkpass->isChecked();
}

int Tfrmlogin::langItem() const {
    return lang->currentIndex();
}

void Tfrmlogin::focusUser() {
    edt_user->setFocus();
}

void Tfrmlogin::focusPassword() {
    edt_pass->setFocus();
}

void Tfrmlogin::showStatus(const QString& text, bool windowColour) {
    paintWidget(Label3, windowColour ? kWindowTextColour : kStatusRed);
    Label3->setText(text);
    Label3->show();
}

void Tfrmlogin::hideStatus() {
    Label3->hide();
}

void Tfrmlogin::repaintNow() {
    repaint();
}

void Tfrmlogin::showUpdateWindow() {
    TForm6 form(m_deps.mysession, m_deps.shell, m_deps.config.version, this);
    form.exec();
}

void Tfrmlogin::closeLogin() {
    m_closed = true;
    done(m_deps.app.loginok ? QDialog::Accepted : QDialog::Rejected);
}

bool Tfrmlogin::closed() const {
    return m_closed;
}

void Tfrmlogin::quitApplication() {
    // Without `loginok` the main window ends the client once this window is gone.
    closeLogin();
}

MsgResult Tfrmlogin::messageBox(const QString& text, MsgIcon icon, MsgButtons buttons,
                                const QString& caption) {
    return showMessageBox(this, m_deps.app.title, text, icon, buttons, caption);
}

void Tfrmlogin::balloon(const QString& title, const QString& text, int seconds) {
    if (m_links.tray)
        m_links.tray->balloon(title, text, seconds);
}

} // namespace vc
