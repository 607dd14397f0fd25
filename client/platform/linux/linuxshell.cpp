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

bool LinuxShell::openAddress(const QString& address) {
    const auto argument = shellAddressArgument(address);
    if (!argument || !launcher_)
        return false;
    // A scheme address never reads as an option.
    return launcher_(QStringLiteral("xdg-open"), {*argument});
}

bool LinuxShell::openLocal(const QString& path) {
    const auto argument = shellLocalArgument(path);
    if (!argument || !launcher_)
        return false;
    // Opening a program runs it, as the shell's "open" does for the updater.
    const QFileInfo local(*argument);
    if (local.isExecutable())
        return launcher_(*argument, {});
    // A desktop launcher starts its program; xdg-open would show it in an editor.
    if (local.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return launcher_(QStringLiteral("gio"), {QStringLiteral("launch"), *argument});
    // An absolute path never reads as an option.
    return launcher_(QStringLiteral("xdg-open"), {*argument});
}

} // namespace vc
