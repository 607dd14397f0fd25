#include "client/widgets/webengine/engineview.h"

#include <QResizeEvent>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace vc {

namespace {

// The pages are the service's; a link elsewhere than http or https goes nowhere.
class WebOnlyPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return isWebAddress(url) || url.scheme() == QLatin1String("about") ||
               url.scheme() == QLatin1String("data");
    }
};

} // namespace

EngineView::EngineView(QWidget* parent) : WebView(parent), m_view(new QWebEngineView(this)) {
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    setFocusProxy(m_view);
    connect(m_view, &QWebEngineView::loadFinished, this, &WebView::loadFinished);
    connect(m_view, &QWebEngineView::urlChanged, this, &WebView::urlChanged);
}

EngineView::~EngineView() {
    *m_alive = false;
}

void EngineView::setUrl(const QUrl& url) {
    m_view->setUrl(url);
}

void EngineView::setHtml(const QString& html) {
    m_view->setHtml(html);
}

QUrl EngineView::url() const {
    return m_view->url();
}

void EngineView::reload() {
    m_view->reload();
}

void EngineView::runJavaScript(const QString& script, std::function<void(const QVariant&)> done) {
    m_view->page()->runJavaScript(script,
                                  [alive = m_alive, done = std::move(done)](const QVariant& v) {
                                      if (*alive && done)
                                          done(v);
                                  });
}

void EngineView::keepToWebAddresses() {
    m_view->setPage(new WebOnlyPage(m_view));
}

void EngineView::resizeEvent(QResizeEvent* event) {
    WebView::resizeEvent(event);
    m_view->setGeometry(rect());
}

} // namespace vc
