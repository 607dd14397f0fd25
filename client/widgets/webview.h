#pragma once

#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

namespace vc {

class BrowserData;

// A browser view. The web engine lives in a module of its own (vcwebengine),
// loaded when the first view or the profile's data is needed, so the program
// starts and draws its first window without it.
class WebView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setUrl(const QUrl& url) = 0;
    virtual void setHtml(const QString& html) = 0;
    virtual QUrl url() const = 0;
    virtual void reload() = 0;
    // Runs a script in the page; `done` gets its result on the view's thread,
    // and never once the view is gone.
    virtual void runJavaScript(const QString& script,
                               std::function<void(const QVariant&)> done) = 0;
    // From now on the page follows links to http, https, about and data addresses only.
    virtual void keepToWebAddresses() = 0;

signals:
    void loadFinished(bool ok);
    void urlChanged(const QUrl& url);
};

// An address a view may open: http or https with a host.
inline bool isWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Starts loading the module on a thread of its own (relocating the engine's
// libraries takes about 100 ms the window thread would otherwise stall for).
// Call on the window thread; the first view then only waits for what is left.
void preloadWebEngine();

// A view of the web engine, or a blank one when the engine cannot be loaded.
WebView* makeWebView(QWidget* parent);
// The cookies and cache of the engine's profile; the engine loads on first use.
std::unique_ptr<BrowserData> makeWebBrowserData();

// The module's entry points (C names, looked up when it loads).
using MakeWebViewFn = WebView* (*)(QWidget* parent);
using MakeBrowserDataFn = BrowserData* (*)();

} // namespace vc
