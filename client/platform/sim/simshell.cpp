/*
 * Judges each request by the same shelltarget rules the real shell uses and files the target, as
 * given, into the opened or refused list under the mutex.
 */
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

bool SimShell::openAddress(const QString& address) {
    // Only whether the rule yields an argument matters here; the argument itself is discarded.
    return record(address, shellAddressArgument(address).has_value());
}

bool SimShell::openLocal(const QString& path) {
    return record(path, shellLocalArgument(path).has_value());
}

bool SimShell::record(const QString& target, bool allowed) {
    std::lock_guard lock(mutex_);
    (allowed ? opened_ : refused_) << target;
    return allowed;
}

} // namespace vc
