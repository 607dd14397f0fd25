/*
 * Drives the main window from its first show to process exit, reading and writing through the
 * shared dependencies. Window work goes to the MainView and feature work to the MainHooks
 * callbacks. A show marks firstshow and starts the mainshow timer; its tick reveals the selection,
 * the stored settings and the web pages, and the web timer then reloads the game page unless the
 * stored check value matches. A close asks first while the tunnel is up, then saves the choices,
 * runs the cleanup hooks in a fixed order and ends the process. Most menu and button handlers
 * forward to a hook or a view call.
 */
#include "client/app/mainlifecycle.h"

#include "client/base/guarded.h"
#include "client/common/browserhelpers.h"
#include "client/common/langtext.h"
#include "client/platform/browserdata.h"
#include "client/platform/registry.h"
#include "client/platform/shell.h"
#include "client/service/endpoints.h"

#include <QFile>
#include <array>

namespace vc {

namespace {

// Relative key used for every read in this file, under either hive.
const QString kKey = QStringLiteral("Software\\velocorclient");
// Key that saveSelections creates and writes under the local-machine hive.
const QString kMachineKey = QStringLiteral("\\SOFTWARE\\velocorclient");

// Calls a hook only when it is set, so an empty MainHooks member does nothing.
void run(const std::function<void()>& fn) {
    if (fn)
        fn();
}

// A missing value gives an empty text and an integer gives its decimal text, so a stored 3 and a
// stored "3" read the same.
QString readText(const Registry& registry, Hive hive, const QString& name) {
    const auto value = registry.readValue(hive, kKey, name);
    if (!value)
        return {};
    if (value->kind == RegValue::Kind::Integer)
        return QString::number(value->integer);
    return value->text;
}

// Integers are true when non-zero. Texts are true unless, once trimmed, they are empty, "0" or any
// case of "false", so " False " is false and "yes" is true.
bool asBool(const RegValue& value) {
    if (value.kind == RegValue::Kind::Integer)
        return value.integer != 0;
    const QString t = value.text.trimmed();
    return !t.isEmpty() && t != QLatin1String("0") &&
           t.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

} // namespace

QString closePromptText(int langindex) {
    return langText(langindex,
                    QStringLiteral("Network is connected, are you sure you want to close it?"),
                    QStringLiteral("VPN正在连接,关闭将断开VPN连接,您确定要关闭吗"));
}

MainLifecycle::MainLifecycle(MainDeps deps, MainView& v, MainHooks hooks)
    : d(std::move(deps)), view(v), h(std::move(hooks)) {}

QString MainLifecycle::bannerAddress() const {
    HostValues hosts = d.mysession.hosts();
    // With no host from the service yet, the config's seed host fills the placeholder, so the
    // banner can load before the session names its host.
    if (hosts.webdomainname.isEmpty())
        hosts.webdomainname = seedHostValue(d.config);
    return fillPlaceholders(kMainTopPage, hosts);
}

QString MainLifecycle::gamePageAddress(int majorVersion) const {
    const SessionFields s = d.mysession.snapshot();
    // Versions above 9 use gamewebpage and any other uses gamewebpage2, including the 0 given for
    // an unreadable version; major 11 picks the first, 9 the second.
    const QString& page = majorVersion > 9 ? s.gamewebpage : s.gamewebpage2;
    return page + gamePageQuery(s.loginuser, s.checkcode);
}

void MainLifecycle::FormShow() {
    // Once per run: a later show (a restore from the tray) must not read the DNS
    // servers again while the tunnel's are applied, nor reload the selection and pages.
    if (!d.app.firstshow.isEmpty())
        return;
    // Marks the first show as pending so the timer tick knows to do the one-time reveal.
    d.app.firstshow = QStringLiteral("2");
    d.timers.mainshow.setSingleShot(true);
    d.timers.mainshow.start();
}

void MainLifecycle::mainshowTimer() {
    // Only the tick after the first show restores the selection and settings. The pages are
    // refreshed on any tick, after which the mark becomes "1" and FormShow stays a no-op.
    if (d.app.firstshow == QLatin1String("2")) {
        revealSelection();
        revealSettings();
    }
    revealPages();
    d.app.firstshow = QStringLiteral("1");
    d.timers.mainshow.stop();
}

void MainLifecycle::revealSelection() {
    // Counts as restored when no restore hook is set or it reports success; otherwise the first
    // area is selected instead.
    const bool restored = guarded([&] { return !h.restoreselection || h.restoreselection(); });
    if (!restored)
        guarded([&] {
            run(h.selectFirstArea);
            return true;
        });

    // An empty list focuses nothing; a failure here does not stop the reveal.
    guarded([&] {
        run(h.areaClick);
        if (h.focusline)
            h.focusline(view.ipAddrText());
        return true;
    });

    // Read after the focus step so the label shows the line that step left selected.
    const QString line = view.ipAddrText();
    view.setLinelabel(
        langText(d.app.langindex, QStringLiteral("Line:"), QStringLiteral("当前节点：")) + line);
}

void MainLifecycle::revealSettings() {
    guarded([&] {
        run(h.probeCurrentLine);
        return true;
    });
    guarded([&] {
        run(h.startupDnsRead);
        return true;
    });
    guarded([&] {
        // An empty index or "1" clears the DNS value, while any other index, such as "2", also
        // reads selectdnsvalue. The pair is kept for the dnsindex and vpndns accessors and handed
        // to the hook.
        m_dnsindex = readText(d.registry, Hive::CurrentUser, QStringLiteral("selectdnsindex"));
        if (!m_dnsindex.isEmpty() && m_dnsindex != QLatin1String("1"))
            m_vpndns = readText(d.registry, Hive::CurrentUser, QStringLiteral("selectdnsvalue"));
        else
            m_vpndns.clear();
        if (h.dnsChoice)
            h.dnsChoice(m_dnsindex, m_vpndns);
        return true;
    });
    guarded([&] {
        const QString path =
            readText(d.registry, Hive::LocalMachine, QStringLiteral("gamefilepath"));
        // An empty stored path leaves the view's current text in place.
        if (!path.isEmpty())
            view.setGamefilepathText(path);
        return true;
    });
    guarded([&] {
        const auto saved =
            d.registry.readValue(Hive::LocalMachine, kKey, QStringLiteral("saveaichose"));
        // A missing value unchecks the box rather than leaving it as it was.
        view.setAichoseChecked(saved && asBool(*saved));
        return true;
    });
}

void MainLifecycle::revealPages() {
    guarded([&] {
        const SessionFields s = d.mysession.snapshot();
        // Pointers into the local snapshot stay valid for the loop because s lives to the end of
        // this block.
        const std::array<std::pair<const QString*, int>, 4> buttons{{
            {&s.leftbtn1txt, 1},
            {&s.leftbtn2txt, 2},
            {&s.leftbtn3txt, 3},
            {&s.leftbtn4txt, 4},
        }};
        // A button is shown only when its text is non-empty; indexes 1..4 match the URLs that
        // leftbtnClick opens.
        for (const auto& [text, index] : buttons)
            view.setSideButton(index, *text, !text->isEmpty());

        view.navigateWeb1(bannerAddress());
        // The pre-page loads first. The game page replaces it once the browser emulation is set
        // and the version is read.
        view.navigateWeb2(s.gamewebpre);
        // Single shot, so webtimeTimer runs once per reveal.
        d.timers.webtime.setSingleShot(true);
        d.timers.webtime.start();

        setBrowserEmulation(d.registry, d.browser, d.identity, d.programFileName);
        // A version that cannot be read counts as 0.
        const int major = browserMajorVersion(browserVersion(d.browser)).value_or(0);
        view.navigateWeb2(gamePageAddress(major));
        return true;
    });
}

void MainLifecycle::webtimeTimer() {
    d.timers.webtime.stop();
    // The reload is skipped only when the page check has stored exactly "2022".
    if (d.app.web2check != QLatin1String("2022"))
        guarded([&] {
            view.reloadWeb2();
            return true;
        });
}

void MainLifecycle::FormKeyPress(int key) {
    // Only where the connect button itself could be pressed: never while a tunnel is
    // up or being dialled.
    if (key == 13 && view.connectOffered())
        run(h.connect);
}

bool MainLifecycle::FormCloseQuery() {
    // With no tunnel up the close goes ahead without a prompt.
    if (!d.app.vpnconnected)
        return true;
    const MsgResult answer = view.messageBox(closePromptText(d.app.langindex), MsgIcon::Question,
                                             MsgButtons::YesNo, d.app.title);
    if (answer == MsgResult::Yes)
        return true;
    // Any answer but Yes keeps the process alive in the tray and cancels the close.
    view.minimizeToTray();
    return false;
}

void MainLifecycle::saveSelections() {
    Registry& r = d.registry;
    // If the key cannot be created nothing is written.
    if (!r.createKey(Hive::LocalMachine, kMachineKey))
        return;
    // The writes run in the order listed and the && chain stops at the first false, so a refused
    // area index leaves the three values after it unwritten.
    const auto write = [&](const QString& name, const RegValue& value) {
        return r.writeValue(Hive::LocalMachine, kMachineKey, name, value);
    };
    // A refused write skips the rest, as a failing registry call would.
    (void)(write(QStringLiteral("AREACombobox2"),
                 RegValue::ofText(QString::number(view.areaItemIndex()))) &&
           write(QStringLiteral("IPCombobox2"),
                 RegValue::ofText(QString::number(view.lineItemIndex()))) &&
           write(QStringLiteral("gamefilepath"), RegValue::ofText(view.gamefilepathText())) &&
           write(QStringLiteral("saveaichose"), RegValue::ofInteger(view.aichoseChecked())));
}

void MainLifecycle::FormClose() {
    // Selections are saved only after a successful login, so a window closed from the login never
    // overwrites them.
    if (d.app.loginok)
        guarded([&] {
            saveSelections();
            return true;
        });
    guarded([&] {
        run(h.releasehotkey);
        return true;
    });
    d.app.speedtesting = false;

    // Each step is guarded on its own so one that fails does not skip the rest. The route and DNS
    // cleanup runs before the hang-up, and the hang-up before the tray is disabled.
    guarded([&] {
        run(h.closeCleanup);
        return true;
    });
    guarded([&] {
        run(h.hangupdial);
        return true;
    });
    guarded([&] {
        view.disableTray();
        return true;
    });
    // Removing an absent file just fails, and the result is ignored.
    QFile::remove(d.app.programdir + QStringLiteral("delroute.bat"));
    QFile::remove(d.app.programdir + QStringLiteral("route.bat"));
    guarded([&] {
        run(h.freeDialObjects);
        return true;
    });
    // Reached on every path through the close, with exit code 0.
    view.endProcess(0);
}

void MainLifecycle::leftbtnClick(int index) {
    const SessionFields s = d.mysession.snapshot();
    const QString* urls[] = {&s.leftbtn1url, &s.leftbtn2url, &s.leftbtn3url, &s.leftbtn4url};
    // Indexes outside 1..4 do nothing, and so does an empty URL for a valid index.
    if (index < 1 || index > 4)
        return;
    const QString& url = *urls[index - 1];
    if (!url.isEmpty())
        openAddress(url);
}

void MainLifecycle::openAddress(const QString& address) {
    // Success from the shell ends here; a false return shows the localized "Cannot open" text
    // followed by the address.
    if (d.shell.openAddress(address))
        return;
    view.showFailure(
        langText(d.app.langindex, QStringLiteral("Cannot open "), QStringLiteral("无法打开 ")) +
        address);
}

void MainLifecycle::N3Click() {
    openAddress(accountSiteAddress(d.config));
}

void MainLifecycle::N11Click() {
    view.openRegistration();
}

void MainLifecycle::N4Click() {
    view.openPasswordChange();
}

void MainLifecycle::N14Click() {
    run(h.flushline);
}

void MainLifecycle::N15Click() {
    view.openSettings();
}

void MainLifecycle::N16Click() {
    view.openSettings();
}

void MainLifecycle::L2TPQ1Click() {
    run(h.forceL2tp);
}

void MainLifecycle::onechangelineClick() {
    run(h.onechangeline);
}

void MainLifecycle::N9Click() {
    view.restoreFromTray();
}

void MainLifecycle::N7Click() {
    // Disconnecting first means the close prompt has nothing to ask.
    if (d.app.vpnconnected)
        run(h.disconnect);
    view.closeWindow();
}

void MainLifecycle::N5Click() {
    run(h.connect);
}

void MainLifecycle::N6Click() {
    run(h.disconnect);
}

void MainLifecycle::aboutClick() {
    const int lang = d.app.langindex;
    view.messageBox(
        langText(lang, QStringLiteral("Velocor Acceler"), QStringLiteral("Velocor加速器")),
        MsgIcon::None, MsgButtons::Ok,
        langText(lang, QStringLiteral("About"), QStringLiteral("关于")));
}

void MainLifecycle::N17Click() {
    run(h.speedTestSelected);
}

void MainLifecycle::N18Click() {
    // Same connect hook as N5, reached from the line panel's connect request.
    run(h.connect);
}

void MainLifecycle::N19Click() {
    view.copyToClipboard(view.ipAddrText());
}

} // namespace vc
