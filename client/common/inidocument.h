#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vc {

// An INI text held in memory, read-only once parsed.
//
// Lines are trimmed; empty lines, lines starting with ";" and lines before the
// first section head are ignored. "[name]" opens a section; any other line is
// an entry split at its first "=" (name and value trimmed), and a line without
// "=" is an entry with an empty name and value. Lookups ignore case.
//
// A repeated section head continues the section of its first occurrence. A
// repeated key stays in keys() each time it appears; value() returns the value
// of its first occurrence.
class IniDocument {
public:
    static IniDocument parse(const QString& text);

    QStringList sections() const;
    bool hasSection(const QString& section) const;
    QStringList keys(const QString& section) const;
    QString value(const QString& section, const QString& key) const;
    // value() of each of keys(), in the same order, without a lookup per key.
    QStringList firstValues(const QString& section) const;
    // The same for every copy of one parsed text, different for each parse (0
    // for a document never parsed): what is derived from a document can be kept
    // until this changes.
    quint64 serial() const { return m_serial; }

private:
    struct Section {
        QString name;
        QStringList keys;
        QStringList values;
        QList<qsizetype> firstOf;             // entry -> index of its key's first entry
        QHash<QString, qsizetype> firstByKey; // case-folded key -> index
    };
    const Section* find(const QString& section) const;

    QList<Section> m_sections;
    QHash<QString, qsizetype> m_byName; // case-folded section name -> index
    quint64 m_serial = 0;
};

} // namespace vc
