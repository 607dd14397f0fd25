#pragma once

#include "client/base/view.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace vc {

struct AppState;
struct Preferences;
class DnsManager;
class Registry;
class Tmysession;

// The tick boxes of the settings window.
enum class SettingsCheck {
    aclcheck,
    acldelcheck,
    shortcutkeycheck,
    shortcutdelcheck,
    redialcheck,
    stoplocalcheck,
    taskmincheck,
};

// The edits of the settings window.
enum class SettingsEdit { acltime, redialtime, dnsiptxt };

// sGroupBox1..sGroupBox4; the DNS group is never hidden or locked.
enum class SettingsGroup { sGroupBox1 = 1, sGroupBox2, sGroupBox3, sGroupBox4 };

// What the settings logic reads from and does to `TForm7`.
class SettingsView : public MessageView {
public:
    virtual bool checked(SettingsCheck box) const = 0;
    virtual void setChecked(SettingsCheck box, bool on) = 0;
    virtual QString text(SettingsEdit edit) const = 0;
    virtual void setText(SettingsEdit edit, const QString& text) = 0;
    virtual QString shortcutnameText() const = 0; // the key box
    virtual void setShortcutnameText(const QString& text) = 0;
    // The ticked DNS option, 1..6 (`SettingsLogic::kDnsOption...`); 0 when none.
    virtual int dnsOption() const = 0;
    virtual void setDnsOption(int option) = 0;
    virtual void setGroupVisible(SettingsGroup group, bool visible) = 0;
    // Disabled: the group with all its controls, the labels greyed.
    virtual void setGroupEnabled(SettingsGroup group, bool enabled) = 0;
    // `control` is an object name of the window; "Form7" is the window caption.
    virtual void setCaption(const QString& control, const QString& text) = 0;
    virtual void closeWindow() = 0;
};

struct SettingsDeps {
    AppState& app;
    Tmysession& mysession;
    Registry& registry;
    DnsManager& dns;
    Preferences& prefs;
    // Registers the line-change hot key; only called with one of `kHotKeyNames`.
    std::function<void(const QString& keyName)> SetHotKeyClick;
    // Unregisters it from the main window and deletes its atom.
    std::function<void()> releasehotkey;
};

// The settings window's logic: loads the stored preferences into the window and
// the runtime values, validates and stores them on OK.
class SettingsLogic {
public:
    static constexpr int kDnsOptionDefault = 1;
    static constexpr int kDnsOptionGoogle = 2;
    static constexpr int kDnsOptionAli = 3;
    static constexpr int kDnsOptionOpenDns = 4;
    static constexpr int kDnsOptionSecure = 5;
    static constexpr int kDnsOptionCustom = 6;

    SettingsLogic(SettingsDeps deps, SettingsView& view);

    // Loads every preference; a failing step leaves its controls as designed.
    void FormCreate();
    // Captions, the groups the session allows, the lock while connected.
    void FormShow();
    // Validates, applies and stores; true when everything was stored and the
    // window was closed.
    bool sButton1Click();
    void sButton2Click();

    // The key names the hot key accepts, in the key box's order.
    static const QStringList& hotKeyNames();
    // The server list of a fixed DNS option; empty for the default and custom ones.
    static QString dnsServers(int option);

private:
    bool warn(const QString& english, const QString& chinese);
    // Empty check, whole-number check and lower bound of one interval edit.
    bool checkInterval(SettingsEdit edit, int minimum, const QString& emptyEn,
                       const QString& emptyZh, const QString& lowEn, const QString& lowZh);
    void applyHotKey();

    SettingsDeps d;
    SettingsView& view;
};

// (object name, caption) of every captioned control for an interface language.
std::vector<std::pair<QString, QString>> settingsCaptions(int langindex);

} // namespace vc
