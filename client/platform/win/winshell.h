#pragma once

#include "client/platform/shell.h"

#include <functional>

namespace vc {

// The shell's "open" action (ShellExecuteW, normal window) for http/https
// addresses and for existing local files or programs; everything else is
// refused before it reaches the shell.
class WinShell : public Shell {
public:
    // Carries out "open" on a checked target; true when the shell accepted it.
    using Opener = std::function<bool(const QString& target)>;

    WinShell();
    explicit WinShell(Opener opener);

    bool openAddress(const QString& address) override;
    bool openLocal(const QString& path) override;

private:
    Opener opener_;
};

} // namespace vc
