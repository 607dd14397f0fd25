#pragma once

#include "client/platform/servicecontrol.h"

#include <QString>
#include <mutex>
#include <vector>

namespace vc {

// A scriptable process list that records terminations.
class SimProcessList : public ProcessList {
public:
    // An empty command line stands for one that cannot be read.
    void addProcess(std::uint32_t pid, const QString& exeName, const QString& commandLine);
    std::vector<std::uint32_t> terminated() const;

    std::vector<ProcessEntry> snapshot() const override;
    QString commandLine(std::uint32_t pid) const override;
    bool terminate(std::uint32_t pid) override;

private:
    struct Process {
        ProcessEntry entry;
        QString commandLine;
    };
    mutable std::mutex mutex_;
    std::vector<Process> processes_;
    std::vector<std::uint32_t> terminated_;
};

} // namespace vc
