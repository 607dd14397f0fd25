#pragma once

#include "client/platform/servicecontrol.h"

namespace vc {

// This machine has no Windows service manager: nothing is found, nothing starts.
class LinuxServiceControl : public ServiceControl {
public:
    bool managerAvailable() const override { return false; }
    ServiceState state(const QString&) const override { return ServiceState::Missing; }
    bool start(const QString&) override { return false; }
    bool stop(const QString&) override { return false; }
};

} // namespace vc
