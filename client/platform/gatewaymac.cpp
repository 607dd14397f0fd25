#include "client/platform/gatewaymac.h"

#include "client/platform/addresstext.h"

namespace vc {

QString gatewayAdapterMac(const RouteTable& table) {
    const auto routes = table.routes();
    if (!routes || routes->empty())
        return {};
    // The first route is the default one in the normal case.
    const QString nextHop = dottedText(routes->front().nextHop);
    for (const AdapterInfo& adapter : table.adapters()) {
        if (QString(adapter.gateway).remove(QLatin1Char(' ')) == nextHop)
            return macText(adapter.mac);
    }
    return {};
}

} // namespace vc
