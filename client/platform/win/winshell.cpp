#include "client/platform/win/winshell.h"

#include "client/platform/shelltarget.h"
#include "client/platform/win/winhandle.h"

#include <QDir>
#include <QFileInfo>
#include <shellapi.h>

namespace vc {

WinShell::WinShell()
    : opener_([](const QString& target) {
          // The shell reports success as a value above 32.
          const auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(
              nullptr, L"open", win::wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
          return rc > 32;
      }) {}

WinShell::WinShell(Opener opener) : opener_(std::move(opener)) {}

bool WinShell::openAddress(const QString& address) {
    const auto argument = shellAddressArgument(address);
    return argument && opener_ && opener_(*argument);
}

bool WinShell::openLocal(const QString& path) {
    const auto argument = shellLocalArgument(path);
    if (!argument || !opener_)
        return false;
    // The folder of a program is where it starts; the shell wants backslashes.
    return opener_(QDir::toNativeSeparators(QFileInfo(*argument).absoluteFilePath()));
}

} // namespace vc
