/*
 * A BrowserData whose answers a test sets. It also counts and lists the client's clearing calls so
 * the test can read them.
 */
#pragma once

#include "client/platform/browserdata.h"

#include <mutex>

namespace vc {

// A scriptable browser profile that counts what the client clears.
class SimBrowserData : public BrowserData {
public:
    void setEngineVersion(const QString& version);
    void setCookieFolder(const QString& folder);
    void setCacheEntries(const QStringList& entries);
    int endSessionCount() const;
    QStringList deletedEntries() const;

    QString engineVersion() const override;
    QString cookieFolder() const override;
    bool endSession() override;
    QStringList cacheEntries() const override;
    bool deleteCacheEntry(const QString& entry) override;

private:
    // Mutable so the const readers can lock it too.
    mutable std::mutex mutex_;
    // Reported until setEngineVersion replaces it.
    QString version_ = QStringLiteral("11.0.9600");
    QString cookieFolder_;
    QStringList cache_;
    QStringList deleted_;
    int endSessions_ = 0;
};

} // namespace vc
