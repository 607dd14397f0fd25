/*
 * Drives the client's game status line end to end. Each case seeds the emulated route info for a
 * user and connects the tunnel. It may then overwrite the route-info error texts, and waits for
 * the game-time timer to fire once and stop before reading the label the view got. The second test
 * disconnects first and calls the timer handler directly. It expects no text to be written and the
 * timer to stay stopped.
 */
#include "client/games/gamestatus.h"
#include "tests/integration/tunnel_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using GameStatusLine = vctest::TunnelWorld;

// The game line after the two-second look, through the timer the assembly wires.
TEST_F(GameStatusLine, MissingGameAndServiceErrorReplaceTheGameLineAndTheErrorWins) {
    // One row per scenario. nogame and routeerror stay null where the route info from the service
    // should stand as sent.
    struct Case {
        const char* routeinfo;
        // Set after the connect: a service error ends the connect before any dial, and
        // no reply carries both flags.
        const char* nogame;
        const char* routeerror;
        QString label;
    };
    const Case cases[] = {
        {R"({"id": "1", "simstr": "1", "gameinfo": {"name": "Game", "area": "East"},
              "routes": ["10.0.0.0|255.0.0.0"]})",
         nullptr, nullptr, QStringLiteral("正在加速: Game | East")},
        {R"({"id": "7"})", nullptr, nullptr, QStringLiteral("正在加速: 未添加游戏")},
        {R"({"id": "7"})", "1", "2", QStringLiteral("系统出错未启动加速，请稍后再试 ")},
        {R"({"id": "7"})", "2", "2", QStringLiteral("系统出错未启动加速，请稍后再试 ")},
    };
    // A 1 ms interval makes the two-second look happen at once, so waitFor only has to see the
    // timer go inactive.
    timers.gametime.setInterval(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routeinfo);
        emu.setRouteInfo(QStringLiteral("alice"), QJsonDocument::fromJson(c.routeinfo).object());
        connectUp(QStringLiteral("own"));
        // routeerror is written only when nogame is set, so the cases that set flags give both.
        if (c.nogame)
            routing.routeinfo().update([&](vc::RouteInfoTexts& t) {
                t.nogame = QString::fromLatin1(c.nogame);
                t.routeerror = QString::fromLatin1(c.routeerror);
            });
        // The connect must have started the timer; its stopping marks the look as done.
        ASSERT_TRUE(timers.gametime.isActive());
        ASSERT_TRUE(vctest::waitFor([&] { return !timers.gametime.isActive(); }));
        EXPECT_EQ(view.jiasulabel, c.label);
        // Disconnect between cases so each connect starts without a tunnel.
        tunnel.disconnector().btn_disconnClick();
    }
}

TEST_F(GameStatusLine, ATunnelGoneBeforeTheLookLeavesTheLineClear) {
    emu.setRouteInfo(QStringLiteral("alice"), QJsonDocument::fromJson(R"({"id": "7"})").object());
    connectUp(QStringLiteral("own"));
    tunnel.disconnector().btn_disconnClick();
    // Called directly, as a late tick would be. With no tunnel it must leave the label empty and
    // not restart the timer.
    client->gameStatus().gametimeTimer();
    EXPECT_TRUE(view.jiasulabel.isEmpty());
    EXPECT_FALSE(timers.gametime.isActive());
}

} // namespace
