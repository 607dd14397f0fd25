/*
 * Resolves the trimmed, lowercased host only when it is a dotted quad, which is returned
 * re-formatted, or "localhost", which gives 127.0.0.1. Anything else gives an empty HostAddress.
 */
#include "client/platform/sim/simidentity.h"

#include "client/platform/sim/simmachine.h"

namespace vc {

HostAddress SimIdentity::hostAddress(const QString& host) const {
    const QString h = host.trimmed().toLower();
    if (const auto net = SimMachine::toNet(h))
        return {true, SimMachine::toDotted(*net)};
    if (h == QLatin1String("localhost"))
        return {true, QStringLiteral("127.0.0.1")};
    return {};
}

} // namespace vc
