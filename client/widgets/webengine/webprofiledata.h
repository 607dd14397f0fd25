#pragma once

#include "client/platform/browserdata.h"

#include <functional>

class QWebEngineProfile;

namespace vc {

// Cookies and cache of the web engine profile that the browser views use. The
// profile is looked up on first use, so the engine does not start before a
// page is needed.
class WebProfileData : public BrowserData {
public:
    // Empty: the engine's default profile.
    explicit WebProfileData(std::function<QWebEngineProfile*()> profile = {});

    static constexpr QLatin1StringView kHttpCache{"http-cache"};

    QString engineVersion() const override;
    QString cookieFolder() const override;
    bool endSession() override;
    QStringList cacheEntries() const override;
    bool deleteCacheEntry(const QString& entry) override;

private:
    // Runs `fn` on the profile's thread.
    bool withProfile(std::function<void(QWebEngineProfile&)> fn);

    std::function<QWebEngineProfile*()> m_profile;
};

} // namespace vc
