/*
 * Tests JsonReader, which accepts a text only when it is exactly one JSON object, allowing
 * surrounding whitespace and a leading BOM. Keys are then read as text or as integers.
 * readRequired fills its targets in order and stops at the first key that is missing or null,
 * leaving the rest as they were. readOptional fills every target, giving empty text or zero for
 * absent or null keys. Targets may be a QString, an int or a setter callable.
 */
#include "client/service/jsonreader.h"

#include <gtest/gtest.h>

namespace {

using vc::JsonReader;

// The rejections cover empty or blank text, arrays and scalars, truncation, trailing text or a
// second object, HTML, and 10000 nested brackets of either kind.
TEST(JsonReader, AcceptsOnlyOneObject) {
    struct Case {
        QString text;
        bool ok;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("   "), false},
        {QStringLiteral("[]"), false},
        {QStringLiteral("1"), false},
        {QStringLiteral("\"x\""), false},
        {QStringLiteral("null"), false},
        {QStringLiteral("{"), false},
        {QStringLiteral("{\"a\":1} trailing"), false},
        {QStringLiteral("{\"a\":1}{}"), false},
        {QStringLiteral("<html>error</html>"), false},
        {QString(10000, QLatin1Char('[')), false},
        {QString(10000, QLatin1Char('{')), false},
        {QStringLiteral("{}"), true},
        {QStringLiteral(" \r\n{\"a\":1}\n"), true},
        {QChar(0xFEFF) + QStringLiteral("{\"a\":1}"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonReader(c.text).ok(), c.ok) << qPrintable(c.text.left(40));
}

// Numbers are written without a trailing ".0" and without an exponent, so 1e2 reads "100".
// 9007199254740993 keeps every digit, which a double could not hold. Booleans read as words,
// arrays as compact JSON, keys are case-sensitive, and null counts as absent.
TEST(JsonReader, ReadsValuesAsText) {
    struct Case {
        const char* json;
        QString text;
        bool present;
    } cases[] = {
        {R"({"k":"1"})", QStringLiteral("1"), true},
        {R"({"k":1})", QStringLiteral("1"), true},
        {R"({"k":2.5})", QStringLiteral("2.5"), true},
        {R"({"k":-7})", QStringLiteral("-7"), true},
        {R"({"k":1e2})", QStringLiteral("100"), true},
        {R"({"k":1.0})", QStringLiteral("1"), true},
        {R"({"k":9007199254740993})", QStringLiteral("9007199254740993"), true},
        {R"({"k":""})", QString(), true},
        {R"({"k":true})", QStringLiteral("true"), true},
        {R"({"k":[1,"x"]})", QStringLiteral("[1,\"x\"]"), true},
        {R"({"k":"\u4e2d\u6587"})", QStringLiteral("中文"), true},
        {R"({"k":null})", QString(), false},
        {R"({"K":"1"})", QString(), false},
        {R"({})", QString(), false},
    };
    for (const Case& c : cases) {
        const JsonReader r(QString::fromUtf8(c.json));
        ASSERT_TRUE(r.ok()) << c.json;
        EXPECT_EQ(r.text(QLatin1StringView("k")), c.text) << c.json;
        EXPECT_EQ(r.has(QLatin1StringView("k")), c.present) << c.json;
    }
}

// The 24 digits keep their count with no exponent, but only the first 16 are checked, so later
// digits may differ.
TEST(JsonReader, HugeWholeNumberHasNoExponent) {
    const QString text = JsonReader(QStringLiteral(R"({"k":123456789012345678901234})"))
                             .text(QLatin1StringView("k"));
    EXPECT_EQ(text.size(), 24) << qPrintable(text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("1234567890123456"))) << qPrintable(text);
}

// Callers can compare ids without caring whether the service sent a number or a string.
TEST(JsonReader, NumberAndStringCompareEqual) {
    const JsonReader number(QStringLiteral(R"({"id":1})"));
    const JsonReader text(QStringLiteral(R"({"id":"1"})"));
    EXPECT_EQ(number.text(QLatin1StringView("id")), QStringLiteral("1"));
    EXPECT_EQ(number.text(QLatin1StringView("id")), text.text(QLatin1StringView("id")));
}

TEST(JsonReader, ReadsIntegers) {
    struct Case {
        const char* json;
        int value;
    } cases[] = {
        {R"({"k":12})", 12},   {R"({"k":"12"})", 12},      {R"({"k":" 7 "})", 7},
        {R"({"k":-4})", -4},   {R"({"k":3.0})", 3},        {R"({"k":2.5})", 0},
        {R"({"k":"2.5"})", 0}, {R"({"k":"x"})", 0},        {R"({"k":""})", 0},
        {R"({"k":true})", 0},  {R"({"k":3000000000})", 0}, {R"({"k":"3000000000"})", 0},
        {R"({"k":1e300})", 0}, {R"({"k":null})", 0},       {R"({})", 0},
        {R"({"k":[1]})", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonReader(QString::fromUtf8(c.json)).integer(QLatin1StringView("k")), c.value)
            << c.json;
}

// Targets before the stop are already written: with b missing, a becomes "1" while b and c keep
// "old". Text that is not JSON writes nothing.
TEST(JsonReader, RequiredKeysStopAtFirstMissingOrNull) {
    struct Case {
        const char* json;
        bool all;
        QString a, b, c;
    } cases[] = {
        {R"({"a":"1","b":2,"c":"3"})", true, "1", "2", "3"},
        {R"({"a":"1","c":"3"})", false, "1", "old", "old"},
        {R"({"a":"1","b":null,"c":"3"})", false, "1", "old", "old"},
        {R"({"b":"2","c":"3"})", false, "old", "old", "old"},
        {R"({"a":"1","b":"2"})", false, "1", "2", "old"},
        {R"(not json)", false, "old", "old", "old"},
    };
    for (const Case& c : cases) {
        QString a = QStringLiteral("old"), b = a, cc = a;
        const JsonReader r(QString::fromUtf8(c.json));
        EXPECT_EQ(r.readRequired({{"a", a}, {"b", b}, {"c", cc}}), c.all) << c.json;
        EXPECT_EQ(a, c.a) << c.json;
        EXPECT_EQ(b, c.b) << c.json;
        EXPECT_EQ(cc, c.c) << c.json;
    }
}

TEST(JsonReader, RequiredKeysFillIntegersAndSetters) {
    const JsonReader r(QStringLiteral(R"({"gfareaindex":"5","sysdomainname":"h:8000"})"));
    int area = -1;
    QString host;
    // The int target is filled from the string "5", and the lambda receives the text value.
    EXPECT_TRUE(r.readRequired(
        {{"gfareaindex", area}, {"sysdomainname", [&host](const QString& v) { host = v; }}}));
    EXPECT_EQ(area, 5);
    EXPECT_EQ(host, QStringLiteral("h:8000"));
}

// The absent and null keys clear text targets to empty and the int target to 0, so a value from
// before the read does not survive; a numeric value is stored as text.
TEST(JsonReader, OptionalKeysYieldEmptyAndReadingGoesOn) {
    const JsonReader r(QStringLiteral(R"({"leftbtn2txt":"two","advset":2,"n":null})"));
    QString one = QStringLiteral("old"), two, advset, n = QStringLiteral("old");
    int count = 9;
    r.readOptional({{"leftbtn1txt", one},
                    {"leftbtn2txt", two},
                    {"n", n},
                    {"count", count},
                    {"advset", advset}});
    EXPECT_EQ(one, QString());
    EXPECT_EQ(two, QStringLiteral("two"));
    EXPECT_EQ(n, QString());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(advset, QStringLiteral("2"));

    QString untouched = QStringLiteral("old");
    // On text that is not JSON, readOptional writes nothing, unlike an absent key in a valid
    // object.
    JsonReader(QStringLiteral("<html>")).readOptional({{"x", untouched}});
    EXPECT_EQ(untouched, QStringLiteral("old"));
}

} // namespace
