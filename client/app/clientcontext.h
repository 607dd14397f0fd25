#pragma once

#include "client/app/appstate.h"
#include "client/common/deployconfig.h"
#include "client/common/inidocument.h"
#include "client/common/secretbox.h"
#include "client/platform/platform.h"
#include "client/routing/dnsmanager.h"
#include "client/routing/routemanager.h"
#include "client/service/session.h"
#include "client/settings/preferences.h"

#include <QString>
#include <functional>
#include <memory>

namespace vc {

// What the client's windows share for the whole run.
struct ClientContext {
    DeployConfig config;
    std::unique_ptr<Platform> platform;
    AppState app;
    Tmysession mysession;
    IniDocument linecatalog;
    Preferences prefs;
    std::unique_ptr<SecretBox> secrets;
    std::unique_ptr<DnsManager> dns;
    std::unique_ptr<RouteManager> routing;
    // The tunnel's client address while the main window has a dial; empty otherwise.
    std::function<QString()> tunnelClientAddress;
    // Where the forced update looks for the updater.
    std::function<QString()> updaterPath;
};

} // namespace vc
