/*
 * Checks vc::splitTen and vc::strings against tables and an in-memory registry. splitTen breaks
 * text into at most ten fields on a separator string. A strings object keeps one text for replace
 * and split. For registry access it must be given a registry, then have openKey and selectValue
 * called, in that order, before values are read or written. Every failure path covered here reads
 * as empty text, false or 0, and every write on those paths returns false.
 */
#include "client/common/stringtool.h"
#include "tests/support/memregistry.h"

#include <gtest/gtest.h>

namespace {

// Fills slots from index 0 in the order given, and the remaining slots keep their
// default-constructed QString, so fields({}) compares equal to a result with no pieces at all.
vc::TenFields fields(std::initializer_list<const char*> first) {
    vc::TenFields f;
    std::size_t i = 0;
    for (const char* s : first)
        f[i++] = QString::fromUtf8(s);
    return f;
}

TEST(SplitTen, Table) {
    // A 32-character separator, showing that a separator of any length is matched as a whole.
    const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Rules the table pins down: runs of separators yield no empty fields, and a trailing
    // separator after a piece adds one empty field ("a||b|" gives a, b, ""), but ",,," gives
    // nothing. Past ten pieces the rest are dropped, even a trailing separator. Matching runs left
    // to right without overlap ("aaa" on "aa" leaves "a") and is case-sensitive ("A|a" on "A"
    // leaves "|a"). An empty separator returns the whole text as one field.
    const struct {
        QString text;
        QString sep;
        vc::TenFields out;
    } cases[] = {
        {QStringLiteral("a||b|"), QStringLiteral("|"), fields({"a", "b", ""})},
        {QStringLiteral("a||b"), QStringLiteral("|"), fields({"a", "b"})},
        {QStringLiteral("abc"), QStringLiteral("|"), fields({"abc"})},
        {QString(), QStringLiteral(","), fields({})},
        {QStringLiteral(",,,"), QStringLiteral(","), fields({})},
        {QStringLiteral(",x,,y,"), QStringLiteral(","), fields({"x", "y", ""})},
        {QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12"), QStringLiteral(","),
         fields({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"})},
        {QStringLiteral("1,,2,3,4,5,6,7,8,9,,10,"), QStringLiteral(","),
         fields({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"})},
        {QStringLiteral("a<>b<><>c"), QStringLiteral("<>"), fields({"a", "b", "c"})},
        {QStringLiteral("aaa"), QStringLiteral("aa"), fields({"a"})},
        {QStringLiteral("user") + token + QStringLiteral("pass") + token, token,
         fields({"user", "pass", ""})},
        {QStringLiteral("a,b"), QString(), fields({"a,b"})},
        {QStringLiteral("A|a"), QStringLiteral("A"), fields({"|a"})},
    };
    // The input text is streamed on failure so the failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(vc::splitTen(c.text, c.sep), c.out) << qPrintable(c.text);
}

// replace returns the new string and writes it back to the stored text only when its third
// argument is true. An empty search string or a search that fails case-sensitively ("A" in
// "a|b|c") returns the text unchanged, and split works on the stored text.
TEST(StringTool, TextReplaceAndSplit) {
    vc::strings s;
    s.setText(QStringLiteral("a-b-c"));
    EXPECT_EQ(s.replace(QStringLiteral("-"), QStringLiteral("||")), QStringLiteral("a||b||c"));
    EXPECT_EQ(s.text(), QStringLiteral("a-b-c"));
    EXPECT_EQ(s.replace(QStringLiteral("-"), QStringLiteral("|"), true), QStringLiteral("a|b|c"));
    EXPECT_EQ(s.text(), QStringLiteral("a|b|c"));
    EXPECT_EQ(s.replace(QString(), QStringLiteral("x"), true), QStringLiteral("a|b|c"));
    EXPECT_EQ(s.replace(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("a|b|c"));
    EXPECT_EQ(s.split(QStringLiteral("|")), fields({"a", "b", "c"}));
}

// Written values must be found again by a second strings object on the same registry, with key and
// value names looked up without regard to case. The root starts as the current-user hive, and
// values are kept per hive.
TEST(StringTool, RegistryRoundTripUnderRoot) {
    vctest::MemRegistry reg;
    vc::strings s(&reg);
    EXPECT_EQ(s.root(), vc::Hive::CurrentUser);
    ASSERT_TRUE(s.openKey(QStringLiteral("\\Software\\velocorclient")));
    // A leading backslash on the key path is dropped before the key is created.
    EXPECT_EQ(reg.created, QStringList{QStringLiteral("Software\\velocorclient")});

    s.selectValue(QStringLiteral("name"));
    EXPECT_TRUE(s.writeText(QStringLiteral("文本")));
    s.selectValue(QStringLiteral("flag"));
    EXPECT_TRUE(s.writeBool(true));
    s.selectValue(QStringLiteral("count"));
    EXPECT_TRUE(s.writeInteger(-1));

    vc::strings r(&reg);
    // "software\\VELOCORCLIENT" and "NAME" reach the key and value written under other casing.
    ASSERT_TRUE(r.openKey(QStringLiteral("software\\VELOCORCLIENT")));
    r.selectValue(QStringLiteral("NAME"));
    EXPECT_EQ(r.readText(), QStringLiteral("文本"));
    r.selectValue(QStringLiteral("flag"));
    EXPECT_TRUE(r.readBool());
    r.selectValue(QStringLiteral("count"));
    EXPECT_EQ(r.readInteger(), -1);

    // Same path under the other hive is another key.
    r.setRoot(vc::Hive::LocalMachine);
    ASSERT_TRUE(r.openKey(QStringLiteral("Software\\velocorclient")));
    r.selectValue(QStringLiteral("name"));
    // Nothing was written under the local-machine hive, so the read falls back to empty text.
    EXPECT_EQ(r.readText(), QString());
}

// A text value "7" is not converted when read as an integer or boolean: the type must match.
TEST(StringTool, RegistryDefaultsWhenMissingMismatchedOrUnavailable) {
    vctest::MemRegistry reg;
    vc::strings s(&reg);
    ASSERT_TRUE(s.openKey(QStringLiteral("k")));
    s.selectValue(QStringLiteral("text"));
    ASSERT_TRUE(s.writeText(QStringLiteral("7")));

    const auto expectDefaults = [](const vc::strings& t, const char* why) {
        EXPECT_EQ(t.readText(), QString()) << why;
        EXPECT_FALSE(t.readBool()) << why;
        EXPECT_EQ(t.readInteger(), 0) << why;
    };
    // A text value read as boolean or integer, and missing values.
    EXPECT_FALSE(s.readBool());
    EXPECT_EQ(s.readInteger(), 0);
    s.selectValue(QStringLiteral("missing"));
    // The value name is switched after the key is open, so only the value lookup fails here.
    expectDefaults(s, "missing value");

    // selectValue without openKey leaves no key, so both reads and writes fail.
    vc::strings noKey(&reg);
    noKey.selectValue(QStringLiteral("text"));
    expectDefaults(noKey, "no key opened");
    EXPECT_FALSE(noKey.writeText(QStringLiteral("x")));

    // Default-constructed, with no registry, so even openKey fails.
    vc::strings noRegistry;
    EXPECT_FALSE(noRegistry.openKey(QStringLiteral("k")));
    expectDefaults(noRegistry, "no registry");
    EXPECT_FALSE(noRegistry.writeInteger(1));

    // After a refused openKey the earlier open key is no longer used: "text" was written before,
    // yet it now reads as defaults.
    reg.refuseCreate = true;
    EXPECT_FALSE(s.openKey(QStringLiteral("k")));
    s.selectValue(QStringLiteral("text"));
    expectDefaults(s, "refused key");
    EXPECT_FALSE(s.writeText(QStringLiteral("y")));
}

} // namespace
