#include "client/platform/linux/linuxshell.h"

#include "client/platform/shelltarget.h"

#include <QProcess>

namespace vc {

LinuxShell::LinuxShell()
    : launcher_([](const QString& program, const QStringList& arguments) {
          return QProcess::startDetached(program, arguments);
      }) {}

LinuxShell::LinuxShell(Launcher launcher) : launcher_(std::move(launcher)) {}

bool LinuxShell::open(const QString& target) {
    const auto argument = shellOpenArgument(target);
    if (!argument || !launcher_)
        return false;
    // The argument is an absolute path or a scheme address, so it never reads as an option.
    return launcher_(QStringLiteral("xdg-open"), {*argument});
}

} // namespace vc
