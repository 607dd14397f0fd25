/*
 * Keeps a scripted table of service states and a call log behind one mutex; tests set states and
 * availability, while start and stop log each request before checking it, so calls() also lists
 * requests that were refused.
 */
#include "client/platform/sim/simservicecontrol.h"

namespace vc {

void SimServiceControl::setManagerAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

void SimServiceControl::setService(const QString& service, ServiceState state) {
    std::lock_guard lock(mutex_);
    // Keys are lower-cased here and in every lookup, so names match regardless of case; setting a
    // name again replaces its state.
    services_.insert(service.toLower(), state);
}

QStringList SimServiceControl::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

bool SimServiceControl::managerAvailable() const {
    std::lock_guard lock(mutex_);
    return available_;
}

ServiceState SimServiceControl::state(const QString& service) const {
    std::lock_guard lock(mutex_);
    // While the manager is unavailable every service reads as Missing, whatever the table holds.
    if (!available_)
        return ServiceState::Missing;
    return services_.value(service.toLower(), ServiceState::Missing);
}

bool SimServiceControl::start(const QString& service) {
    std::lock_guard lock(mutex_);
    // The log keeps the name as the caller gave it, not lower-cased.
    calls_ << QStringLiteral("start:") + service;
    const auto it = services_.find(service.toLower());
    if (!available_ || it == services_.end() || it.value() != ServiceState::Stopped)
        return false;
    it.value() = ServiceState::Running;
    return true;
}

bool SimServiceControl::stop(const QString& service) {
    std::lock_guard lock(mutex_);
    calls_ << QStringLiteral("stop:") + service;
    const auto it = services_.find(service.toLower());
    if (!available_ || it == services_.end() || it.value() != ServiceState::Running)
        return false;
    it.value() = ServiceState::Stopped;
    return true;
}

} // namespace vc
