/*
 * Keeps an in-memory process list that callers fill with addProcess and read back as copies.
 * terminate removes a process and appends its pid to the log that terminated returns. Every method
 * holds the one mutex.
 */
#include "client/platform/sim/simprocesslist.h"

#include <algorithm>

namespace vc {

void SimProcessList::addProcess(std::uint32_t pid, const QString& exeName,
                                const QString& commandLine) {
    std::lock_guard lock(mutex_);
    processes_.push_back({{pid, exeName}, commandLine});
}

std::vector<std::uint32_t> SimProcessList::terminated() const {
    std::lock_guard lock(mutex_);
    return terminated_;
}

std::vector<ProcessEntry> SimProcessList::snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<ProcessEntry> list;
    for (const Process& p : processes_)
        list.push_back(p.entry);
    return list;
}

QString SimProcessList::commandLine(std::uint32_t pid) const {
    std::lock_guard lock(mutex_);
    for (const Process& p : processes_)
        if (p.entry.pid == pid)
            return p.commandLine;
    // An unknown pid gives the same empty string as a process whose command line cannot be read.
    return QString();
}

bool SimProcessList::terminate(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    // addProcess accepts duplicate pids; only the first match is removed and logged here.
    const auto it = std::find_if(processes_.begin(), processes_.end(),
                                 [pid](const Process& p) { return p.entry.pid == pid; });
    if (it == processes_.end())
        return false;
    processes_.erase(it);
    terminated_.push_back(pid);
    return true;
}

} // namespace vc
