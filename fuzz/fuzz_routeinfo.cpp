#include "client/base/appstate.h"
#include "client/common/codepage.h"
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simregistry.h"
#include "client/platform/sim/simroutetable.h"
#include "client/routing/dnsmanager.h"
#include "client/routing/routeinfo.h"
#include "client/routing/routemanager.h"
#include "client/service/session.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

bool hasDefaultRoute(const vc::SimMachine& machine) {
    const auto rows = machine.routes();
    if (!rows)
        return false;
    for (const vc::RouteRow& row : *rows)
        if (row.dest == 0 && row.mask == 0)
            return true;
    return false;
}

// One machine with a tunnel and the client's managers, built once: the route
// manager's fixed-length lists make a fresh one per input far too slow.
struct Client {
    Client() {
        if (!machine->addTunnelAdapter(20, clientAddress(), QStringLiteral("sim-ppp20")))
            std::abort();
        baseline = *machine->routes();
    }
    static QString clientAddress() {
        return QString::fromLatin1(vc::SimMachine::kDefaultClientAddress);
    }
    // Back to the routes the machine started with, whatever the last input did.
    void restore() {
        const std::vector<vc::RouteRow> now = *machine->routes();
        for (const vc::RouteRow& row : now)
            if (std::find(baseline.begin(), baseline.end(), row) == baseline.end())
                machine->deleteRoute(row);
        for (const vc::RouteRow& row : baseline)
            if (std::find(now.begin(), now.end(), row) == now.end())
                machine->addRoute(row);
    }

    std::shared_ptr<vc::SimMachine> machine = std::make_shared<vc::SimMachine>();
    vc::SimRouteTable table{machine};
    vc::SimRegistry registry{machine};
    vc::AppState state;
    vc::Tmysession session;
    vc::DnsManager dns{registry, table, state, [] { return clientAddress(); }};
    vc::RouteManager routes{table, dns, session, [] { return clientAddress(); }};
    std::vector<vc::RouteRow> baseline;
};

void apply(const QString& reply) {
    static Client client;
    client.restore();
    vc::RouteManager& routes = client.routes;
    const vc::SimMachine& machine = *client.machine;

    vc::RouteInfo& info = routes.routeinfo();
    info.reset();
    vc::applyRouteListReply(info, reply);
    // What the connect step reads of the record.
    const vc::RouteInfoTexts texts = info.texts();
    if (info.routeinfoready() && texts.nogame != QLatin1String("2") && !info.routeinfodoc())
        std::abort();

    // The service's routes go in and come out again, and never touch the default route.
    const bool hadDefault = hasDefaultRoute(machine);
    if (routes.readrouteinfo()) {
        routes.addgameroutes();
        if (hasDefaultRoute(machine) != hadDefault)
            std::abort();
        routes.delgameroutes();
        if (hasDefaultRoute(machine) != hadDefault)
            std::abort();
    }
}

} // namespace

// Any route-list reply, decoded as the client decodes it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    apply(vc::decodeCodePage(bytes, QStringLiteral("GBK")));
    return 0;
}
