#pragma once

#include "client/tunnel/credentials.h"

#include <QDateTime>
#include <functional>

namespace vc {

struct AppState;
struct DeployConfig;
struct MainTimers;
struct Preferences;
class DnsManager;
class Identity;
class LineCatalog;
class LineProbes;
class MessageView;
class Ras;
class Registry;
class RouteManager;
class Tmysession;
class TunnelView;

// What connecting, watching and ending a tunnel work with. The functions at the
// end are the outside work a test replaces; empty ones do nothing.
struct TunnelDeps {
    const DeployConfig& config;
    AppState& app;
    Tmysession& mysession;
    const Preferences& prefs;
    RouteManager& routing;
    DnsManager& dns;
    LineCatalog& lines;
    LineProbes& probes;
    Ras& ras;
    Registry& registry;
    const Identity& identity;
    MainTimers& timers;
    TunnelView& view;
    MessageView& messages;

    // Waits while window messages are handled (`delay`).
    std::function<void(int ms)> delay = {};
    // Waits without handling anything.
    std::function<void(int ms)> sleep = {};
    std::function<QDateTime()> now = {};
    ConnectCheckPost post = {};
    std::function<void()> preparel2tp = {};
    // Starts the address display thread; throws when it cannot start.
    std::function<void()> startIpshow = {};
    std::function<void()> resetReminderCount = {};
    // One tick of the automatic line change.
    std::function<void()> autochangelineTimer = {};
    // A dial failed or was abandoned (not a stop before the dial).
    std::function<void()> dialEnded = {};
    // The connected actions ran for a dial.
    std::function<void()> dialConnected = {};
};

// The deps with the real waits, clock and request filled in.
TunnelDeps withSystemDefaults(TunnelDeps deps);

} // namespace vc
