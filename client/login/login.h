#pragma once

#include "client/base/appstate.h"
#include "client/base/view.h"
#include "client/common/deployconfig.h"
#include "client/common/inidocument.h"
#include "client/service/session.h"

#include <QString>
#include <functional>

namespace vc {

class JsonReader;
class Registry;
class Shell;
class SecretBox;
class VersionReminder;

// What the login procedure reads from and does to the login window.
class LoginView : public MessageView {
public:
    virtual QString userText() const = 0;     // edt_user, untrimmed
    virtual QString passText() const = 0;     // edt_pass, untrimmed
    virtual bool agreeChecked() const = 0;    // myagree
    virtual bool rememberChecked() const = 0; // chkpass
    virtual int langItem() const = 0;         // item index of lang, -1 when none
    virtual void focusUser() = 0;
    virtual void focusPassword() = 0;
    // Label3: shown with the text; `windowColour` paints it in the system window colour.
    virtual void showStatus(const QString& text, bool windowColour) = 0;
    virtual void hideStatus() = 0;
    virtual void repaintNow() = 0;
    // Form6, modal; its buttons set the session's `updatechoice`.
    virtual void showUpdateWindow() = 0;
    virtual void closeLogin() = 0; // ends the login window (its result is `loginok`)
    // The user closed the window while a request ran: the login stops there.
    virtual bool closed() const = 0;
    virtual void quitApplication() = 0; // the application ends when control returns to its loop
};

struct LoginDeps {
    const DeployConfig& config;
    Tmysession& mysession;
    AppState& app;
    Registry& registry;
    Shell& shell;
    SecretBox& secrets;
    IniDocument& linecatalog;
    VersionReminder& reminder;
    // Where the updater program is looked for: the current directory, then the program's folder.
    std::function<QString()> updaterPath;
};

// The login button of the login window. Its requests run beside the window
// thread, which keeps running its event loop meanwhile (see runAside).
class LoginProcedure {
public:
    LoginProcedure(LoginDeps deps, LoginView& view);
    void btn_loginClick();

private:
    LoginDeps d;
    LoginView& view;
};

// The seed domain check, run on `domaincheckthread`.
void domaincheckthreadExecute(const DeployConfig& config, Tmysession& mysession);

// What the main window shows once the login has succeeded.
struct PostLoginDisplay {
    QString versioninfolabel;
    QString usernamelabel;
    QString usertimelabel;
    QString userrzText;
    int userrzPointSize = 9;
    bool userrzVerified =
        false; // lime and inert when true; red, hand cursor, opens real-name page otherwise
    QString statuslabel;
    QString localiplabel;
    bool showTraySettings = false; // N16
};
PostLoginDisplay postLoginDisplay(const SessionFields& session, const QString& ownVersion,
                                  int langindex);

} // namespace vc
