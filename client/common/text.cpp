#include "client/common/text.h"

#include "client/common/dottedquad.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <memory>
#include <opencc/Exception.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/MarisaDict.hpp>

namespace vc {

namespace {

constexpr const char* kCharacterTable = "/usr/share/opencc/STCharacters.ocd2";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Code point -> code point. Only entries that keep the UTF-16 length are kept,
// so a conversion never shifts positions in the text.
using CharMap = QHash<char32_t, char32_t>;

// The single code point of a UTF-8 text, or 0 when it holds anything else.
char32_t singleCodePoint(const std::string& utf8) {
    const QList<uint> ucs4 = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4();
    return ucs4.size() == 1 ? char32_t(ucs4.front()) : 0;
}

bool sameUtf16Length(char32_t a, char32_t b) {
    return QChar::requiresSurrogates(a) == QChar::requiresSurrogates(b);
}

CharMap loadCharacterTable() {
    CharMap map;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(kCharacterTable, "rb"));
    if (!file)
        return map;
    try {
        const opencc::MarisaDictPtr dict = opencc::MarisaDict::NewFromFile(file.get());
        const opencc::LexiconPtr lexicon = dict->GetLexicon();
        map.reserve(qsizetype(lexicon->Length()));
        for (const auto& entry : *lexicon) {
            if (entry->NumValues() == 0)
                continue;
            const char32_t from = singleCodePoint(entry->Key());
            const char32_t to = singleCodePoint(entry->Values().front());
            if (from != 0 && to != 0 && sameUtf16Length(from, to))
                map.insert(from, to);
        }
    } catch (const opencc::Exception&) {
        map.clear();
    } catch (const std::exception&) {
        map.clear();
    }
    return map;
}

const CharMap& characterTable() {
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
        const bool pair = d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate();
        if (pair)
            cp = QChar::surrogateToUcs4(d[i], d[i + 1]);
        const auto it = table.constFind(cp);
        if (it != table.cend()) {
            if (pair) {
                d[i] = QChar(QChar::highSurrogate(*it));
                d[i + 1] = QChar(QChar::lowSurrogate(*it));
            } else {
                d[i] = QChar(char16_t(*it));
            }
        }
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
