#include "client/platform/linux/linuxshell.h"

#include "client/platform/shelltarget.h"

#include <QFileInfo>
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
    // Opening a program runs it, as the shell's "open" does for the updater.
    const QFileInfo local(*argument);
    if (local.isAbsolute() && local.isFile() && local.isExecutable())
        return launcher_(*argument, {});
    // The argument is an absolute path or a scheme address, so it never reads as an option.
    return launcher_(QStringLiteral("xdg-open"), {*argument});
}

} // namespace vc
