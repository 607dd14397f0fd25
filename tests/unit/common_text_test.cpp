/*
 * Tests the text helpers: md5hex gives the lowercase hex MD5 of a string's UTF-8 bytes,
 * removeSpaces drops only the plain space U+0020, and toTraditional maps simplified characters to
 * traditional ones, one character for one.
 */
#include "client/common/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Md5hex, DigestsOfUtf8) {
    // The first two are the standard MD5 digests of the empty string and of "abc".
    EXPECT_EQ(vc::md5hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(vc::md5hex(QStringLiteral("abc")),
              QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(vc::md5hex(QStringLiteral("中文")),
              QStringLiteral("a7bac2239fcdcb3a067903d8077c4a07"));
}

TEST(RemoveSpaces, OnlyPlainSpaces) {
    EXPECT_EQ(vc::removeSpaces(QStringLiteral(" 10.  0.  0.  1")), QStringLiteral("10.0.0.1"));
    // Tabs, no-break spaces and ideographic spaces are kept, and only plain spaces are removed.
    EXPECT_EQ(vc::removeSpaces(QStringLiteral("a\tb\u00A0c \u3000d ")),
              QStringLiteral("a\tb\u00A0c\u3000d"));
    EXPECT_EQ(vc::removeSpaces(QStringLiteral("   ")), QString());
}

TEST(ToTraditional, CharacterByCharacterKeepingLength) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("简体中文"), QStringLiteral("簡體中文")},
        {QStringLiteral("选择节点"), QStringLiteral("選擇節點")},
        {QStringLiteral("刷新线路 Line: 127.0.0.1"), QStringLiteral("刷新線路 Line: 127.0.0.1")},
        {QStringLiteral("繁體"), QStringLiteral("繁體")},
        {QString(), QString()},
        // Outside the basic plane and lone surrogates pass through.
        {QStringLiteral("\U00020000国"), QStringLiteral("\U00020000國")},
        {QString(QChar(0xD800)) + QStringLiteral("国"),
         QString(QChar(0xD800)) + QStringLiteral("國")},
    };
    // Each UTF-16 unit maps to exactly one unit, so the length never changes, and surrogate units
    // pass through untouched.
    for (const auto& c : cases) {
        const QString out = vc::toTraditional(c.in);
        EXPECT_EQ(out, c.out) << qPrintable(c.in);
        EXPECT_EQ(out.size(), c.in.size());
    }
}

} // namespace
