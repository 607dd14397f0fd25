/*
 * Tests the emulator's route-list endpoint end to end. validateRouteInfo accepts or rejects a JSON
 * description of a game, and routeListReply turns an accepted one into the reply text. The
 * client's applyRouteListReply then reads that reply back into a RouteInfo. Routes come as
 * "net|mask" strings, key/value pairs or a generated count, and the embedded INI text carries its
 * line breaks as escaped "\r\n" pairs.
 */
#include "client/routing/routeinfo.h"
#include "emulator/routelist.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// A parse failure or a non-object document yields an empty object, which validateRouteInfo treats
// like "{}".
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Listed routes are named r1, r2 and so on by position, so the "own" pair takes slot 2 and the two
// generated routes become r3 and r4. The second generated route, index 1, gives 10.0.1.0.
TEST(RouteListEndpoint, WritesTheServicesReplyForm) {
    const QJsonObject game = json(R"({"id":"1","gameinfo":{"name":"英雄联盟","zone":"Z"},
        "routes":["10.0.0.0|255.0.0.0",{"key":"own","value":"1.2.3.0"}],"generate":2})");
    ASSERT_EQ(vcemu::validateRouteInfo(game), QString());
    const QString reply = vcemu::routeListReply(game);
    EXPECT_TRUE(reply.startsWith(QStringLiteral(
        R"({"id":"1","simstr":"1","inistr":"[gameinfo]\\r\\nname=英雄联盟\\r\\nzone=Z\\r\\n[routeinfo]\\r\\nr1=)")))
        << reply.toStdString();
    // The INI breaks reach the reply only in escaped form; a raw CR or LF anywhere fails this
    // check.
    EXPECT_FALSE(reply.contains(QLatin1Char('\r')) || reply.contains(QLatin1Char('\n')));

    // What the client makes of it.
    vc::RouteInfo info;
    vc::applyRouteListReply(info, reply);
    ASSERT_TRUE(info.routeinfoready());
    EXPECT_EQ(info.gamename(), QStringLiteral("英雄联盟"));
    const auto doc = info.routeinfodoc();
    ASSERT_TRUE(doc);
    const QString s = QStringLiteral("routeinfo");
    EXPECT_EQ(doc->keys(s), (QStringList{"r1", "own", "r3", "r4"}));
    EXPECT_EQ(doc->value(s, QStringLiteral("own")), QStringLiteral("1.2.3.0"));
    EXPECT_EQ(doc->value(s, QStringLiteral("r4")), QStringLiteral("10.0.1.0|255.255.255.0"));
}

// A missing id or simstr becomes "1", a null simstr drops the key, and a numeric id stays a
// number. A given inistr passes through unchanged, and an empty routes array still writes the bare
// "[routeinfo]" header.
TEST(RouteListEndpoint, ValuesAreSentAsGiven) {
    const struct {
        const char* routeinfo;
        const char* reply;
    } cases[] = {
        {"{}", R"({"id":"1","simstr":"1"})"},
        {R"({"id":"7"})", R"({"id":"7","simstr":"1"})"},
        {R"({"id":3,"simstr":null})", R"({"id":3})"},
        {R"({"id":"1","simstr":"2","inistr":"not\\r\\nINI"})",
         R"({"id":"1","simstr":"2","inistr":"not\\r\\nINI"})"},
        {R"({"routes":[]})", R"({"id":"1","simstr":"1","inistr":"[routeinfo]"})"},
    };
    for (const auto& c : cases) {
        const QJsonObject o = json(c.routeinfo);
        ASSERT_EQ(vcemu::validateRouteInfo(o), QString()) << c.routeinfo;
        EXPECT_EQ(vcemu::routeListReply(o).toStdString(), c.reply) << c.routeinfo;
    }
    EXPECT_EQ(vcemu::routeListReply(vcemu::routeListNoGame()),
              QStringLiteral(R"({"id":"7","simstr":"1"})"));
}

// The rejections cover routes that are not an array, an entry that is neither a string nor a pair,
// a pair without a value, a non-string name, an unknown gameinfo key, and generate at 65537 or
// fractional. They also cover inistr alongside routes, an array id, and the unknown top-level key
// "route".
TEST(RouteListEndpoint, RefusesRouteInformationItCannotWrite) {
    for (const char* bad : {
             R"({"routes":"10.0.0.0|255.0.0.0"})",
             R"({"routes":[1]})",
             R"({"routes":[{"key":"a"}]})",
             R"({"gameinfo":{"name":1}})",
             R"({"gameinfo":{"server":"x"}})",
             R"({"generate":65537})",
             R"({"generate":1.5})",
             R"({"inistr":"x","routes":[]})",
             R"({"id":["1"]})",
             R"({"route":[]})",
         })
        EXPECT_NE(vcemu::validateRouteInfo(json(bad)), QString()) << bad;
}

TEST(RouteListEndpoint, GeneratesDistinctRoutes) {
    const QString ini = vcemu::routeListIni(json(R"({"generate":20000})"));
    const QStringList lines = ini.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 20001);
    EXPECT_EQ(lines.last(), QStringLiteral("r20000=10.78.31.0|255.255.255.0"));
    QStringList values;
    // mid(1) skips the "[routeinfo]" header so that only route values are compared.
    for (const QString& l : lines.mid(1))
        values << l.section(QLatin1Char('='), 1);
    values.removeDuplicates();
    EXPECT_EQ(values.size(), 20000);
}

// CRLF, a lone LF and a lone CR each become exactly one escaped pair, so CRLF is not doubled.
TEST(RouteListEndpoint, EscapesEveryKindOfLineBreak) {
    EXPECT_EQ(vcemu::escapeInistr(QStringLiteral("a\r\nb\nc\rd")),
              QStringLiteral(R"(a\r\nb\r\nc\r\nd)"));
}

} // namespace
