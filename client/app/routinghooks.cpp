/*
 * Wires the main window's hooks to a RouteManager and a DnsManager. Each action hook forwards to
 * the matching manager call, and each query hook returns the manager's flag as it stands when
 * called. The lambdas capture both managers by reference, so both must outlive every call of these
 * hooks.
 */
#include "client/app/routinghooks.h"

#include "client/app/mainlifecycle.h"
#include "client/routing/dnsmanager.h"
#include "client/routing/routemanager.h"

namespace vc {

void attachRouting(MainHooks& h, RouteManager& r, DnsManager& dns) {
    h.getlocaldns = [&dns] { dns.getlocaldns(); };
    h.gamerouteadded = [&r] { return r.gamerouteadded; };
    h.delgameroutes = [&r] { r.delgameroutes(); };
    h.svcrouteadded = [&r] { return r.svcrouteadded; };
    h.delsvcroute = [&r] { r.delsvcroute(); };
    h.serverrouteadded = [&r] { return r.serverrouteadded; };
    h.delserverroute = [&r] { r.delserverroute(); };
    h.dnsrouteadded = [&r] { return r.dnsrouteadded; };
    h.deldnsroutes = [&r] { r.deldnsroutes(); };
    h.defrouteremoved = [&r] { return r.defrouteremoved; };
    h.restoredefroute = [&r] { r.restoredefroute(); };
    // Only clears the flag; no route is restored.
    h.clearDefrouteremoved = [&r] { r.defrouteremoved = false; };
    h.restorelocaldns = [&dns] { dns.restorelocaldns(); };
}

} // namespace vc
