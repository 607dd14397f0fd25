#include "client/common/codec.h"

namespace vc {

namespace {

unsigned sextet(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '+')
        return 62;
    if (u == '/')
        return 63;
    return 0;
}

QChar byteChar(unsigned v) {
    return QChar(char16_t(v & 0xFF));
}

} // namespace

QString decode64(const QString& text) {
    qsizetype len = text.size();
    for (int i = 0; i < 2 && len > 0 && text.at(len - 1) == QLatin1Char('='); ++i)
        --len;
    QString out;
    out.reserve(len / 4 * 3 + 2);
    const QChar* s = text.constData();
    qsizetype i = 0;
    for (; i + 4 <= len; i += 4) {
        const unsigned v =
            sextet(s[i]) << 18 | sextet(s[i + 1]) << 12 | sextet(s[i + 2]) << 6 | sextet(s[i + 3]);
        out.append(byteChar(v >> 16));
        out.append(byteChar(v >> 8));
        out.append(byteChar(v));
    }
    const qsizetype rest = len - i;
    if (rest >= 2) {
        const unsigned v =
            sextet(s[i]) << 18 | sextet(s[i + 1]) << 12 | (rest == 3 ? sextet(s[i + 2]) << 6 : 0);
        out.append(byteChar(v >> 16));
        if (rest == 3)
            out.append(byteChar(v >> 8));
    }
    return out;
}

QString segmentSwap(const QString& text, int width) {
    if (width <= 0)
        return text;
    return text.mid(width, width) + text.left(width) + text.mid(qsizetype(width) * 2);
}

QString decodeScrambledA(const QString& text) {
    QString s = decode64(segmentSwap(text, 5));
    s = decode64(segmentSwap(s, 7));
    return decode64(segmentSwap(s, 4));
}

QString decodeScrambledB(const QString& text) {
    QString s = text;
    for (int i = 0; i < 4; ++i)
        s = decode64(s);
    s = decode64(segmentSwap(s, 6));
    s = decode64(segmentSwap(s, 5));
    s.remove(0, 8);
    s = decode64(segmentSwap(s, 6));
    return decode64(segmentSwap(s, 3));
}

} // namespace vc
