#include "client/common/chartable.h"

#include <QFile>
#include <QString>

namespace vc {

// The same conversion data as on Linux, turned into text at build time
// ("simplified<TAB>traditional [alternatives]" per line) and built in.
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
