#pragma once

class QTimer;

namespace vc {

struct AppState;
class RouteInfo;
class TunnelView;

// The one-shot look at the route information after the tunnel came up: a
// missing game or a service error replaces the game line under the game page.
class GameStatus {
public:
    GameStatus(const RouteInfo& routeinfo, const AppState& app, TunnelView& view, QTimer& gametime);

    void gametimeTimer();

private:
    const RouteInfo& m_routeinfo;
    const AppState& m_app;
    TunnelView& m_view;
    QTimer& m_gametime;
};

} // namespace vc
