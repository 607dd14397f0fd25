#pragma once

#include <QString>
#include <optional>

namespace vc {

// An http or https address with a host, fully encoded; nullopt for anything else.
std::optional<QString> shellAddressArgument(const QString& address);
// The absolute path of an existing local file (a path or a file: address);
// nullopt for anything else.
std::optional<QString> shellLocalArgument(const QString& path);

} // namespace vc
