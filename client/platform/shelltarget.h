#pragma once

#include <QString>
#include <optional>

namespace vc {

// What the shell may open: an http or https address with a host, or an existing
// local file (a path or a file: address). Returns the argument to hand to the
// opener (the address, or the file's absolute path), nullopt for anything else.
std::optional<QString> shellOpenArgument(const QString& target);

} // namespace vc
