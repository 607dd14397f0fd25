/*
 * Parses INI text in one pass into sections, each holding parallel lists of key names and values
 * plus hashes from case-folded names to positions, and then answers queries from those hashes.
 * parse() is the only producer. Every const query goes through find(), which folds the requested
 * name the way section heads were folded. Each parse takes a new serial from a process-wide atomic
 * counter, so copies of one result share a serial while separate parses differ.
 */
#include "client/common/inidocument.h"

#include <QStringView>
#include <atomic>

namespace vc {

namespace {

// Trims spaces and control characters at both ends.
QStringView trimControls(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    // Everything at or below U+0020 counts, so tabs, CR and other controls are trimmed along with
    // spaces.
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.sliced(begin, end - begin);
}

QString folded(QStringView s) {
    return s.toString().toCaseFolded();
}

} // namespace

IniDocument IniDocument::parse(const QString& text) {
    static std::atomic<quint64> parses{0};
    IniDocument doc;
    // Atomic, so parses on different threads still get distinct serials; pre-increment makes the
    // first serial 1, leaving 0 for a document never parsed.
    doc.m_serial = ++parses;
    QStringView all(text);
    // A leading byte-order mark is dropped so it does not become part of the first line.
    if (all.startsWith(QChar(0xFEFF)))
        all = all.sliced(1);
    Section* current = nullptr;
    qsizetype pos = 0;
    // "<=" lets the last line be read even when no break follows it; text ending in a break yields
    // one extra empty line, which is skipped.
    while (pos <= all.size()) {
        qsizetype eol = pos;
        while (eol < all.size() && all.at(eol) != QLatin1Char('\n') &&
               all.at(eol) != QLatin1Char('\r'))
            ++eol;
        const QStringView line = trimControls(all.sliced(pos, eol - pos));
        pos = eol + 1;
        // CRLF is consumed as one break, and a lone CR or LF also ends a line; for "a\r\nb" eol is
        // 1, pos becomes 3, and "b" is read next.
        if (eol + 1 < all.size() && all.at(eol) == QLatin1Char('\r') &&
            all.at(eol + 1) == QLatin1Char('\n'))
            ++pos;

        if (line.isEmpty() || line.front() == QLatin1Char(';'))
            continue;
        // A head needs both brackets after trimming, so "[x" is read as an entry.
        if (line.size() >= 2 && line.front() == QLatin1Char('[') &&
            line.back() == QLatin1Char(']')) {
            // The inner name is trimmed too, so "[ Net ]" and "[net]" reach the same section.
            const QStringView name = trimControls(line.sliced(1, line.size() - 2));
            const QString key = folded(name);
            auto it = doc.m_byName.constFind(key);
            if (it == doc.m_byName.cend()) {
                // The index is taken before the append, so it points at the new section; the first
                // spelling is the one sections() reports.
                it = doc.m_byName.insert(key, doc.m_sections.size());
                doc.m_sections.append(Section{name.toString(), {}, {}, {}, {}});
            }
            // Taken after any append, since appending may move the list's storage.
            current = &doc.m_sections[*it];
            continue;
        }
        // Entries before the first head are dropped.
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QStringView name = eq < 0 ? QStringView() : trimControls(line.first(eq));
        const QStringView value = eq < 0 ? QStringView() : trimControls(line.sliced(eq + 1));
        const QString key = folded(name);
        auto first = current->firstByKey.constFind(key);
        // firstOf points each entry at its key's first occurrence; keys a, b, A give 0, 1, 0, so
        // firstValues() repeats the first a's value for A.
        if (first == current->firstByKey.cend())
            first = current->firstByKey.insert(key, current->keys.size());
        current->firstOf.append(*first);
        current->keys.append(name.toString());
        current->values.append(value.toString());
    }
    return doc;
}

const IniDocument::Section* IniDocument::find(const QString& section) const {
    const auto it = m_byName.constFind(section.toCaseFolded());
    // The pointer refers into this document's own list and lives as long as the document.
    return it == m_byName.cend() ? nullptr : &m_sections.at(*it);
}

QStringList IniDocument::sections() const {
    QStringList names;
    names.reserve(m_sections.size());
    for (const Section& s : m_sections)
        names.append(s.name);
    return names;
}

bool IniDocument::hasSection(const QString& section) const {
    return find(section) != nullptr;
}

QStringList IniDocument::keys(const QString& section) const {
    const Section* s = find(section);
    return s ? s->keys : QStringList();
}

QString IniDocument::value(const QString& section, const QString& key) const {
    const Section* s = find(section);
    if (!s)
        return {};
    const auto it = s->firstByKey.constFind(key.toCaseFolded());
    return it == s->firstByKey.cend() ? QString() : s->values.at(*it);
}

QStringList IniDocument::firstValues(const QString& section) const {
    const Section* s = find(section);
    if (!s)
        return {};
    QStringList out;
    out.reserve(s->firstOf.size());
    for (const qsizetype first : s->firstOf)
        out.append(s->values.at(first));
    return out;
}

} // namespace vc
