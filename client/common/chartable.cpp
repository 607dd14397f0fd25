#include "client/common/chartable.h"

#include <QFile>
#include <QList>
#include <QString>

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

// opencc's simplified-to-traditional characters, turned into text at build
// time ("simplified<TAB>traditional [alternatives]" per line) and built in.
CharMap loadCharacterTable() {
    CharMap map;
    QFile file(QStringLiteral(":/opencc/STCharacters.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return map;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            continue;
        const QStringView values = line.sliced(tab + 1).trimmed();
        const qsizetype space = values.indexOf(u' ');
        addCharacterPair(map, line.first(tab), space < 0 ? values : values.first(space));
    }
    return map;
}

} // namespace vc
