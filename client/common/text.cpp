/*
 * Text helpers: Simplified-to-Traditional mapping through a character table loaded on first use,
 * MD5 hex of the UTF-8 bytes, removal of plain spaces, and a dotted-quad check that delegates to
 * dottedQuad().
 */
#include "client/common/text.h"

#include "client/common/chartable.h"
#include "client/common/dottedquad.h"

#include <QCryptographicHash>

namespace vc {

namespace {

const CharMap& characterTable() {
    // A function-local static, so the table is loaded once on first use, and the language makes
    // that first initialisation thread-safe.
    static const CharMap table = loadCharacterTable();
    return table;
}

} // namespace

QString toTraditional(const QString& text) {
    const CharMap& table = characterTable();
    if (table.isEmpty() || text.isEmpty())
        return text;
    QString out = text;
    QChar* d = out.data();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = d[i].unicode();
        // A surrogate pair is looked up as one code point, so characters outside the BMP map
        // whole; a lone surrogate is looked up as its own unit.
        const bool pair = d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate();
        if (pair)
            cp = QChar::surrogateToUcs4(d[i], d[i + 1]);
        const auto it = table.constFind(cp);
        // Replacements are written over the same code units in place, so the string's length never
        // changes.
        if (it != table.cend()) {
            if (pair) {
                d[i] = QChar(QChar::highSurrogate(*it));
                d[i + 1] = QChar(QChar::lowSurrogate(*it));
            } else {
                d[i] = QChar(char16_t(*it));
            }
        }
        // Skips the low half already handled with its high half.
        if (pair)
            ++i;
    }
    return out;
}

QString md5hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString removeSpaces(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

bool isDottedQuad(const QString& text) {
    return dottedQuad(text).has_value();
}

} // namespace vc
