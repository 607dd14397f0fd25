#pragma once

#include "client/platform/servicecontrol.h"

#include <QHash>
#include <QStringList>
#include <mutex>

namespace vc {

// A scriptable service manager that records every request as "start:Name" or
// "stop:Name". Starting a running service fails, as it does on Windows.
class SimServiceControl : public ServiceControl {
public:
    void setManagerAvailable(bool available);
    void setService(const QString& service, ServiceState state);
    QStringList calls() const;

    bool managerAvailable() const override;
    ServiceState state(const QString& service) const override;
    bool start(const QString& service) override;
    bool stop(const QString& service) override;

private:
    mutable std::mutex mutex_;
    bool available_ = true;
    QHash<QString, ServiceState> services_; // by lower-case name
    QStringList calls_;
};

} // namespace vc
