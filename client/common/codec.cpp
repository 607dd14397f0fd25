/*
 * Decodes base64 text in which each UTF-16 unit is one character, giving a QString whose units
 * each hold one byte value (0-255). It also undoes the service's layered forms by alternating
 * segment swaps and base64 rounds. Peeler runs a whole chain of swaps, decodes and front drops in
 * one buffer: each step shrinks a separate length, and only take() cuts the QString down to it.
 */
#include "client/common/codec.h"

#include <algorithm>
#include <array>

namespace vc {

namespace {

// Maps the 7-bit codes of the standard base64 alphabet to 0-63; every other entry stays 0, which
// gives sextet its rule for foreign characters.
constexpr auto kSextets = [] {
    std::array<unsigned char, 128> t{};
    for (int c = 0; c < 26; ++c) {
        t[std::size_t('A' + c)] = static_cast<unsigned char>(c);
        t[std::size_t('a' + c)] = static_cast<unsigned char>(c + 26);
    }
    for (int c = 0; c < 10; ++c)
        t[std::size_t('0' + c)] = static_cast<unsigned char>(c + 52);
    t['+'] = 62;
    t['/'] = 63;
    return t;
}();

// Characters outside the alphabet count as 0.
unsigned sextet(char16_t u) {
    return u < kSextets.size() ? kSextets[u] : 0;
}

// Decodes `len` characters at `in` into `out`, which may be `in` itself: each
// group of four is read before its three are written, never past it. Returns
// the decoded length.
qsizetype decodeInto(const char16_t* in, qsizetype len, char16_t* out) {
    // At most two trailing '=' are dropped; any further '=' decodes as a zero sextet.
    for (int i = 0; i < 2 && len > 0 && in[len - 1] == u'='; ++i)
        --len;
    qsizetype o = 0;
    qsizetype i = 0;
    for (; i + 4 <= len; i += 4) {
        const unsigned v = sextet(in[i]) << 18 | sextet(in[i + 1]) << 12 | sextet(in[i + 2]) << 6 |
                           sextet(in[i + 3]);
        out[o++] = char16_t((v >> 16) & 0xFF);
        out[o++] = char16_t((v >> 8) & 0xFF);
        out[o++] = char16_t(v & 0xFF);
    }
    // A tail of two characters gives one byte and a tail of three gives two, e.g. "QUI" gives
    // 'A','B'; a single leftover character carries too few bits and is ignored.
    const qsizetype rest = len - i;
    if (rest >= 2) {
        const unsigned v = sextet(in[i]) << 18 | sextet(in[i + 1]) << 12 |
                           (rest == 3 ? sextet(in[i + 2]) << 6 : 0);
        out[o++] = char16_t((v >> 16) & 0xFF);
        if (rest == 3)
            out[o++] = char16_t((v >> 8) & 0xFF);
    }
    return o;
}

// The scrambled forms are peeled in one buffer: the service sends thousands
// of them in one catalogue.
class Peeler {
public:
    explicit Peeler(const QString& text) : m_text(text), m_len(text.size()) {}
    void swap(int width) {
        if (width <= 0 || m_len == 0)
            return;
        char16_t* p = data();
        // Rotating [0, 2w) puts the second w units before the first; the bounds clamp on short
        // text, so for length 7 and width 5, units 5..6 move to the front and 0..4 follow.
        std::rotate(p, p + std::min<qsizetype>(width, m_len),
                    p + std::min<qsizetype>(qsizetype(width) * 2, m_len));
    }
    void decode() {
        if (m_len == 0)
            return;
        char16_t* p = data();
        m_len = decodeInto(p, m_len, p);
    }
    void dropFront(qsizetype n) {
        n = std::min(n, m_len);
        char16_t* p = data();
        std::copy(p + n, p + m_len, p);
        m_len -= n;
    }
    QString take() {
        if (m_len == 0)
            return {};
        m_text.truncate(m_len);
        return std::move(m_text);
    }

private:
    char16_t* data() { return reinterpret_cast<char16_t*>(m_text.data()); }
    QString m_text;
    qsizetype m_len;
};

} // namespace

QString decode64(const QString& text) {
    // Four input characters give at most three bytes and the tail at most two more, so this size
    // is an upper bound; it is cut to the real length below.
    QString out(text.size() / 4 * 3 + 2, Qt::Uninitialized);
    const qsizetype n = decodeInto(reinterpret_cast<const char16_t*>(text.constData()), text.size(),
                                   reinterpret_cast<char16_t*>(out.data()));
    if (n == 0)
        return {};
    out.truncate(n);
    return out;
}

QString segmentSwap(const QString& text, int width) {
    Peeler p(text);
    p.swap(width);
    return p.take();
}

QString decodeScrambledA(const QString& text) {
    Peeler p(text);
    p.swap(5);
    p.decode();
    p.swap(7);
    p.decode();
    p.swap(4);
    p.decode();
    return p.take();
}

QString decodeScrambledB(const QString& text) {
    Peeler p(text);
    for (int i = 0; i < 4; ++i)
        p.decode();
    p.swap(6);
    p.decode();
    p.swap(5);
    p.decode();
    p.dropFront(8);
    p.swap(6);
    p.decode();
    p.swap(3);
    p.decode();
    return p.take();
}

} // namespace vc
