/*
 * Builds the client in two stages. The constructor makes everything that needs no window: the
 * platform (built from the configuration when none is given), the change journal, the secret
 * store, the DNS and route owners sharing one tunnel-address source, the line logic, the optional
 * emulator link and the account forms. attachViews then builds the parts that talk to windows.
 * wireHooks and wireTimers connect their callbacks and timer timeouts through raw pointers into
 * these owners. The destructor resets the view-bound parts in a fixed order before the remaining
 * members are destroyed.
 */
#include "client/app/clientassembly.h"

#include "client/account/accountforms.h"
#include "client/account/accountpages.h"
#include "client/app/emulatorrequests.h"
#include "client/app/mainlifecycle.h"
#include "client/app/updaterlookup.h"
#include "client/common/secretbox.h"
#include "client/games/gamelaunch.h"
#include "client/games/gamestatus.h"
#include "client/lines/linelogic.h"
#include "client/platform/factory/makeplatform.h"
#include "client/platform/sim/emulatorlink.h"
#include "client/routing/changereplay.h"
#include "client/routing/dnsmanager.h"
#include "client/routing/routemanager.h"
#include "client/tunnel/connectprocedure.h"
#include "client/tunnel/l2tpprep.h"
#include "client/tunnel/lineswitcher.h"
#include "client/tunnel/sessionchecks.h"
#include "client/tunnel/tunnellogic.h"
#include "client/update/versioncheck.h"

#include <QDir>
#include <stdexcept>

namespace vc {

namespace {

// Makes the folder absolute and ending in '/'. For example, "bin" from a working folder /opt/vc
// gives "/opt/vc/bin/". An empty folder stays empty instead of turning into the working folder.
QString withSeparator(const QString& dir) {
    if (dir.isEmpty())
        return dir;
    const QString absolute = QDir(dir).absolutePath();
    // A result that already ends in '/', such as "/", is kept as is.
    return absolute.endsWith(QLatin1Char('/')) ? absolute : absolute + QLatin1Char('/');
}

} // namespace

// The worker's body captures this and reads m_config and m_mysession. Both are declared earlier,
// so they are built before the worker.
ClientAssembly::ClientAssembly(ClientSetup setup)
    : m_config(std::move(setup.config)), m_platform(std::move(setup.platform)),
      m_seams(std::move(setup.seams)), m_programFile(std::move(setup.programFile)),
      m_domaincheckthread([this] { domaincheckthreadExecute(m_config, m_mysession); }) {
    // Everything below dereferences m_platform, so it is filled here when the setup gave none.
    if (!m_platform)
        m_platform = makePlatform(backendChoiceFor(m_config));
    // Undoes what a killed run left changed, before anything reads the machine.
    m_journal = startChangeJournal(m_config, *m_platform);
    // The simulated dial-up service offers mode two wherever it is the dial-up
    // backend: the key a Windows machine has for it is there.
    if (m_platform->machine && m_config.rasBackend == QLatin1String("sim"))
        m_platform->registry->createKey(Hive::LocalMachine, QString(ConnectProcedure::kRasManKey));
    // programdir is either empty or ends in '/'.
    m_app.programdir = withSeparator(setup.programDir);
    // The secret store is built over the platform's key source, so the platform must exist first.
    m_secrets = std::make_unique<SecretBox>(*m_platform->keys);

    // The tunnel's client address comes with the dial; none before the tunnel exists.
    const auto tunnelAddress = [this] {
        // m_tunnel is made only in attachViews, so until then DNS and routing get an empty
        // address. The lambda reads m_tunnel at each call, not once.
        return m_tunnel ? m_tunnel->monitor().clientAddress() : QString();
    };
    // DNS comes before routing, which takes it by reference.
    m_dns = std::make_unique<DnsManager>(*m_platform->registry, *m_platform->routes, m_app,
                                         tunnelAddress);
    m_routing =
        std::make_unique<RouteManager>(*m_platform->routes, *m_dns, m_mysession, tunnelAddress);
    // Both owners record their changes in the journal. The journal is declared before them, so it
    // is destroyed after them.
    m_dns->attachJournal(m_journal.get());
    m_routing->attachJournal(m_journal.get());
    // The line logic shares Timer1 and the route info owned by routing. The empty braces leave
    // that member at its default.
    m_lineLogic = std::make_unique<LineLogic>(LineLogicDeps{m_app,
                                                            m_mysession,
                                                            *m_platform->registry,
                                                            m_linecatalog,
                                                            m_routing->routeinfo(),
                                                            *m_platform->icmp,
                                                            m_timers.Timer1,
                                                            {},
                                                            m_seams.echoEngine});

    // The simulated dial-up service asks the emulator's tunnel servers only where the
    // configuration names them; otherwise it answers dials itself.
    if (m_platform->machine && !m_config.tunnels.host.isEmpty())
        m_emulatorLink = std::make_unique<EmulatorLink>(m_platform->machine, emulatorRequests(),
                                                        m_config.tunnels);
    // The id source captures these two raw pointers, not this, and reads through them at each
    // call.
    const RouteTable* routes = m_platform->routes.get();
    const Identity* identity = m_platform->identity.get();
    m_accountForms = std::make_unique<AccountForms>(
        RegistrationDeps{m_config, m_mysession, m_app,
                         [routes, identity] { return machineIdsOf(*routes, *identity); }},
        PasswordChangeDeps{m_config, m_app});
}

ClientAssembly::~ClientAssembly() {
    // The checks' threads end first; the switcher and the tunnel work on the lines
    // and the views and go next.
    m_checks.reset();
    // The remaining view-bound owners are reset one by one in this order, not left to reverse
    // declaration order.
    m_accountPages.reset();
    m_lifecycle.reset();
    m_gameLauncher.reset();
    m_gameStatus.reset();
    m_switcher.reset();
    m_l2tp.reset();
    m_tunnel.reset();
    // The line logic outlives this body, so its view pointer is cleared here explicitly.
    m_lineLogic->setView(nullptr);
}

void ClientAssembly::attachViews(MainView& main, TunnelView& tunnel, AccountView* account) {
    // Repeated calls do nothing. The test is whether the lifecycle has been made.
    if (viewsAttached())
        return;
    Platform& p = *m_platform;
    // loginDeps dereferences the reminder, so it works only once this line has run.
    m_reminder =
        std::make_unique<VersionReminder>(m_mysession, m_config.version, m_timers.vercheck, main);
    // The tunnel takes the line logic's catalog and probes, the shared timers, both views and the
    // seams. Empty seams keep the real behaviour.
    m_tunnel = std::make_unique<TunnelLogic>(
        TunnelDeps{m_config, m_app, m_mysession, m_prefs, *m_routing, *m_dns, m_lineLogic->lines(),
                   m_lineLogic->probes(), *p.ras, *p.registry, *p.identity, m_timers, tunnel, main,
                   m_seams.delay, m_seams.sleep, m_seams.now, m_seams.post});
    m_l2tp = std::make_unique<L2tpPreparation>(*p.registry, *p.services, *p.processes, main, m_app,
                                               m_seams.delay);
    // The switcher wraps the tunnel, so it is made after it.
    m_switcher = std::make_unique<LineSwitcher>(*m_tunnel, *p.browser, *p.hotKey);
    m_gameStatus =
        std::make_unique<GameStatus>(m_routing->routeinfo(), m_app, tunnel, m_timers.gametime);
    m_gameLauncher = std::make_unique<GameLauncher>(m_app, *p.shell, main);
    m_lifecycle = std::make_unique<MainLifecycle>(MainDeps{m_config, m_mysession, m_app,
                                                           *p.registry, *p.shell, *p.browser,
                                                           *p.identity, m_timers, m_programFile},
                                                  main);
    TunnelLogic* t = m_tunnel.get();
    const MainTimers* tm = &m_timers;
    // The callbacks disconnect the tunnel and close the main window. The busy test is true while a
    // connect runs or the dial-up check timer is active.
    m_checks = std::make_unique<SessionChecks>(
        SessionCheckDeps{m_config,
                         m_app,
                         m_mysession,
                         *p.ras,
                         t->session(),
                         tunnel,
                         main,
                         account,
                         [t] { t->disconnector().btn_disconnClick(); },
                         [&main] { main.closeWindow(); },
                         [t, tm] { return t->connect().running() || tm->dialupcheck.isActive(); },
                         {},
                         m_seams.now});
    SessionChecks* checks = m_checks.get();
    // The account pages start the checks' background thread through the captured pointer.
    m_accountPages = std::make_unique<AccountPages>(
        m_config, m_mysession, [checks] { checks->backcheckthread().execute(); });
    // Hooks and timers are wired last because they reach into every owner made above.
    wireHooks();
    wireTimers();
}

void ClientAssembly::wireHooks() {
    TunnelLogic* t = m_tunnel.get();
    LineSwitcher* sw = m_switcher.get();
    L2tpPreparation* l2tp = m_l2tp.get();
    // The tunnel's hooks are filled in after it is built, because the L2TP preparation, the
    // switcher and the checks all come after the tunnel.
    t->deps().preparel2tp = [l2tp] { l2tp->preparel2tp(); };
    t->deps().autochangelineTimer = [sw] { sw->autochangelineTimer(); };
    SessionChecks* checks = m_checks.get();
    // A refused start, for example while the address display still runs, becomes an exception
    // thrown out of the tunnel's call.
    t->deps().startIpshow = [checks] {
        if (!checks->ipshowthread().execute())
            throw std::runtime_error("the address display is still running");
    };
    t->deps().resetReminderCount = [checks] { checks->resetReminderCount(); };

    LineCatalog& lines = m_lineLogic->lines();
    LineProbes& probes = m_lineLogic->probes();
    SpeedTest& speed = m_lineLogic->speedTest();
    RouteManager& routing = *m_routing;
    DnsManager& dns = *m_dns;
    // These hooks hold references into the line logic, routing and DNS. Those are destroyed after
    // the lifecycle, which the destructor resets in its body.
    MainHooks& h = m_lifecycle->hooks();
    h.restoreselection = [&lines] { return lines.restoreselection(); };
    h.selectFirstArea = [&lines] { lines.selectFirstArea(); };
    h.areaClick = [&lines] { lines.clickzz(); };
    h.focusline = [&lines](const QString& name) { focusline(lines.vt1(), name); };
    h.probeCurrentLine = [&probes] { probes.pingthreadoneExecute(); };
    h.flushline = [&lines] { lines.flushlineClick(); };
    h.speedTestSelected = [&speed] { speed.cesuClick(); };
    h.startupDnsRead = [&dns] { dns.startupRead(); };
    // The index is stored in the preferences first, then the server list goes to DNS.
    h.dnsChoice = [this, &dns](const QString& index, const QString& servers) {
        m_prefs.dnsindex = index;
        dns.setVpndns(servers);
    };
    h.closeCleanup = [&routing] { routing.closeCleanup(); };
    h.connect = [t] { t->connect().btn_connClick(); };
    h.disconnect = [t] { t->disconnector().btn_disconnClick(); };
    h.hangupdial = [t] { t->disconnector().hangupdial(); };
    h.forceL2tp = [l2tp] { l2tp->L2TPQ1Click(); };
    h.onechangeline = [sw] { sw->onechangelineClick(); };
    h.releasehotkey = [sw] { sw->releasehotkey(); };
}

void ClientAssembly::wireTimers() {
    MainLifecycle* life = m_lifecycle.get();
    MainTimers& tm = m_timers;
    // Handlers connect without a context object, so each runs on every timeout for as long as its
    // timer exists.
    const auto on = [](QTimer& timer, std::function<void()> handler) {
        QObject::connect(&timer, &QTimer::timeout, std::move(handler));
    };
    on(tm.mainshow, [life] { life->mainshowTimer(); });
    on(tm.webtime, [life] { life->webtimeTimer(); });
    VersionReminder* reminder = m_reminder.get();
    on(tm.vercheck, [reminder] { reminder->vercheckTimer(); });
    // The tunnel exists by now because wireTimers is called only from attachViews.
    DialMonitor* monitor = &m_tunnel->monitor();
    on(tm.dialupstatus, [monitor] { monitor->dialupstatusTimer(); });
    on(tm.dialupcheck, [monitor] { monitor->dialupcheckTimer(); });
    on(tm.Timer2, [monitor] { monitor->Timer2Timer(); });
    on(tm.rast12, [monitor] { monitor->rast12Timer(); });
    LineSwitcher* sw = m_switcher.get();
    on(tm.autodialstatus, [sw] { sw->autodialstatusTimer(); });
    on(tm.autochangeline, [sw] { sw->autochangelineTimer(); });
    on(tm.onechangetime, [sw] { sw->onechangetimeTimer(); });
    SessionChecks* checks = m_checks.get();
    on(tm.statuscheck, [checks] { checks->statuscheckTimer(); });
    on(tm.datecheck, [checks] { checks->datecheckTimer(); });
    // The demo's configuration may shorten the two periods to watch them work.
    if (m_config.demoStatuscheckSeconds > 0)
        tm.statuscheck.setInterval(m_config.demoStatuscheckSeconds * 1000);
    // Seconds become milliseconds: a value of 5 gives a 5000 ms period. Zero or less keeps the
    // timer's own interval.
    if (m_config.demoDatecheckSeconds > 0)
        tm.datecheck.setInterval(m_config.demoDatecheckSeconds * 1000);
    GameStatus* game = m_gameStatus.get();
    on(tm.gametime, [game] { game->gametimeTimer(); });
}

LoginDeps ClientAssembly::loginDeps() {
    // programDir is copied now, and the updater lookup also reads the current working folder at
    // the time it is called.
    const QString programDir = m_app.programdir;
    // This dereferences the reminder, so call it only after attachViews.
    return LoginDeps{m_config,
                     m_mysession,
                     m_app,
                     *m_platform->registry,
                     *m_platform->shell,
                     *m_secrets,
                     m_linecatalog,
                     *m_reminder,
                     [programDir] { return findUpdater(QDir::currentPath(), programDir); }};
}

SettingsDeps ClientAssembly::settingsDeps() {
    // The switcher pointer is null before attachViews, so these callbacks may run only once the
    // views are attached.
    LineSwitcher* sw = m_switcher.get();
    return SettingsDeps{m_app,
                        m_mysession,
                        *m_platform->registry,
                        *m_dns,
                        m_prefs,
                        [sw](const QString& key) { sw->SetHotKeyClick(key); },
                        [sw] { sw->releasehotkey(); }};
}

} // namespace vc
