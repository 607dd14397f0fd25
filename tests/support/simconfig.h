#pragma once

#include "client/common/deployconfig.h"

namespace vctest {

// A configuration whose every seam but the machine's names is simulated (registry,
// the password's key, shell, browser data in memory); the change journal lives
// under `storeRoot`.
inline vc::DeployConfig simConfig(const QString& storeRoot) {
    vc::DeployConfig config;
    for (QString* backend : {&config.registryBackend, &config.routeBackend, &config.rasBackend,
                             &config.icmpBackend, &config.serviceBackend, &config.hotkeyBackend,
                             &config.shellBackend, &config.browserBackend})
        *backend = QStringLiteral("sim");
    config.storeRoot = storeRoot;
    return config;
}

} // namespace vctest
