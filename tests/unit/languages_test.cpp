/*
 * Checks the language choices that vc::languageFor returns for the language items: the language
 * index and window title each item yields, that every language sets the same window/control pairs
 * in the same order, a few fixed captions, and that the third choice is built from the first
 * through vc::toTraditional. textOf looks a text up by window and control name and returns a
 * marker string when it is absent, so a missing entry fails the comparison instead of throwing or
 * crashing.
 */
#include "client/common/text.h"
#include "client/login/languages.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using vc::LanguageChoice;

// Linear search on exact window and control names; the first match wins, and the uniqueness test
// below makes that match unambiguous.
QString textOf(const LanguageChoice& c, const char* window, const char* control) {
    for (const vc::LanguageText& t : c.texts)
        if (t.window == QLatin1String(window) && t.control == QLatin1String(control))
            return t.text;
    return QStringLiteral("<missing>");
}

TEST(Languages, ItemsSetIndexAndTitle) {
    const struct {
        int item;
        int langindex;
        QString title;
    } cases[] = {
        {0, 1, QStringLiteral("Velocor加速器")},
        {1, 2, QStringLiteral("Velocor Acceler")},
        {2, 3, vc::toTraditional(QStringLiteral("Velocor加速器"))},
        {5, 1, QStringLiteral("Velocor加速器")},
    };
    // Item 5 lies past the three listed items and is expected to fall back to the first choice's
    // index and title.
    for (const auto& c : cases) {
        const LanguageChoice choice = vc::languageFor(c.item);
        EXPECT_EQ(choice.langindex, c.langindex) << c.item;
        EXPECT_EQ(choice.title, c.title) << c.item;
    }
}

TEST(Languages, EveryLanguageSetsTheSameControlsOnce) {
    const LanguageChoice zh = vc::languageFor(0);
    // 12 login texts, 26 main-window texts, 20 menu items.
    EXPECT_EQ(zh.texts.size(), 58);
    // Keys are "window/control", so one control name may appear under two windows but never twice
    // under the same window.
    QSet<QString> seen;
    for (const vc::LanguageText& t : zh.texts) {
        EXPECT_TRUE(t.window == QLatin1String("login") || t.window == QLatin1String("main") ||
                    t.window == QLatin1String("menu"));
        EXPECT_FALSE(t.text.isEmpty()) << qPrintable(t.control);
        EXPECT_TRUE(!seen.contains(t.window + u'/' + t.control)) << qPrintable(t.control);
        seen.insert(t.window + u'/' + t.control);
    }
    for (int item : {1, 2}) {
        const LanguageChoice other = vc::languageFor(item);
        ASSERT_EQ(other.texts.size(), zh.texts.size());
        // Comparing by position rather than by lookup also pins the order of the entries, which
        // the traditional test relies on when it pairs entries by index.
        for (qsizetype i = 0; i < zh.texts.size(); ++i) {
            EXPECT_EQ(other.texts[i].window, zh.texts[i].window);
            EXPECT_EQ(other.texts[i].control, zh.texts[i].control);
        }
    }
}

TEST(Languages, TextsThatDifferFromTheDesignedCaptions) {
    const LanguageChoice zh = vc::languageFor(0);
    const LanguageChoice en = vc::languageFor(1);
    EXPECT_EQ(textOf(zh, "login", "btn_login"), QStringLiteral("登  录"));
    EXPECT_EQ(textOf(zh, "main", "sLabel2"), QStringLiteral("地区:"));
    EXPECT_EQ(textOf(zh, "menu", "N2"), QStringLiteral("用户管理"));
    EXPECT_EQ(textOf(zh, "menu", "N18"), QStringLiteral("启动加速"));
    EXPECT_EQ(textOf(zh, "login", "Label3"), QStringLiteral("欢迎使用Velocor加速器"));
    EXPECT_EQ(textOf(en, "login", "Label3"), QStringLiteral("Welcome to use Velocor Acceler"));
    EXPECT_EQ(textOf(en, "main", "vt1#2"), QStringLiteral("overload"));
    EXPECT_EQ(textOf(en, "main", "routetype"), QStringLiteral("global"));
    EXPECT_EQ(textOf(en, "menu", "N8"), QStringLiteral("About"));
    EXPECT_EQ(textOf(en, "menu", "N16"), QStringLiteral("Advanced settings"));
}

TEST(Languages, TraditionalConvertsEachTextButGreetsWithTheTitle) {
    const LanguageChoice zh = vc::languageFor(0);
    const LanguageChoice tw = vc::languageFor(2);
    for (qsizetype i = 0; i < zh.texts.size(); ++i) {
        if (zh.texts[i].control == QLatin1String("Label3") &&
            zh.texts[i].window == QLatin1String("login"))
            EXPECT_EQ(tw.texts[i].text, tw.title);
        else
            EXPECT_EQ(tw.texts[i].text, vc::toTraditional(zh.texts[i].text))
                << qPrintable(zh.texts[i].control);
    }
    // The loop above compares against vc::toTraditional itself, so it holds with or without the
    // character table; only the literal characters below need the installed table, which is why
    // the skip comes after the loop.
    if (!QFile::exists(QStringLiteral("/usr/share/opencc/STCharacters.ocd2")))
        GTEST_SKIP() << "character table not installed";
    EXPECT_EQ(tw.title, QStringLiteral("Velocor加速器"));
    EXPECT_EQ(textOf(tw, "main", "sLabel3"), QStringLiteral("線路:"));
    EXPECT_EQ(textOf(tw, "main", "vt1#0"), QStringLiteral("線路名稱"));
}

} // namespace
