#include "client/games/gamestatus.h"

#include "client/base/appstate.h"
#include "client/routing/routeinfo.h"
#include "client/tunnel/tunnelview.h"

#include <QTimer>

namespace vc {

GameStatus::GameStatus(const RouteInfo& routeinfo, const AppState& app, TunnelView& view,
                       QTimer& gametime)
    : m_routeinfo(routeinfo), m_app(app), m_view(view), m_gametime(gametime) {}

void GameStatus::gametimeTimer() {
    m_gametime.stop();
    // A tunnel that went down within the two seconds has cleared the line; it stays clear.
    if (!m_app.vpnconnected)
        return;
    const RouteInfoTexts t = m_routeinfo.texts();
    if (t.nogame == QLatin1String("2"))
        m_view.setJiasulabel(QStringLiteral("正在加速: 未添加游戏"));
    // The error wins over the missing game.
    if (t.routeerror == QLatin1String("2"))
        m_view.setJiasulabel(QStringLiteral("系统出错未启动加速，请稍后再试 "));
}

} // namespace vc
