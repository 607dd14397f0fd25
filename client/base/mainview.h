#pragma once

#include "client/base/view.h"

#include <QString>

namespace vc {

// What logic reads from and does to the main window.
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

} // namespace vc
