#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace vc {

// A plain dotted quad ("192.168.1.1": four decimal fields of at most three digits,
// each up to 255, nothing else) as an address in network byte order; nullopt for
// any other text.
std::optional<std::uint32_t> dottedQuad(const QString& text);

} // namespace vc
