#pragma once

#include <QString>
#include <QStringList>

namespace vc {

// Cookies and cache of the embedded browser.
class BrowserData {
public:
    virtual ~BrowserData() = default;
    virtual QString engineVersion() const = 0; // "major.minor.patch", empty when unknown
    virtual QString cookieFolder() const = 0;  // empty when there is none
    virtual bool endSession() = 0;             // drops the session's in-memory cookies
    virtual QStringList cacheEntries() const = 0;
    virtual bool deleteCacheEntry(const QString& entry) = 0;
};

} // namespace vc
