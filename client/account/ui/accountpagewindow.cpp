#include "client/account/ui/accountpagewindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace vc {

namespace {

constexpr int kClientWidth = 704;
constexpr int kClientHeight = 568;

bool webAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// The pages are the service's; a link elsewhere than http or https goes nowhere.
class WebOnlyPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return webAddress(url) || url.scheme() == QLatin1String("about") ||
               url.scheme() == QLatin1String("data");
    }
};

} // namespace

AccountPageWindow::AccountPageWindow(AccountPage page, AccountPages& pages, QWidget* parent)
    : QDialog(parent), m_page(page), m_pages(pages) {
    const AccountPageInfo& info = accountPageInfo(page);
    setObjectName(QString::fromLatin1(info.form));
    setWindowTitle(QString::fromUtf8(info.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kClientWidth, kClientHeight);
    web = new QWebEngineView(this);
    web->setObjectName(QString::fromLatin1(info.browser));
    web->setPage(new WebOnlyPage(web));
    web->setGeometry(1, 1, 700, 560);
    web->setContextMenuPolicy(Qt::NoContextMenu);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AccountPageWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous() || !m_navigated.isEmpty())
        return;
    // An address without a host (no wap host known) loads nothing and says nothing.
    const QString address = m_pages.FormShow(m_page);
    const QUrl url(address);
    if (!webAddress(url))
        return;
    m_navigated = address;
    web->setUrl(url);
}

void AccountPageWindow::done(int result) {
    if (!m_closed) {
        m_closed = true;
        m_pages.FormClose(m_page);
    }
    QDialog::done(result);
}

} // namespace vc
