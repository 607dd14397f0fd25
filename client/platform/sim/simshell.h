#pragma once

#include "client/platform/shell.h"

#include <QStringList>
#include <mutex>

namespace vc {

// Records what would be opened, under the same rules as the real shell.
class SimShell : public Shell {
public:
    QStringList opened() const;  // accepted targets of either door, as given
    QStringList refused() const; // targets the rules turned down

    bool openAddress(const QString& address) override;
    bool openLocal(const QString& path) override;

private:
    bool record(const QString& target, bool allowed);

    mutable std::mutex mutex_;
    QStringList opened_;
    QStringList refused_;
};

} // namespace vc
