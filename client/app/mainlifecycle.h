#pragma once

#include "client/app/appstate.h"
#include "client/app/maintimers.h"
#include "client/app/view.h"
#include "client/common/deployconfig.h"
#include "client/service/session.h"

#include <QString>
#include <functional>

namespace vc {

class BrowserData;
class Registry;
class Shell;

// What the life cycle reads from and does to the main window.
class MainView : public MessageView {
public:
    virtual QString ipAddrText() const = 0; // IPAddrTxt
    virtual int areaItemIndex() const = 0;  // AreaTxt2, -1 when none
    virtual int lineItemIndex() const = 0;  // IPAddrTxt, -1 when none
    virtual QString gamefilepathText() const = 0;
    virtual void setGamefilepathText(const QString& text) = 0;
    virtual bool aichoseChecked() const = 0;
    virtual void setAichoseChecked(bool checked) = 0;
    virtual void setLinelabel(const QString& text) = 0;
    // leftbtn1..leftbtn4 (`index` 1..4).
    virtual void setSideButton(int index, const QString& caption, bool visible) = 0;
    virtual void navigateWeb1(const QString& address) = 0;
    virtual void navigateWeb2(const QString& address) = 0;
    virtual void reloadWeb2() = 0;
    virtual void minimizeToTray() = 0; // the system minimise command
    virtual void restoreFromTray() = 0;
    virtual void closeWindow() = 0; // asks the window to close (runs the close prompt)
    // `btn_conn` is shown and enabled: a connect is offered to the user.
    virtual bool connectOffered() const = 0;
    virtual void disableTray() = 0;
    virtual void copyToClipboard(const QString& text) = 0;
    // A short note in `statuslabel` (red): something the user asked for did not happen.
    virtual void showFailure(const QString& text) = 0;
    // Windows opened from the menus: created anew, modal, destroyed on close.
    virtual void openRegistration() = 0;
    virtual void openPasswordChange() = 0;
    virtual void openSettings() = 0;
    // Ends the process at once; nothing after it runs.
    virtual void endProcess(int code) = 0;
};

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
