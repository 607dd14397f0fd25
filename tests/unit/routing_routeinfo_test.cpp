/*
 * Tests applyRouteListReply, which reads a route-list reply's JSON into a RouteInfo, and
 * unescapeInistr. Any reply that is not a JSON object, or has no usable id, leaves the error,
 * no-game and sim texts at "1" with nothing ready. Id "3" marks an error and id "7" a no-game
 * answer. Id "1" is ready only when route text came with it, and then it yields a parsed INI
 * document. reset clears all of this for the next request.
 */
#include "client/routing/routeinfo.h"

#include <gtest/gtest.h>
#include <ostream>

// The same printer as in the routing fixture, which this file does not include.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

TEST(RouteListReply, SetsWhatEachAnswerSays) {
    // Each row gives the reply, whether it ends ready, the three texts, whether a document is
    // made, and the name read from its gameinfo section. Numeric ids and simstr values count the
    // same as their text forms.
    const struct {
        const char* reply;
        bool ready;
        const char* routeerror;
        const char* nogame;
        const char* simstr;
        bool doc;
        const char* gamename;
    } cases[] = {
        {"", false, "1", "1", "1", false, ""},
        {"<html>502</html>", false, "1", "1", "1", false, ""},
        {"[1,2]", false, "1", "1", "1", false, ""},
        {R"({"simstr":"2"})", false, "1", "1", "2", false, ""}, // no id: simstr is kept
        {R"({"id":"7","simstr":"1"})", true, "1", "2", "1", false, ""},
        {R"({"id":7,"simstr":2})", true, "1", "2", "2", false, ""},
        {R"({"id":"3","simstr":"1"})", false, "2", "1", "1", false, ""},
        {R"({"id":null})", false, "1", "1", "1", false, ""},
        {R"({"id":"1"})", false, "1", "1", "1", false, ""}, // routes promised, none sent
        {R"({"id":"1","simstr":"2","inistr":"[gameinfo]\\r\\nname=Dota 2\\r\\nzone=Z"})", true, "1",
         "1", "2", true, "Dota 2"},
        {R"({"id":1,"inistr":{"not":"text"}})", true, "1", "1", "1", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        vc::RouteInfo info;
        // Each case starts from a reset RouteInfo, as the fixtures' answer helpers do before every
        // reply.
        info.reset();
        vc::applyRouteListReply(info, QString::fromUtf8(c.reply));
        EXPECT_EQ(info.routeinfoready(), c.ready);
        const vc::RouteInfoTexts t = info.texts();
        EXPECT_EQ(t.routeerror, QLatin1String(c.routeerror));
        EXPECT_EQ(t.nogame, QLatin1String(c.nogame));
        EXPECT_EQ(t.simstr, QLatin1String(c.simstr));
        EXPECT_EQ(bool(info.routeinfodoc()), c.doc);
        EXPECT_EQ(t.gamename, QString::fromUtf8(c.gamename));
    }
}

TEST(RouteListReply, GameInfoAndRoutesComeFromTheUnescapedText) {
    vc::RouteInfo info;
    // The doubled backslashes reach JSON and decode to the four-character backslash-r-backslash-n
    // sequence, which unescapeInistr turns into line breaks before the INI is parsed.
    vc::applyRouteListReply(
        info, QStringLiteral(R"({"id":"1","inistr":"[gameinfo]\\r\\nname=英雄联盟\\r\\n)"
                             R"(area=电信\\r\\nregion=华南\\r\\n[routeinfo]\\r\\n)"
                             R"(a=10.0.0.0|255.0.0.0\\r\\nb=1.2.3.0|255.255.255.0"})"));
    ASSERT_TRUE(info.routeinfoready());
    EXPECT_EQ(info.gamename(), QStringLiteral("英雄联盟"));
    EXPECT_EQ(info.gamearea(), QStringLiteral("电信"));
    EXPECT_EQ(info.gameregion(), QStringLiteral("华南"));
    // The text has no zone line, so the zone stays empty.
    EXPECT_EQ(info.gamezone(), QString());
    const auto doc = info.routeinfodoc();
    ASSERT_TRUE(doc);
    // Keys come back in the order they appear in the section.
    EXPECT_EQ(doc->keys(QStringLiteral("routeinfo")), (QStringList{"a", "b"}));
    EXPECT_EQ(doc->value(QStringLiteral("routeinfo"), QStringLiteral("b")),
              QStringLiteral("1.2.3.0|255.255.255.0"));

    // The next request starts from nothing.
    info.setAichosen(true);
    info.reset();
    EXPECT_FALSE(info.routeinfoready() || info.aichosen());
    EXPECT_FALSE(info.routeinfodoc());
    EXPECT_EQ(info.gamename(), QString());
}

TEST(RouteListReply, OnlyTheFourCharacterSequenceIsALineBreak) {
    // Tracing the input: "a\r\nb" becomes a, CRLF, b. The lone \n stays as typed, the following
    // \r\nc becomes CRLF, c, and \rd with the doubled-backslash form stays as typed, because none
    // of them is the exact four characters.
    EXPECT_EQ(vc::unescapeInistr(QStringLiteral(R"(a\r\nb\n\r\nc\rd\\r\\ne)")),
              QStringLiteral("a\r\nb") + QStringLiteral(R"(\n)") + QStringLiteral("\r\nc") +
                  QStringLiteral(R"(\rd\\r\\ne)"));
}

} // namespace
