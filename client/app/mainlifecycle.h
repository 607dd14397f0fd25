#pragma once

#include "client/base/appstate.h"
#include "client/base/maintimers.h"
#include "client/base/mainview.h"
#include "client/base/view.h"
#include "client/common/deployconfig.h"
#include "client/service/session.h"

#include <QString>
#include <functional>

namespace vc {

class BrowserData;
class Identity;
class Registry;
class Shell;

// Steps that later features fill in. An empty member does nothing; a mark that
// is empty reads as not set. A step reports failure by throwing or returning false.
struct MainHooks {
    std::function<bool()> restoreselection;
    std::function<void()> selectFirstArea; // select area 0 and apply the area change
    std::function<void()> areaClick;       // click the remembered area button again
    std::function<void(const QString& name)> focusline;
    std::function<void()> probeCurrentLine; // single-line latency probe
    // The start-up read of the local DNS servers; it sets `dnsstate` itself.
    std::function<void()> startupDnsRead;
    // The stored DNS choice read by the reveal, for the values the connect uses.
    std::function<void(const QString& dnsindex, const QString& vpndns)> dnsChoice;
    std::function<void()> releasehotkey;
    // Puts back every route and DNS server the session changed, in the close's order.
    std::function<void()> closeCleanup;
    std::function<void()> hangupdial;
    std::function<void()> freeDialObjects;

    std::function<void()> connect;    // btn_connClick
    std::function<void()> disconnect; // the disconnect procedure
    std::function<void()> flushline;  // N14
    std::function<void()> forceL2tp;  // L2TPQ1
    std::function<void()> onechangeline;
    std::function<void()> speedTestSelected; // N17
};

struct MainDeps {
    const DeployConfig& config;
    Tmysession& mysession;
    AppState& app;
    Registry& registry;
    Shell& shell;
    BrowserData& browser;
    const Identity& identity;
    MainTimers& timers;
    QString programFileName; // for the browser emulation value
};

// The main window's life cycle: reveal after login, page check, close prompt,
// shutdown, side buttons and menu actions.
class MainLifecycle {
public:
    MainLifecycle(MainDeps deps, MainView& view, MainHooks hooks = {});

    MainHooks& hooks() { return h; }

    void FormShow();
    void mainshowTimer();
    void webtimeTimer();
    void FormKeyPress(int key);
    bool FormCloseQuery(); // true when the close may go on
    void FormClose();
    void leftbtnClick(int index); // 1..4

    void N3Click();  // account site
    void N11Click(); // registration
    void N4Click();  // password change
    void N14Click(); // refresh lines
    void N15Click(); // settings
    void N16Click(); // settings (tray)
    void L2TPQ1Click();
    void onechangelineClick();
    void N9Click();    // show main window
    void N7Click();    // exit
    void N5Click();    // connect
    void N6Click();    // disconnect
    void aboutClick(); // N1, N8
    void N17Click();
    void N18Click();
    void N19Click();

    // The DNS choice read by the reveal.
    const QString& dnsindex() const { return m_dnsindex; }
    const QString& vpndns() const { return m_vpndns; }

    // "http://web_domainname/.../maintop.htm" with the session's host (the seed
    // host while the service has named none).
    QString bannerAddress() const;
    // The game page for a browser major version, with the user's query.
    QString gamePageAddress(int majorVersion) const;

private:
    // Opens an address of the service or the site; tells the user when nothing opened.
    void openAddress(const QString& address);
    void revealSelection();
    void revealSettings();
    void revealPages();
    void saveSelections();

    MainDeps d;
    MainView& view;
    MainHooks h;
    QString m_dnsindex;
    QString m_vpndns;
};

// The close prompt's question for a language.
QString closePromptText(int langindex);

} // namespace vc
