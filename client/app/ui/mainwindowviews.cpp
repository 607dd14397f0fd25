/*
 * Answers the logic's reads and writes of the main window through its MainView, TunnelView and
 * AccountView methods, each mapped onto one named control. The line and area selections come from
 * the line logic's model rather than from a widget. Tunnel controls are looked up by enum in
 * tunnelControl; a null result turns enabling or showing into a no-op. The openers and the
 * end-process hook run only when set, and apart from those the methods need the controls from
 * buildWindow to exist; balloon builds them itself.
 */
#include "client/app/ui/mainwindow.h"

#include "client/app/clientassembly.h"
#include "client/app/ui/gamepane.h"
#include "client/lines/linelogic.h"
#include "client/lines/ui/areabarwidget.h"
#include "client/lines/ui/linelistview.h"
#include "client/lines/ui/linepanel.h"
#include "client/widgets/messagebox.h"
#include "client/widgets/skin.h"
#include "client/widgets/webview.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// What the logic reads from and does to the main window: its MainView,
// TunnelView and AccountView.

namespace vc {

void Tfrmmain::setUsertimelabel(const QString& text) {
    usertimelabel->setText(text);
}

void Tfrmmain::setRealNameState(bool verified) {
    // The same rule the login's display uses.
    SessionFields account;
    // Feeds postLoginDisplay a session holding only realnamevalue, "2" when verified and empty
    // otherwise, and an empty second argument, so the label's text and point size follow the same
    // rule as after login, in the current language.
    account.realnamevalue = verified ? QStringLiteral("2") : QString();
    const PostLoginDisplay display = postLoginDisplay(account, {}, m_client.app().langindex);
    userrzlabel->setText(display.userrzText);
    QFont font = userrzlabel->font();
    font.setPointSize(display.userrzPointSize);
    userrzlabel->setFont(font);
    paintWidget(userrzlabel, verified ? QColor(Qt::green) : QColor(Qt::red));
    userrzlabel->setCursor(verified ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The label takes clicks only while unverified: green with an arrow cursor once verified, red
    // with a pointing hand before.
    m_userrzClickable = !verified;
}

QString Tfrmmain::ipAddrText() const {
    // No widget holds the line selection (tunnelControl has none for IPAddrTxt), so its text and
    // index, and the area index, are read from the line logic's model.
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
    // index is 1-based: 1 to 4 pick leftbtn1 to leftbtn4 and any other value is ignored. The
    // caption is replaced only when showing, so hiding keeps the last text.
    if (index < 1 || index > 4)
        return;
    QPushButton* button = side[index - 1];
    if (visible)
        button->setText(caption);
    button->setVisible(visible);
}

void Tfrmmain::navigateWeb1(const QString& address) {
    const QUrl url(address);
    // An address that fails isWebAddress neither creates the views nor navigates. The second page
    // goes through the game pane rather than to web2 directly.
    if (!isWebAddress(url))
        return;
    ensureWebViews();
    web1->setUrl(url);
}

void Tfrmmain::navigateWeb2(const QString& address) {
    const QUrl url(address);
    if (!isWebAddress(url))
        return;
    ensureWebViews();
    m_gamePane->navigate(url);
}

void Tfrmmain::reloadWeb2() {
    // Reloads only a web2 that already exists; unlike navigation it never creates the views.
    if (web2)
        web2->reload();
}

void Tfrmmain::minimizeToTray() {
    // Adds the minimized flag to the current state instead of replacing it, so a maximized window
    // comes back maximized.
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
    // isHidden reports only an explicit hide, so connect counts as offered while the window itself
    // is minimized, as long as btn_conn was not hidden or disabled.
    return !btn_conn->isHidden() && btn_conn->isEnabled();
}

void Tfrmmain::disableTray() {
    RzTrayIcon1->hide();
}

void Tfrmmain::copyToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void Tfrmmain::showFailure(const QString& text) {
    // A failure is shown as red text in the status label.
    setStatuslabel(text, StatusColour::Red);
}

void Tfrmmain::openRegistration() {
    // Each opener is optional; when none is set the request does nothing.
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
    // Without onEndProcess set, asking to end the process does nothing.
    if (onEndProcess)
        onEndProcess(code);
}

MsgResult Tfrmmain::messageBox(const QString& text, MsgIcon icon, MsgButtons buttons,
                               const QString& caption) {
    // Every box carries the application's title; caption is passed on as given.
    return showMessageBox(this, m_client.app().title, text, icon, buttons, caption);
}

void Tfrmmain::balloon(const QString& title, const QString& text, int seconds) {
    buildWindow(); // the login's balloons use this window's tray icon
    // The interface takes seconds while QSystemTrayIcon::showMessage takes milliseconds, so 5
    // becomes 5000.
    RzTrayIcon1->showMessage(title, text, QSystemTrayIcon::Information, seconds * 1000);
}

void Tfrmmain::setStatuslabel(const QString& text, StatusColour colour) {
    switch (colour) {
    // Keep leaves the label's current colour and changes only the text.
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
    // The label keeps its room beside the mode buttons; a longer text is cut
    // there and read whole from its tool tip.
    statuslabel->setToolTip(statuslabel->fits() ? QString() : text);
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

// Maps a TunnelControl onto its widget. web2 is null until its first page is made, so enabling or
// showing it before then does nothing.
QWidget* Tfrmmain::tunnelControl(TunnelControl which) const {
    switch (which) {
    case TunnelControl::IPAddrTxt:
    case TunnelControl::AreaTxt2:
        return nullptr; // the list and the area bar stand for them
    case TunnelControl::routetype:
        return routetype;
    case TunnelControl::btn_conn:
        return btn_conn;
    case TunnelControl::btn_disconn:
        return btn_disconn;
    case TunnelControl::rb_pptp:
        return rb_pptp;
    case TunnelControl::rb_lp2p:
        return rb_lp2p;
    case TunnelControl::sCheckBox1:
        return sCheckBox1;
    case TunnelControl::cesu:
        return cesu;
    case TunnelControl::btn_speed:
        return btn_speed;
    case TunnelControl::vt1:
        return vt1;
    case TunnelControl::sb:
        return sb;
    case TunnelControl::aichose:
        return aichose;
    case TunnelControl::flushline:
        return flushline;
    case TunnelControl::adset:
        return adset;
    case TunnelControl::web2:
        return web2; // made on its first page
    case TunnelControl::linenametxt:
        return linenametxt;
    case TunnelControl::linenamesearch:
        return linenamesearch;
    case TunnelControl::addgame:
        return addgame;
    }
    return nullptr;
}

void Tfrmmain::setControlEnabled(TunnelControl which, bool enabled) {
    if (QWidget* w = tunnelControl(which))
        w->setEnabled(enabled);
}

void Tfrmmain::setControlShown(TunnelControl which, bool shown) {
    if (QWidget* w = tunnelControl(which))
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

// Runs pending events at once, so other handlers may run inside the caller before this returns.
void Tfrmmain::pumpMessages() {
    QCoreApplication::processEvents();
}

} // namespace vc
