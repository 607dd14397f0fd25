/*
 * Parses a strict dotted quad by folding each checked field into a 32-bit value, first field most
 * significant, then converts the result to network byte order.
 */
#include "client/common/dottedquad.h"

#include <QStringList>
#include <QtEndian>

namespace vc {

std::optional<std::uint32_t> dottedQuad(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const QString& p : parts) {
        // Digit-only fields stop toUInt from accepting signs or spaces; leading zeros pass, so
        // "010" reads as 10.
        if (p.isEmpty() || p.size() > 3)
            return std::nullopt;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        const uint octet = p.toUInt();
        if (octet > 255)
            return std::nullopt;
        value = (value << 8) | octet;
    }
    return qToBigEndian(value);
}

} // namespace vc
