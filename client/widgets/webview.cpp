#include "client/widgets/webview.h"

#include "client/platform/browserdata.h"

#include <QCoreApplication>
#include <QLibrary>
#include <mutex>
#include <thread>

namespace vc {

namespace {

struct Engine {
    MakeWebViewFn view = nullptr;
    MakeBrowserDataFn data = nullptr;
};

// The module in `folder`; it stays loaded for the life of the process.
Engine loadEngine(const QString& folder) {
    Engine e;
    QLibrary module(folder + QStringLiteral("/vcwebengine"));
    if (!module.load()) {
        qWarning("vcwin: the web engine is not available: %s", qPrintable(module.errorString()));
        return e;
    }
    e.view = reinterpret_cast<MakeWebViewFn>(module.resolve("vcMakeWebView"));
    e.data = reinterpret_cast<MakeBrowserDataFn>(module.resolve("vcMakeBrowserData"));
    return e;
}

// Loads once, on whichever thread asks first; the others wait for that load.
struct EngineLoader {
    std::once_flag once;
    Engine engine;
    const Engine& get(const QString& folder) {
        std::call_once(once, [&] { engine = loadEngine(folder); });
        return engine;
    }
};

EngineLoader& loader() {
    static EngineLoader instance;
    return instance;
}

const Engine& engine() {
    return loader().get(QCoreApplication::applicationDirPath());
}

// The loading thread of preloadWebEngine(), joined at exit.
struct Preloader {
    std::thread thread;
    ~Preloader() {
        if (thread.joinable())
            thread.join();
    }
};

// Stands in when the engine is missing: shows nothing, loads nothing.
class BlankWebView : public WebView {
public:
    using WebView::WebView;
    void setUrl(const QUrl& url) override { m_url = url; }
    void setHtml(const QString&) override {}
    QUrl url() const override { return m_url; }
    void reload() override {}
    void runJavaScript(const QString&, std::function<void(const QVariant&)>) override {}
    void keepToWebAddresses() override {}

private:
    QUrl m_url;
};

// Loads the engine on the first call, from whichever thread makes it.
class LazyBrowserData : public BrowserData {
public:
    QString engineVersion() const override { return real() ? real()->engineVersion() : QString(); }
    QString cookieFolder() const override { return real() ? real()->cookieFolder() : QString(); }
    bool endSession() override { return real() && real()->endSession(); }
    QStringList cacheEntries() const override {
        return real() ? real()->cacheEntries() : QStringList();
    }
    bool deleteCacheEntry(const QString& entry) override {
        return real() && real()->deleteCacheEntry(entry);
    }

private:
    BrowserData* real() const {
        std::call_once(m_once, [this] {
            if (const MakeBrowserDataFn make = engine().data)
                m_real.reset(make());
        });
        return m_real.get();
    }

    mutable std::once_flag m_once;
    mutable std::unique_ptr<BrowserData> m_real;
};

} // namespace

void preloadWebEngine() {
    static Preloader preloader;
    if (preloader.thread.joinable())
        return;
    preloader.thread = std::thread(
        [folder = QCoreApplication::applicationDirPath()] { (void)loader().get(folder); });
}

WebView* makeWebView(QWidget* parent) {
    if (const MakeWebViewFn make = engine().view)
        if (WebView* view = make(parent))
            return view;
    return new BlankWebView(parent);
}

std::unique_ptr<BrowserData> makeWebBrowserData() {
    return std::make_unique<LazyBrowserData>();
}

} // namespace vc
