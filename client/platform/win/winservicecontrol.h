#pragma once

#include "client/platform/servicecontrol.h"

namespace vc {

// The service control manager of this machine. Each call connects and opens
// the service anew, so no handle outlives it.
class WinServiceControl : public ServiceControl {
public:
    bool managerAvailable() const override;
    ServiceState state(const QString& service) const override;
    // Asks the manager to start the service, without arguments; false when it
    // refuses (a running service too).
    bool start(const QString& service) override;
    bool stop(const QString& service) override;
};

// Processes through a toolhelp snapshot; the command line is read from the
// process's own parameters block.
class WinProcessList : public ProcessList {
public:
    std::vector<ProcessEntry> snapshot() const override;
    QString commandLine(std::uint32_t pid) const override;
    bool terminate(std::uint32_t pid) override;
};

// Enables the debug privilege of this process, so system processes may be
// opened; best effort, once at start.
bool enableDebugPrivilege();

} // namespace vc
