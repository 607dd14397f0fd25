#pragma once

#include "client/platform/shell.h"

#include <QStringList>
#include <functional>

namespace vc {

// Opens http/https addresses and existing local files through xdg-open, and runs
// local programs, each started directly with an argument list (never through a
// shell). Everything else is refused.
class LinuxShell : public Shell {
public:
    // Starts a detached program; true when it started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    LinuxShell();
    explicit LinuxShell(Launcher launcher);

    bool openAddress(const QString& address) override;
    bool openLocal(const QString& path) override;

private:
    Launcher launcher_;
};

} // namespace vc
