#pragma once

#include "client/platform/browserdata.h"
#include "client/platform/registry.h"

namespace vc {

// The system browser's data: its version from the registry, the user's
// cookie folder from the shell, the Internet library's session and URL cache.
class WinBrowserData : public BrowserData {
public:
    explicit WinBrowserData(const Registry& registry) : registry_(registry) {}

    QString engineVersion() const override;
    QString cookieFolder() const override;
    bool endSession() override;
    QStringList cacheEntries() const override;
    bool deleteCacheEntry(const QString& entry) override;

private:
    const Registry& registry_;
};

} // namespace vc
