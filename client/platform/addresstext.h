#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>

namespace vc {

// "a.b.c.d" of an IPv4 address in network byte order.
inline QString dottedText(std::uint32_t networkOrder) {
    const std::uint32_t v = qFromBigEndian(networkOrder);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v >> 24)
        .arg((v >> 16) & 0xFF)
        .arg((v >> 8) & 0xFF)
        .arg(v & 0xFF);
}

// Six bytes as "00-1A-2B-3C-4D-5E"; missing bytes read as 00.
inline QString macText(const QByteArray& mac) {
    QString out;
    for (int i = 0; i < 6; ++i) {
        const unsigned b = i < mac.size() ? static_cast<unsigned char>(mac.at(i)) : 0;
        if (i > 0)
            out += QLatin1Char('-');
        out += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

} // namespace vc
