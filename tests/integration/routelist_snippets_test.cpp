/*
 * Checks every named route-information snippet in the emulator's snippet file twice: the
 * emulator's own validation must accept it, and once it is wrapped as a route-list reply and
 * applied to a fresh client RouteInfo, the result must match its row for the ready flag, the three
 * codes and the number of routeinfo keys.
 */
#include "client/routing/routeinfo.h"
#include "emulator/routelist.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The route-information snippets scenarios take for their accounts, answered by
// the emulator and read by the client.
TEST(RouteListSnippets, EachGivesTheAnswerItIsNamedFor) {
    QFile file(QStringLiteral(VC_SOURCE_DIR "/emulator/routelist-snippets.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject snippets = QJsonDocument::fromJson(file.readAll()).object();
    const struct {
        const char* name;
        bool ready;
        const char* routeerror;
        const char* nogame;
        const char* simstr;
        qsizetype routes; // keys of [routeinfo]
    } expected[] = {
        {"game", true, "1", "1", "1", 3},          {"nogame", true, "1", "2", "1", 0},
        {"error", false, "2", "1", "1", 0},        {"refused", true, "1", "1", "2", 1},
        {"brokenroutes", true, "1", "1", "1", 5},  {"malformed", true, "1", "1", "1", 0},
        {"generated", true, "1", "1", "1", 20000},
    };
    // The table must cover exactly the snippets in the file, so a snippet added without a row
    // fails here rather than going unchecked.
    ASSERT_EQ(snippets.size(), qsizetype(std::size(expected)));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const QJsonObject snippet = snippets.value(QLatin1String(e.name)).toObject();
        ASSERT_FALSE(snippet.isEmpty());
        // Comparing as std::string puts any validation message into the failure output.
        EXPECT_EQ(vcemu::validateRouteInfo(snippet).toStdString(), "");
        vc::RouteInfo info;
        vc::applyRouteListReply(info, vcemu::routeListReply(snippet));
        EXPECT_EQ(info.routeinfoready(), e.ready);
        EXPECT_EQ(info.routeerror(), QLatin1String(e.routeerror));
        EXPECT_EQ(info.nogame(), QLatin1String(e.nogame));
        EXPECT_EQ(info.simstr(), QLatin1String(e.simstr));
        const auto doc = info.routeinfodoc();
        // A missing document counts as zero routes, so a row of 0 holds whether the client kept no
        // document or one without routeinfo keys.
        EXPECT_EQ(doc ? doc->keys(QStringLiteral("routeinfo")).size() : 0, e.routes);
    }
}

} // namespace
