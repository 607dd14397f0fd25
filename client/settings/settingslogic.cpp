/*
 * Backs the advanced-settings window: it loads stored choices from one registry key into the view,
 * keeps the Preferences record and the DNS manager in step with the boxes, and writes everything
 * back on OK. FormCreate runs five separately guarded steps, and each step copies the boxes, not
 * the registry, into prefs. FormShow sets captions and locks the feature groups while the tunnel
 * is up. sButton1Click applies the DNS choice first, then validates, stores and copies the rest,
 * and closes the window only when every step succeeded. applyHotKey registers or releases the
 * hotkey both after loading and after saving.
 */
#include "client/settings/settingslogic.h"

#include "client/base/appstate.h"
#include "client/base/guarded.h"
#include "client/common/langtext.h"
#include "client/common/stringtool.h"
#include "client/common/text.h"
#include "client/routing/dnsmanager.h"
#include "client/service/session.h"
#include "client/settings/preferences.h"

namespace vc {

namespace {

// Every stored value lives under this one key, and each load step and each save opens it afresh.
const QString kKey = QStringLiteral("Software\\velocorclient");

// Follows the Preferences convention of "2" for on and "1" for off, so Preferences::on(flag(true))
// holds.
QString flag(bool on) {
    return on ? QStringLiteral("2") : QStringLiteral("1");
}

// Ticks a box from its stored flag; returns the flag.
bool loadTick(strings& reg, SettingsView& view, const QString& name, SettingsCheck check) {
    reg.selectValue(name);
    const bool on = reg.readBool();
    view.setChecked(check, on);
    return on;
}

// An edit's stored text, loaded only while its feature is ticked.
void loadTextIf(bool on, strings& reg, SettingsView& view, const QString& name, SettingsEdit edit) {
    // When the feature is unticked, the edit keeps its designed text, and FormCreate then leaves
    // the matching prefs interval unchanged.
    if (!on)
        return;
    reg.selectValue(name);
    view.setText(edit, reg.readText());
}

} // namespace

SettingsLogic::SettingsLogic(SettingsDeps deps, SettingsView& v) : d(std::move(deps)), view(v) {}

// A function-local static built on the first call. contains compares case-sensitively, so "f6" is
// not one of the accepted names.
const QStringList& SettingsLogic::hotKeyNames() {
    static const QStringList names{
        QStringLiteral("F6"),  QStringLiteral("F7"),   QStringLiteral("F8"),
        QStringLiteral("F9"),  QStringLiteral("F10"),  QStringLiteral("F11"),
        QStringLiteral("F12"), QStringLiteral("HOME"), QStringLiteral("END")};
    return names;
}

// Only the four preset options have fixed lists; the default option, the custom option and any
// other number give an empty text.
QString SettingsLogic::dnsServers(int option) {
    switch (option) {
    case kDnsOptionGoogle:
        return QStringLiteral("8.8.8.8,8.8.4.4");
    case kDnsOptionAli:
        return QStringLiteral("223.5.5.5,223.6.6.6");
    case kDnsOptionOpenDns:
        return QStringLiteral("208.67.222.222,208.67.220.220");
    case kDnsOptionSecure:
        return QStringLiteral("114.114.114.119,114.114.115.119");
    default:
        return {};
    }
}

// Runs both at load and at save. Either callback may be unset, in which case that call is skipped.
// The box text goes into prefs even when it is not one of the accepted names.
void SettingsLogic::applyHotKey() {
    if (view.checked(SettingsCheck::shortcutkeycheck)) {
        d.prefs.shortcutkeycheck = flag(true);
        d.prefs.shortcutname = view.shortcutnameText();
        // The box is editable; anything but the nine names registers nothing.
        if (hotKeyNames().contains(d.prefs.shortcutname) && d.SetHotKeyClick)
            d.SetHotKeyClick(d.prefs.shortcutname);
    } else {
        d.prefs.shortcutkeycheck = flag(false);
        if (d.releasehotkey)
            d.releasehotkey();
    }
    // The clean-on-change flag is taken whether or not the hotkey is enabled.
    d.prefs.shortcutdelcheck = flag(view.checked(SettingsCheck::shortcutdelcheck));
}

void SettingsLogic::FormCreate() {
    // Each step opens the key itself, so a store that refuses one step leaves
    // the controls of that step as designed and still runs the others.
    guarded([&] {
        strings reg(&d.registry);
        if (!reg.openKey(kKey))
            return;
        // The index must be the plain decimal form of an option in range. For example, "03" parses
        // as 3 but differs from QString::number(3), so it falls back to "1".
        reg.selectValue(QStringLiteral("selectdnsindex"));
        QString index = reg.readText();
        bool number = false;
        const int option = index.toInt(&number);
        if (!number || option < kDnsOptionDefault || option > kDnsOptionCustom ||
            index != QString::number(option))
            index = QStringLiteral("1"); // empty or unknown: the system default
        d.prefs.dnsindex = index;
        const int chosen = index.toInt();
        view.setDnsOption(chosen);
        // The default option clears the manager's list and never reads selectdnsvalue, so the
        // custom edit keeps its designed text.
        if (chosen == kDnsOptionDefault) {
            d.dns.setVpndns({});
            return;
        }
        // For a preset, the stored servers are used as written rather than dnsServers(chosen);
        // only the custom option also shows them in the edit.
        reg.selectValue(QStringLiteral("selectdnsvalue"));
        const QString servers = reg.readText();
        d.dns.setVpndns(servers);
        if (chosen == kDnsOptionCustom)
            view.setText(SettingsEdit::dnsiptxt, servers);
    });
    guarded([&] {
        strings reg(&d.registry);
        if (!reg.openKey(kKey))
            return;
        // shortcutdelcheck loads regardless of the hotkey tick; the name is read only when the
        // hotkey is ticked, and otherwise the box keeps its designed text.
        loadTick(reg, view, QStringLiteral("shortcutdelcheck"), SettingsCheck::shortcutdelcheck);
        if (loadTick(reg, view, QStringLiteral("shortcutkeycheck"),
                     SettingsCheck::shortcutkeycheck)) {
            reg.selectValue(QStringLiteral("shortcutname"));
            view.setShortcutnameText(reg.readText());
        }
        // At start-up this registers the stored name, or releases the key when the box is
        // unticked.
        applyHotKey();
    });
    guarded([&] {
        strings reg(&d.registry);
        if (!reg.openKey(kKey))
            return;
        // When auto change IP is unticked, prefs keeps its earlier interval, which starts at
        // "180".
        loadTick(reg, view, QStringLiteral("acldelcheck"), SettingsCheck::acldelcheck);
        loadTextIf(loadTick(reg, view, QStringLiteral("aclcheck"), SettingsCheck::aclcheck), reg,
                   view, QStringLiteral("acltime"), SettingsEdit::acltime);
        d.prefs.aclcheck = flag(view.checked(SettingsCheck::aclcheck));
        if (Preferences::on(d.prefs.aclcheck))
            d.prefs.acltime = view.text(SettingsEdit::acltime);
        d.prefs.acldelcheck = flag(view.checked(SettingsCheck::acldelcheck));
    });
    guarded([&] {
        strings reg(&d.registry);
        if (!reg.openKey(kKey))
            return;
        // As with auto change IP: an unticked redial leaves the prefs interval as it was,
        // initially "30".
        loadTextIf(loadTick(reg, view, QStringLiteral("redialcheck"), SettingsCheck::redialcheck),
                   reg, view, QStringLiteral("redialtime"), SettingsEdit::redialtime);
        d.prefs.redialcheck = flag(view.checked(SettingsCheck::redialcheck));
        if (Preferences::on(d.prefs.redialcheck))
            d.prefs.redialtime = view.text(SettingsEdit::redialtime);
    });
    guarded([&] {
        strings reg(&d.registry);
        if (!reg.openKey(kKey))
            return;
        // prefs follows whatever the two boxes show after loading, not the raw stored values.
        loadTick(reg, view, QStringLiteral("stoplocalcheck"), SettingsCheck::stoplocalcheck);
        loadTick(reg, view, QStringLiteral("taskmincheck"), SettingsCheck::taskmincheck);
        d.prefs.taskmincheck = flag(view.checked(SettingsCheck::taskmincheck));
        d.prefs.stoplocalcheck = flag(view.checked(SettingsCheck::stoplocalcheck));
    });
}

// Captions follow the current langindex on every showing. The first two groups appear only when
// the session's autoiponoff is "2".
void SettingsLogic::FormShow() {
    for (const auto& [control, caption] : settingsCaptions(d.app.langindex))
        view.setCaption(control, caption);

    const bool switching = d.mysession.value(&SessionFields::autoiponoff) == QLatin1String("2");
    view.setGroupVisible(SettingsGroup::sGroupBox1, switching);
    view.setGroupVisible(SettingsGroup::sGroupBox2, switching);

    // While the tunnel is up only the DNS choice may change; it reaches the
    // tunnel at the next connect.
    const bool unlocked = !d.app.vpnconnected.load();
    // Only the four feature groups are disabled; sGroupBox5, the DNS group, stays enabled.
    for (SettingsGroup g : {SettingsGroup::sGroupBox1, SettingsGroup::sGroupBox2,
                            SettingsGroup::sGroupBox3, SettingsGroup::sGroupBox4})
        view.setGroupEnabled(g, unlocked);
}

// Returns false so that a failed check can end with return warn(...).
bool SettingsLogic::warn(const QString& english, const QString& chinese) {
    view.messageBox(langText(d.app.langindex, english, chinese), MsgIcon::Warning);
    return false;
}

// An empty edit and a too-small number get localized warnings, but a non-number gets an
// English-only message. For example, "20" with minimum 30 warns about the minimum, and "abc" shows
// "'abc' is not a valid integer value".
bool SettingsLogic::checkInterval(SettingsEdit edit, int minimum, const QString& emptyEn,
                                  const QString& emptyZh, const QString& lowEn,
                                  const QString& lowZh) {
    const QString text = view.text(edit);
    if (text.isEmpty())
        return warn(emptyEn, emptyZh);
    bool number = false;
    const int seconds = text.toInt(&number);
    if (!number) {
        view.messageBox(QStringLiteral("'%1' is not a valid integer value").arg(text),
                        MsgIcon::Warning);
        return false;
    }
    if (seconds < minimum)
        return warn(lowEn, lowZh);
    return true;
}

// Returns true only after every check and write succeeded and the window closed. The DNS choice
// reaches the manager, prefs and the registry before any other check, so it is kept even when a
// later check fails.
bool SettingsLogic::sButton1Click() {
    const int option = view.dnsOption();
    QString servers;
    switch (option) {
    case kDnsOptionGoogle:
    case kDnsOptionAli:
    case kDnsOptionOpenDns:
    case kDnsOptionSecure:
        servers = dnsServers(option);
        break;
    case kDnsOptionCustom:
        servers = view.text(SettingsEdit::dnsiptxt);
        if (servers.isEmpty())
            return warn(QStringLiteral("DNS IP can not be empty"),
                        QStringLiteral("DNS IP不能为空"));
        break;
    default:
        // The restore leaves `dnsstate` at "2": the next disconnect restores once more.
        if (d.dns.dnsstate() == QLatin1String("2"))
            d.dns.restorelocaldns();
        break;
    }
    // Presets and custom pass their text, while the default option and unknown options pass an
    // empty text that clears the list.
    d.dns.setVpndns(servers);
    // An option at or below the default, or above custom, is saved as the default's number.
    const QString index = QString::number(
        option > kDnsOptionDefault && option <= kDnsOptionCustom ? option : kDnsOptionDefault);
    d.prefs.dnsindex = index;

    strings reg(&d.registry);
    // A refused write stops here with the window open, like any failed check.
    const auto refused = [&] {
        view.messageBox(QStringLiteral("Failed to set data for '%1'").arg(reg.valueName()),
                        MsgIcon::Warning);
        return false;
    };
    // Both helpers select the value before writing, so refused() can name it. They return false
    // after the warning, which lets each || chain stop at the first refused write.
    const auto store = [&](const QString& name, const QString& value) {
        reg.selectValue(name);
        return reg.writeText(value) || refused();
    };
    const auto storeFlag = [&](const QString& name, bool value) {
        reg.selectValue(name);
        return reg.writeBool(value) || refused();
    };
    // Failing to open the key gets its own message naming the key path; nothing has been stored
    // yet.
    if (!reg.openKey(kKey)) {
        view.messageBox(QStringLiteral("Failed to create key %1").arg(kKey), MsgIcon::Warning);
        return false;
    }
    if (!store(QStringLiteral("selectdnsindex"), index) ||
        !store(QStringLiteral("selectdnsvalue"), servers))
        return false;

    const bool acl = view.checked(SettingsCheck::aclcheck);
    const bool redial = view.checked(SettingsCheck::redialcheck);
    // The two features exclude each other. When both are ticked, nothing after the DNS values is
    // written.
    if (acl && redial)
        return warn(QStringLiteral("Auto redial and Auto Change IP cannot simultaneously enabled"),
                    QStringLiteral("自动换IP和自动重拨不能同时启用"));

    // The intervals are checked even for a feature that is off.
    if (!checkInterval(SettingsEdit::acltime, 30, QStringLiteral("Interval can not be empty"),
                       QStringLiteral("间隔时间不能为空"),
                       QStringLiteral("Interval Time cannot be less than 30 seconds"),
                       QStringLiteral("间隔时间不能小于30秒")) ||
        !checkInterval(SettingsEdit::redialtime, 15,
                       QStringLiteral("auto redial Interval can not be empty"),
                       QStringLiteral("自动重拨间隔时间不能为空"),
                       QStringLiteral("auto redial Interval Time cannot be less than 15 seconds"),
                       QStringLiteral("自动重拨间隔时间不能小于15秒")))
        return false;

    // Read after validation, so these texts hold integers of at least 30 and 15.
    const QString acltime = view.text(SettingsEdit::acltime);
    const QString redialtime = view.text(SettingsEdit::redialtime);
    // These writes come before applyHotKey, so a refused write leaves the previous registration in
    // place.
    if (!storeFlag(QStringLiteral("shortcutdelcheck"),
                   view.checked(SettingsCheck::shortcutdelcheck)) ||
        !storeFlag(QStringLiteral("shortcutkeycheck"),
                   view.checked(SettingsCheck::shortcutkeycheck)) ||
        !store(QStringLiteral("shortcutname"), view.shortcutnameText()))
        return false;
    applyHotKey();

    const bool taskmin = view.checked(SettingsCheck::taskmincheck);
    const bool stoplocal = view.checked(SettingsCheck::stoplocalcheck);
    const bool acldel = view.checked(SettingsCheck::acldelcheck);
    // acltime is stored even when auto change IP is off, but prefs takes it only when the feature
    // is on. A refusal here leaves the hotkey already saved and applied.
    if (!storeFlag(QStringLiteral("taskmincheck"), taskmin) ||
        !storeFlag(QStringLiteral("stoplocalcheck"), stoplocal) ||
        !storeFlag(QStringLiteral("acldelcheck"), acldel) ||
        !storeFlag(QStringLiteral("aclcheck"), acl) || !store(QStringLiteral("acltime"), acltime))
        return false;
    d.prefs.aclcheck = flag(acl);
    if (acl)
        d.prefs.acltime = acltime;
    d.prefs.acldelcheck = flag(acldel);
    d.prefs.taskmincheck = flag(taskmin);
    d.prefs.stoplocalcheck = flag(stoplocal);

    // Redial is written last, so a refusal here leaves all earlier values saved and already copied
    // into prefs.
    if (!storeFlag(QStringLiteral("redialcheck"), redial) ||
        !store(QStringLiteral("redialtime"), redialtime))
        return false;
    d.prefs.redialcheck = flag(redial);
    if (redial)
        d.prefs.redialtime = redialtime;

    // Reached only after every write; any earlier false return leaves the window open for
    // correction.
    view.closeWindow();
    return true;
}

// Cancel closes without touching prefs, the registry or the DNS manager.
void SettingsLogic::sButton2Click() {
    view.closeWindow();
}

// Returns pairs of control name and caption. langText picks the English or Chinese text for
// langindex, and the two clean-cache boxes share one text.
std::vector<std::pair<QString, QString>> settingsCaptions(int langindex) {
    const auto t = [langindex](const char* english, const char* chinese) {
        return langText(langindex, QString::fromUtf8(english), QString::fromUtf8(chinese));
    };
    // The two interval labels lose their full-width colon in Traditional Chinese.
    const auto label = [&](const char* english, const char* chinese, const char* traditionalFrom) {
        // Index 3 bypasses langText for these labels and converts the given text with
        // toTraditional; that text differs from the Chinese one only in its colon.
        return langindex == 3 ? toTraditional(QString::fromUtf8(traditionalFrom))
                              : t(english, chinese);
    };
    const QString cleanEn = QStringLiteral("Auto clean  IE cache and Cookies when change ip");
    const QString cleanZh = QStringLiteral("换节点时自动清理IE缓存和Cookies");
    return {
        {QStringLiteral("Form7"), t("Advanced settings", "高级设置")},
        {QStringLiteral("sGroupBox1"), t("Auto Change IP setting", "自动换节点")},
        {QStringLiteral("aclcheck"), t("Enable Auto Change IP", "启用自动换节点")},
        {QStringLiteral("sLabel1"), label("Interval:", "时间间隔为：", "时间间隔为:")},
        {QStringLiteral("sLabel2"), t("seconds", "秒")},
        {QStringLiteral("acldelcheck"), langText(langindex, cleanEn, cleanZh)},
        {QStringLiteral("sGroupBox2"), t("Change Line Hotkey setting", "手工换节点热键设置")},
        {QStringLiteral("shortcutkeycheck"), t("Enable Hotkey", "启用手工换节点热键")},
        {QStringLiteral("shortcutdelcheck"), langText(langindex, cleanEn, cleanZh)},
        {QStringLiteral("sGroupBox3"), t("Auto Redial", "自动断线设定")},
        {QStringLiteral("redialcheck"), t("Enable auto redial", "启用断线自动重拨")},
        {QStringLiteral("sLabel3"), label("redial interval:", "重拨间隔时间：", "重拨间隔时间:")},
        {QStringLiteral("sLabel4"), t("seconds", "秒")},
        {QStringLiteral("sGroupBox4"), t("Other", "其它")},
        {QStringLiteral("stoplocalcheck"),
         t("Automatically disable local networks when disconnected",
           "断线状态时自动禁止本地网络(掉线断网)")},
        {QStringLiteral("taskmincheck"),
         t("Minimized to the tray After successful", "连接成功后最小化到任务栏")},
        {QStringLiteral("sGroupBox5"), t("DNS Settings", "DNS设置")},
        {QStringLiteral("sRadioButton2"), t("set default DNS settings", "设置默认DNS设置")},
        {QStringLiteral("sRadioButton3"),
         t("Set to GoogleDNS(8.8.8.8,8.8.4.4)", "设置为GoogleDNS(8.8.8.8,8.8.4.4)")},
        {QStringLiteral("sRadioButton7"),
         t("Set to Ali DNS(223.5.5.5,223.6.6.6)", "设置为阿里DNS(223.5.5.5,223.6.6.6)")},
        {QStringLiteral("sRadioButton4"), t("Set to OpenDNS(208.67.222.222,208.67.220.220)",
                                            "设置为OpenDNS(208.67.222.222,208.67.220.220)")},
        {QStringLiteral("sRadioButton5"), t("Set to security DNS(114.114.114.119,114.114.115.119)",
                                            "设置为安全DNS(114.114.114.119,114.114.115.119)")},
        {QStringLiteral("sRadioButton6"), t("Custom setting:", "手工设置为:")},
        {QStringLiteral("sButton1"), t("OK", "确认")},
        {QStringLiteral("sButton2"), t("Cancel", "取消")},
    };
}

} // namespace vc
