#include "client/common/chartable.h"

#include <QList>

namespace vc {

namespace {

// The single code point of a text, or 0 when it holds anything else.
char32_t singleCodePoint(QStringView text) {
    const QList<uint> ucs4 = text.toUcs4();
    return ucs4.size() == 1 ? char32_t(ucs4.front()) : 0;
}

} // namespace

void addCharacterPair(CharMap& map, QStringView from, QStringView to) {
    const char32_t f = singleCodePoint(from);
    const char32_t t = singleCodePoint(to);
    if (f != 0 && t != 0 && QChar::requiresSurrogates(f) == QChar::requiresSurrogates(t))
        map.insert(f, t);
}

} // namespace vc
