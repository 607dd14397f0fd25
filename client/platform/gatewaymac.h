#pragma once

#include "client/platform/routetable.h"

#include <QString>

namespace vc {

// MAC ("00-1A-2B-3C-4D-5E") of the adapter whose first gateway is the next hop
// of the first route; empty when none matches or the table cannot be read.
QString gatewayAdapterMac(const RouteTable& table);

} // namespace vc
