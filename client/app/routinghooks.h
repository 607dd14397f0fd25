#pragma once

namespace vc {

struct MainHooks;
class RouteManager;
class DnsManager;

// Points the main window's reveal and shutdown steps at the route and DNS owners.
void attachRouting(MainHooks& hooks, RouteManager& routes, DnsManager& dns);

} // namespace vc
