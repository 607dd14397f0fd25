/*
 * Implements the scripted browser profile. Setters fill in what the BrowserData overrides report.
 * endSession and deleteCacheEntry record what the client cleared, and endSessionCount and
 * deletedEntries read those records back. Every member takes the same mutex, so changes made on
 * one thread are seen on others.
 */
#include "client/platform/sim/simbrowserdata.h"

namespace vc {

void SimBrowserData::setEngineVersion(const QString& version) {
    std::lock_guard lock(mutex_);
    version_ = version;
}

void SimBrowserData::setCookieFolder(const QString& folder) {
    std::lock_guard lock(mutex_);
    cookieFolder_ = folder;
}

void SimBrowserData::setCacheEntries(const QStringList& entries) {
    std::lock_guard lock(mutex_);
    cache_ = entries;
}

int SimBrowserData::endSessionCount() const {
    std::lock_guard lock(mutex_);
    return endSessions_;
}

QStringList SimBrowserData::deletedEntries() const {
    std::lock_guard lock(mutex_);
    return deleted_;
}

QString SimBrowserData::engineVersion() const {
    std::lock_guard lock(mutex_);
    return version_;
}

QString SimBrowserData::cookieFolder() const {
    std::lock_guard lock(mutex_);
    return cookieFolder_;
}

bool SimBrowserData::endSession() {
    std::lock_guard lock(mutex_);
    ++endSessions_;
    // Always succeeds; only the count changes.
    return true;
}

QStringList SimBrowserData::cacheEntries() const {
    std::lock_guard lock(mutex_);
    return cache_;
}

bool SimBrowserData::deleteCacheEntry(const QString& entry) {
    std::lock_guard lock(mutex_);
    // An entry that is absent or was already deleted fails and is not recorded. With duplicates,
    // removeOne removes only the first.
    if (!cache_.removeOne(entry))
        return false;
    deleted_ << entry;
    return true;
}

} // namespace vc
