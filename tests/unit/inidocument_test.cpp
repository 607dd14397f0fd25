/*
 * Tests IniDocument::parse and its lookups. Sections are listed in first-seen order, with names
 * matched in any case and trimmed. keys() keeps every entry in order, repeats and lines without
 * "=" included, while value() returns the first matching key. Missing sections or keys give empty
 * results rather than errors.
 */
#include "client/common/inidocument.h"

#include <gtest/gtest.h>

namespace {

// The BOM is stripped and the entry before any section is dropped. CR, LF and CRLF all end lines,
// and ";" after leading blanks marks a comment. Section names, keys and values are trimmed. A
// value is split at the first "=", so "k=a=b" gives "a=b", and a line without "=" becomes an entry
// with an empty key. "[]" opens a section with an empty name.
TEST(IniDocument, CatalogueRules) {
    const auto doc =
        vc::IniDocument::parse(QStringLiteral("\uFEFForphan=before any section\r\n"
                                              "; comment\r\n"
                                              "[ 华东 ]\r\n"
                                              "  电信1 = abc,12%,x,3,华东,zone1  \r\n"
                                              "\r\n"
                                              "no equals here\n"
                                              "k=a=b\n"
                                              "  ;indented comment\n"
                                              "[Other]\r"
                                              "Empty=\r"
                                              "=nameless\r"
                                              "[broken\n" // an entry without "=", not a head
                                              "[]\n"
                                              "x=1"));
    EXPECT_EQ(doc.sections(),
              (QStringList{QStringLiteral("华东"), QStringLiteral("Other"), QString()}));
    EXPECT_EQ(doc.keys(QStringLiteral("华东")),
              (QStringList{QStringLiteral("电信1"), QString(), QStringLiteral("k")}));
    EXPECT_EQ(doc.value(QStringLiteral("华东"), QStringLiteral("电信1")),
              QStringLiteral("abc,12%,x,3,华东,zone1"));
    EXPECT_EQ(doc.value(QStringLiteral("华东"), QStringLiteral("k")), QStringLiteral("a=b"));
    // The empty key is the "no equals here" entry, whose value is empty.
    EXPECT_EQ(doc.value(QStringLiteral("华东"), QString()), QString());
    EXPECT_EQ(doc.keys(QStringLiteral("other")),
              (QStringList{QStringLiteral("Empty"), QString(), QString()}));
    // Keys also match in any case: "empty" finds "Empty", whose value is empty.
    EXPECT_EQ(doc.value(QStringLiteral("OTHER"), QStringLiteral("empty")), QString());
    // Both "=nameless" and "[broken" have an empty key, and the earlier one wins.
    EXPECT_EQ(doc.value(QStringLiteral("Other"), QString()), QStringLiteral("nameless"));
    // The unnamed "[]" section is found by an empty name, and "X" finds "x".
    EXPECT_EQ(doc.value(QString(), QStringLiteral("X")), QStringLiteral("1"));
    EXPECT_FALSE(doc.hasSection(QStringLiteral("orphan")));
    EXPECT_TRUE(doc.hasSection(QStringLiteral("oTHER")));
}

TEST(IniDocument, MissingLookupsAreEmpty) {
    const auto doc = vc::IniDocument::parse(QStringLiteral("[a]\nk=v\n"));
    EXPECT_EQ(doc.value(QStringLiteral("a"), QStringLiteral("nope")), QString());
    EXPECT_EQ(doc.value(QStringLiteral("b"), QStringLiteral("k")), QString());
    EXPECT_TRUE(doc.keys(QStringLiteral("b")).isEmpty());
    EXPECT_FALSE(doc.hasSection(QStringLiteral("b")));
    // Empty text, comments alone, and an entry with no section all produce no sections.
    for (const QString& text : {QString(), QStringLiteral("\n\n; only comments\n"),
                                QStringLiteral("k=v without a section")})
        EXPECT_TRUE(vc::IniDocument::parse(text).sections().isEmpty()) << qPrintable(text);
}

// "[a]" merges into the earlier "A" section, which keeps its first spelling. "K=2" is listed but
// loses to "k=1" because keys match in any case, and each "no-equals" line adds a keyless entry.
TEST(IniDocument, RepeatedSectionsMergeAndFirstKeyWins) {
    const auto doc = vc::IniDocument::parse(
        QStringLiteral("[A]\nk=1\n\n[b]\nz=0\n[a]\nK=2\nj=3\nno-equals\nno-equals-2\n"));
    EXPECT_EQ(doc.sections(), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
    EXPECT_EQ(doc.keys(QStringLiteral("a")),
              (QStringList{QStringLiteral("k"), QStringLiteral("K"), QStringLiteral("j"), QString(),
                           QString()}));
    EXPECT_EQ(doc.value(QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("1"));
    EXPECT_EQ(doc.value(QStringLiteral("a"), QStringLiteral("j")), QStringLiteral("3"));
    // The bulk form answers what value() answers for each key, repeats included.
    QStringList oneByOne;
    for (const QString& key : doc.keys(QStringLiteral("a")))
        oneByOne.append(doc.value(QStringLiteral("a"), key));
    // firstValues returns one value per entry of keys(), in the same order.
    EXPECT_EQ(doc.firstValues(QStringLiteral("a")), oneByOne);
    EXPECT_EQ(oneByOne, (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("3"),
                                     QString(), QString()}));
    EXPECT_TRUE(doc.firstValues(QStringLiteral("none")).isEmpty());
}

} // namespace
