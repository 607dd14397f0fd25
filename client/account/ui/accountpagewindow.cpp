/*
 * Shows one account page in a fixed-size, always-on-top dialog with an embedded web view. The
 * address comes from AccountPages on the first show the program asks for. Closing the dialog
 * reports back once, so the account can be re-checked.
 */
#include "client/account/ui/accountpagewindow.h"

#include "client/widgets/webview.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

namespace vc {

namespace {

constexpr int kClientWidth = 704;
constexpr int kClientHeight = 568;

} // namespace

AccountPageWindow::AccountPageWindow(AccountPage page, AccountPages& pages, QWidget* parent)
    : QDialog(parent), m_page(page), m_pages(pages) {
    const AccountPageInfo& info = accountPageInfo(page);
    setObjectName(QString::fromLatin1(info.form));
    setWindowTitle(QString::fromUtf8(info.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kClientWidth, kClientHeight);
    web = makeWebView(this);
    web->setObjectName(QString::fromLatin1(info.browser));
    web->keepToWebAddresses();
    web->setGeometry(1, 1, 700, 560);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AccountPageWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // An address that fails the check leaves m_navigated empty, so the next show asks AccountPages
    // again; after a load, later shows keep the current page.
    if (event->spontaneous() || !m_navigated.isEmpty())
        return;
    // An address without a host (no wap host known) loads nothing and says nothing.
    const QString address = m_pages.FormShow(m_page);
    const QUrl url(address);
    if (!isWebAddress(url))
        return;
    m_navigated = address;
    web->setUrl(url);
}

void AccountPageWindow::done(int result) {
    // done() can be reached more than once, and the flag makes FormClose run a single time per
    // window.
    if (!m_closed) {
        m_closed = true;
        m_pages.FormClose(m_page);
    }
    QDialog::done(result);
}

} // namespace vc
