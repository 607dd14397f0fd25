#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace vc {

enum class ServiceState { Missing, Stopped, StartPending, Running, StopPending };

class ServiceControl {
public:
    virtual ~ServiceControl() = default;
    virtual bool managerAvailable() const = 0;
    virtual ServiceState state(const QString& service) const = 0;
    virtual bool start(const QString& service) = 0;
    virtual bool stop(const QString& service) = 0;
};

struct ProcessEntry {
    std::uint32_t pid = 0;
    QString exeName; // file name without folder
};

class ProcessList {
public:
    virtual ~ProcessList() = default;
    virtual std::vector<ProcessEntry> snapshot() const = 0;
    // Empty when the process is gone or cannot be read.
    virtual QString commandLine(std::uint32_t pid) const = 0;
    virtual bool terminate(std::uint32_t pid) = 0;
};

} // namespace vc
