/*
 * Splits a string into items the way a non-strict delimited parser does. The text is first cut at
 * any NUL and leading blanks are skipped. A quoted item is read until its closing quote, with a
 * doubled quote standing for one; an unquoted item ends at a blank or at the delimiter. Blanks
 * around a delimiter are swallowed.
 */
#include "client/games/delimitedsplit.h"

namespace vc {

namespace {

bool blank(const QString& t, qsizetype i) {
    // Counts 1 to 32 only; character 0 cannot occur, since the text is cut there first.
    return i < t.size() && t[i].unicode() >= 1 && t[i].unicode() <= 32;
}

// The quoted item from `i` (at the opening quote); `i` ends after the closing quote.
QString quoted(const QString& t, qsizetype& i) {
    QString item;
    ++i;
    while (i < t.size()) {
        if (t[i] == QLatin1Char('"')) {
            // A doubled quote adds one quote and reading goes on; a quote without an end runs the
            // item to the end of the text.
            if (i + 1 < t.size() && t[i + 1] == QLatin1Char('"')) {
                item += QLatin1Char('"');
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        item += t[i++];
    }
    return item;
}

} // namespace

QStringList splitDelimited(const QString& text, QChar delimiter) {
    // Everything from the first NUL on is discarded.
    const QString t = text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)));
    QStringList items;
    qsizetype i = 0;
    while (blank(t, i))
        ++i;
    while (i < t.size()) {
        if (t[i] == QLatin1Char('"')) {
            // Text right after a closing quote starts a new item, so "\"a\"b" gives a and b.
            items << quoted(t, i);
        } else {
            const qsizetype start = i;
            while (i < t.size() && t[i].unicode() > 32 && t[i] != delimiter)
                ++i;
            items << t.mid(start, i - start);
        }
        while (blank(t, i))
            ++i;
        // Consecutive delimiters make an empty item: "a,,b" gives a, "", b.
        if (i < t.size() && t[i] == delimiter) {
            // A delimiter as the very last character adds an empty item, so "a," gives a and "",
            // while "a, " gives only a.
            if (i + 1 == t.size())
                items << QString();
            do
                ++i;
            while (blank(t, i));
        }
    }
    return items;
}

} // namespace vc
