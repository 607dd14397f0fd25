#include "client/widgets/webengine/webprofiledata.h"

#include "client/widgets/webengine/glshare.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace vc {

WebProfileData::WebProfileData(std::function<QWebEngineProfile*()> profile)
    : m_profile(std::move(profile)) {}

QString WebProfileData::engineVersion() const {
    QString version = QString::fromLatin1(qWebEngineChromiumVersion());
    if (version.isEmpty())
        version = QString::fromLatin1(qWebEngineVersion());
    return version;
}

QString WebProfileData::cookieFolder() const {
    // The engine keeps cookies in its own store, not as files to delete.
    return {};
}

bool WebProfileData::withProfile(std::function<void(QWebEngineProfile&)> fn) {
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    auto run = [this, fn = std::move(fn)] {
        // The profile starts the engine, which needs the shared context first.
        shareGlContext();
        QWebEngineProfile* p = m_profile ? m_profile() : QWebEngineProfile::defaultProfile();
        if (p)
            fn(*p);
    };
    // The profile belongs to the UI thread; a worker hands the call over.
    if (QThread::currentThread() == app->thread())
        run();
    else
        QMetaObject::invokeMethod(app, std::move(run), Qt::QueuedConnection);
    return true;
}

bool WebProfileData::endSession() {
    return withProfile([](QWebEngineProfile& p) { p.cookieStore()->deleteAllCookies(); });
}

QStringList WebProfileData::cacheEntries() const {
    // The engine's HTTP cache is cleared as a whole: one entry stands for it.
    return {QString(kHttpCache)};
}

bool WebProfileData::deleteCacheEntry(const QString& entry) {
    if (entry != kHttpCache)
        return false;
    return withProfile([](QWebEngineProfile& p) { p.clearHttpCache(); });
}

} // namespace vc
