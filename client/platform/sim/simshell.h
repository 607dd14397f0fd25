#pragma once

#include "client/platform/shell.h"

#include <QStringList>
#include <mutex>

namespace vc {

// Records what would be opened, under the same rule as the real shell.
class SimShell : public Shell {
public:
    QStringList opened() const;  // accepted targets, as given
    QStringList refused() const; // targets the rule turned down

    bool open(const QString& target) override;

private:
    mutable std::mutex mutex_;
    QStringList opened_;
    QStringList refused_;
};

} // namespace vc
