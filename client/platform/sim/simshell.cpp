#include "client/platform/sim/simshell.h"

#include "client/platform/shelltarget.h"

namespace vc {

QStringList SimShell::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

QStringList SimShell::refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

bool SimShell::open(const QString& target) {
    const bool allowed = shellOpenArgument(target).has_value();
    std::lock_guard lock(mutex_);
    (allowed ? opened_ : refused_) << target;
    return allowed;
}

} // namespace vc
