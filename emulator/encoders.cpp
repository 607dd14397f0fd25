#include "emulator/encoders.h"

#include <algorithm>

namespace vcemu {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Filler for the eight characters that the second decoder drops.
const QString kFillerB = QStringLiteral("vcemu-B8");

// Undoes vc::segmentSwap. The swap is its own inverse only when the text holds
// both full segments; a shorter second segment changes where the cut lies.
QString unswap(const QString& swapped, int width) {
    const qsizetype n = swapped.size();
    const qsizetype first = std::min<qsizetype>(width, n);
    const qsizetype second = std::min<qsizetype>(width, std::max<qsizetype>(0, n - width));
    return swapped.mid(second, first) + swapped.left(second) + swapped.mid(second + first);
}

QChar sextetChar(unsigned v) {
    return QLatin1Char(kAlphabet[v & 0x3F]);
}

} // namespace

QString encode64(const QString& bytes) {
    QString out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; i += 3) {
        const qsizetype left = n - i;
        unsigned v = (bytes.at(i).unicode() & 0xFFu) << 16;
        if (left > 1)
            v |= (bytes.at(i + 1).unicode() & 0xFFu) << 8;
        if (left > 2)
            v |= bytes.at(i + 2).unicode() & 0xFFu;
        out.append(sextetChar(v >> 18));
        out.append(sextetChar(v >> 12));
        out.append(left > 1 ? sextetChar(v >> 6) : QLatin1Char('='));
        out.append(left > 2 ? sextetChar(v) : QLatin1Char('='));
    }
    return out;
}

QString encodeScrambledA(const QString& plain) {
    QString s = unswap(encode64(plain), 4);
    s = unswap(encode64(s), 7);
    return unswap(encode64(s), 5);
}

QString encodeScrambledB(const QString& plain) {
    QString s = unswap(encode64(plain), 3);
    s = unswap(encode64(s), 6);
    s = kFillerB + s;
    s = unswap(encode64(s), 5);
    s = unswap(encode64(s), 6);
    for (int i = 0; i < 4; ++i)
        s = encode64(s);
    return s;
}

} // namespace vcemu
