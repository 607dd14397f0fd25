#pragma once

#include "client/base/appstate.h"
#include "client/base/maintimers.h"
#include "client/base/workerthread.h"
#include "client/common/deployconfig.h"
#include "client/common/inidocument.h"
#include "client/login/login.h"
#include "client/platform/platform.h"
#include "client/service/session.h"
#include "client/settings/preferences.h"
#include "client/settings/settingslogic.h"
#include "client/tunnel/credentials.h"

#include <QDateTime>
#include <functional>
#include <memory>

namespace vc {

struct AccountForms;
class AccountPages;
class AccountView;
class ChangeJournal;
class DnsManager;
class EchoEngine;
class EmulatorLink;
class GameLauncher;
class GameStatus;
class L2tpPreparation;
class LineLogic;
class LineSwitcher;
class MainLifecycle;
class MainView;
class RouteManager;
class SecretBox;
class SessionChecks;
class TunnelLogic;
class TunnelView;
class VersionReminder;

// Outside work a test may replace; empty members keep the real thing.
struct AssemblySeams {
    std::function<void(int ms)> delay;
    std::function<void(int ms)> sleep;
    std::function<QDateTime()> now;
    ConnectCheckPost post;
    // Probes go through this engine when given (it must outlive the assembly).
    EchoEngine* echoEngine = nullptr;
};

// What differs between the shipped program and a test of it.
struct ClientSetup {
    DeployConfig config;
    // Made from `config` when empty.
    std::unique_ptr<Platform> platform;
    QString programDir;  // folder of the program, with or without a trailing separator
    QString programFile; // for the browser emulation value
    AssemblySeams seams;
};

// The client, built and wired once: the platform, the owners of the session,
// lines, routes, DNS and tunnel, the procedures over them and every timer. The
// program and its tests start the client through this one unit, so what the
// tests drive is what ships. Windows attach as views in a second step.
class ClientAssembly {
public:
    explicit ClientAssembly(ClientSetup setup);
    ~ClientAssembly();
    ClientAssembly(const ClientAssembly&) = delete;
    ClientAssembly& operator=(const ClientAssembly&) = delete;

    // Builds what talks to the windows and wires every hook and timer. Once.
    // Without an account view the re-check refreshes only the session values.
    void attachViews(MainView& main, TunnelView& tunnel, AccountView* account = nullptr);
    bool viewsAttached() const { return m_lifecycle != nullptr; }

    const DeployConfig& config() const { return m_config; }
    Platform& platform() { return *m_platform; }
    AppState& app() { return m_app; }
    Tmysession& mysession() { return m_mysession; }
    IniDocument& linecatalog() { return m_linecatalog; }
    Preferences& prefs() { return m_prefs; }
    SecretBox& secrets() { return *m_secrets; }
    DnsManager& dns() { return *m_dns; }
    RouteManager& routing() { return *m_routing; }
    MainTimers& timers() { return m_timers; }
    LineLogic& lineLogic() { return *m_lineLogic; }
    WorkerThread& domaincheckthread() { return m_domaincheckthread; }
    AccountForms& accountForms() { return *m_accountForms; }

    // After attachViews.
    MainLifecycle& lifecycle() { return *m_lifecycle; }
    TunnelLogic& tunnel() { return *m_tunnel; }
    LineSwitcher& switcher() { return *m_switcher; }
    L2tpPreparation& l2tp() { return *m_l2tp; }
    VersionReminder& reminder() { return *m_reminder; }
    SessionChecks& checks() { return *m_checks; }
    AccountPages& accountPages() { return *m_accountPages; }
    GameStatus& gameStatus() { return *m_gameStatus; }
    GameLauncher& gameLauncher() { return *m_gameLauncher; }

    // What the login procedure and the settings window work with.
    LoginDeps loginDeps();
    SettingsDeps settingsDeps();

private:
    void wireHooks();
    void wireTimers();

    DeployConfig m_config;
    std::unique_ptr<Platform> m_platform;
    AssemblySeams m_seams;
    QString m_programFile;
    AppState m_app;
    Tmysession m_mysession;
    IniDocument m_linecatalog;
    Preferences m_prefs;
    MainTimers m_timers;
    std::unique_ptr<SecretBox> m_secrets;
    // Before the owners that write to it.
    std::unique_ptr<ChangeJournal> m_journal;
    std::unique_ptr<DnsManager> m_dns;
    std::unique_ptr<RouteManager> m_routing;
    std::unique_ptr<LineLogic> m_lineLogic;
    std::unique_ptr<EmulatorLink> m_emulatorLink;
    std::unique_ptr<AccountForms> m_accountForms;

    std::unique_ptr<VersionReminder> m_reminder;
    std::unique_ptr<TunnelLogic> m_tunnel;
    std::unique_ptr<L2tpPreparation> m_l2tp;
    std::unique_ptr<LineSwitcher> m_switcher;
    std::unique_ptr<GameStatus> m_gameStatus;
    std::unique_ptr<GameLauncher> m_gameLauncher;
    std::unique_ptr<MainLifecycle> m_lifecycle;
    std::unique_ptr<AccountPages> m_accountPages;
    // After the tunnel: its threads are joined before the connection values go.
    std::unique_ptr<SessionChecks> m_checks;
    // Last: joined before the session it writes goes away.
    WorkerThread m_domaincheckthread;
};

} // namespace vc
