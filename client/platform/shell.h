#pragma once

#include <QString>

namespace vc {

// Two doors that never mix: addresses anyone (the service too) may hand us, and
// local programs or files that only the user or the client itself picked.
class Shell {
public:
    virtual ~Shell() = default;
    // Opens an http or https address in the default browser; anything else is refused.
    virtual bool openAddress(const QString& address) = 0;
    // Runs a local program, or opens a local file with its program. Only for a path
    // the user chose or the client's own updater; never for text from the service.
    virtual bool openLocal(const QString& path) = 0;
};

} // namespace vc
