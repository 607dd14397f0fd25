#pragma once

#include "client/platform/servicecontrol.h"

namespace vc {

// There is no shared service host to find here, so the list stays empty and no
// process of the machine can be terminated through it.
class LinuxProcessList : public ProcessList {
public:
    std::vector<ProcessEntry> snapshot() const override { return {}; }
    QString commandLine(std::uint32_t) const override { return QString(); }
    bool terminate(std::uint32_t) override { return false; }
};

} // namespace vc
