#include "client/common/text.h"
#include "client/settings/preferences.h"
#include "client/settings/settingslogic.h"
#include "routing_fixture.h"
#include "tests/support/memregistry.h"
#include "tests/support/messagerecorder.h"

#include <QMap>
#include <QSet>

using namespace vc;

namespace {

const QString kKey = QStringLiteral("Software\\velocorclient");

// The window as designed, recording what the logic does to it.
class FakeSettingsView : public vctest::MessageRecorder<SettingsView> {
public:
    // Everything the settings say, they say as a warning.
    ~FakeSettingsView() override {
        for (const vctest::ShownBox& b : shownBoxes)
            EXPECT_EQ(b.icon, MsgIcon::Warning) << b.text.toStdString();
    }

    QMap<SettingsCheck, bool> checks;
    QMap<SettingsEdit, QString> edits{
        {SettingsEdit::acltime, QStringLiteral("180")},
        {SettingsEdit::redialtime, QStringLiteral("30")},
        {SettingsEdit::dnsiptxt, QStringLiteral("202.96.128.86,202.96.134.33")}};
    QString keyBox = QStringLiteral("F6");
    int option = SettingsLogic::kDnsOptionDefault;
    QSet<SettingsGroup> hidden;
    QSet<SettingsGroup> disabled;
    QMap<QString, QString> captions;
    bool closed = false;

    bool checked(SettingsCheck box) const override { return checks.value(box); }
    void setChecked(SettingsCheck box, bool on) override { checks[box] = on; }
    QString text(SettingsEdit edit) const override { return edits.value(edit); }
    void setText(SettingsEdit edit, const QString& t) override { edits[edit] = t; }
    QString shortcutnameText() const override { return keyBox; }
    void setShortcutnameText(const QString& t) override { keyBox = t; }
    int dnsOption() const override { return option; }
    void setDnsOption(int o) override { option = o; }
    void setGroupVisible(SettingsGroup g, bool visible) override {
        if (visible)
            hidden.remove(g);
        else
            hidden.insert(g);
    }
    void setGroupEnabled(SettingsGroup g, bool enabled) override {
        if (enabled)
            disabled.remove(g);
        else
            disabled.insert(g);
    }
    void setCaption(const QString& control, const QString& t) override { captions[control] = t; }
    void closeWindow() override { closed = true; }
};

class Settings : public vctest::RoutingFixture {
protected:
    Settings() { state.langindex = 2; }

    // A fresh window on the same store, as every opening makes one.
    SettingsLogic& open() {
        view = std::make_unique<FakeSettingsView>();
        logic = std::make_unique<SettingsLogic>(
            SettingsDeps{state, session, store, dns, prefs,
                         [this](const QString& key) { hotkeys << QStringLiteral("set ") + key; },
                         [this] { hotkeys << QStringLiteral("release"); }},
            *view);
        logic->FormCreate();
        return *logic;
    }
    void put(const char* name, const QString& text) {
        store.createKey(Hive::CurrentUser, kKey);
        store.writeValue(Hive::CurrentUser, kKey, QString::fromLatin1(name),
                         RegValue::ofText(text));
    }
    void putFlag(const char* name, bool on) {
        store.createKey(Hive::CurrentUser, kKey);
        store.writeValue(Hive::CurrentUser, kKey, QString::fromLatin1(name),
                         RegValue::ofInteger(on ? 1 : 0));
    }
    std::optional<RegValue> stored(const char* name) const {
        return store.readValue(Hive::CurrentUser, kKey, QString::fromLatin1(name));
    }
    QString storedText(const char* name) const {
        const auto v = stored(name);
        return v && v->kind == RegValue::Kind::Text ? v->text : QStringLiteral("<none>");
    }
    vctest::MemRegistry store;
    Preferences prefs;
    QStringList hotkeys;
    std::unique_ptr<FakeSettingsView> view;
    std::unique_ptr<SettingsLogic> logic;
};

TEST_F(Settings, LoadFillsWindowAndRuntimeValues) {
    put("selectdnsindex", QStringLiteral("6"));
    put("selectdnsvalue", QStringLiteral("1.2.3.4,5.6.7.8"));
    putFlag("shortcutkeycheck", true);
    put("shortcutname", QStringLiteral("F9"));
    putFlag("shortcutdelcheck", true);
    putFlag("aclcheck", true);
    put("acltime", QStringLiteral("240"));
    putFlag("acldelcheck", true);
    putFlag("redialcheck", false);
    put("redialtime", QStringLiteral("45")); // not loaded while redial is off
    putFlag("stoplocalcheck", true);
    putFlag("taskmincheck", true);
    open();

    EXPECT_EQ(view->option, SettingsLogic::kDnsOptionCustom);
    EXPECT_EQ(view->edits[SettingsEdit::dnsiptxt], QStringLiteral("1.2.3.4,5.6.7.8"));
    EXPECT_EQ(view->keyBox, QStringLiteral("F9"));
    EXPECT_EQ(view->edits[SettingsEdit::acltime], QStringLiteral("240"));
    EXPECT_EQ(view->edits[SettingsEdit::redialtime], QStringLiteral("30"));
    EXPECT_FALSE(view->checks[SettingsCheck::redialcheck]);
    for (SettingsCheck c :
         {SettingsCheck::shortcutkeycheck, SettingsCheck::shortcutdelcheck, SettingsCheck::aclcheck,
          SettingsCheck::acldelcheck, SettingsCheck::stoplocalcheck, SettingsCheck::taskmincheck})
        EXPECT_TRUE(view->checks[c]) << static_cast<int>(c);

    EXPECT_EQ(prefs.dnsindex, QStringLiteral("6"));
    EXPECT_EQ(dns.vpndns(), QStringLiteral("1.2.3.4,5.6.7.8"));
    EXPECT_EQ(hotkeys, QStringList{QStringLiteral("set F9")});
    EXPECT_EQ(prefs.shortcutkeycheck, QStringLiteral("2"));
    EXPECT_EQ(prefs.shortcutname, QStringLiteral("F9"));
    EXPECT_EQ(prefs.shortcutdelcheck, QStringLiteral("2"));
    EXPECT_EQ(prefs.aclcheck, QStringLiteral("2"));
    EXPECT_EQ(prefs.acltime, QStringLiteral("240"));
    EXPECT_EQ(prefs.acldelcheck, QStringLiteral("2"));
    EXPECT_EQ(prefs.redialcheck, QStringLiteral("1"));
    EXPECT_EQ(prefs.redialtime, QStringLiteral("30"));
    EXPECT_EQ(prefs.stoplocalcheck, QStringLiteral("2"));
    EXPECT_EQ(prefs.taskmincheck, QStringLiteral("2"));
}

TEST_F(Settings, LoadOfAnEmptyStoreKeepsTheDesignAndReleasesTheHotKey) {
    prefs.aclcheck = QStringLiteral("2"); // left over from an earlier opening
    dns.setVpndns(QStringLiteral("8.8.8.8,8.8.4.4"));
    open();
    EXPECT_EQ(view->option, SettingsLogic::kDnsOptionDefault);
    EXPECT_EQ(view->edits[SettingsEdit::acltime], QStringLiteral("180"));
    EXPECT_EQ(view->keyBox, QStringLiteral("F6"));
    EXPECT_EQ(dns.vpndns(), QString());
    EXPECT_EQ(prefs.dnsindex, QStringLiteral("1"));
    EXPECT_EQ(prefs.aclcheck, QStringLiteral("1"));
    EXPECT_EQ(hotkeys, QStringList{QStringLiteral("release")});
}

TEST_F(Settings, StoredDnsOptionPicksTheRadioAndTheList) {
    const struct {
        QString index;
        int option;
        QString runtimeIndex;
        QString vpndns;
    } cases[] = {
        {QString(), 1, QStringLiteral("1"), QString()},
        // The default ignores whatever list was stored with it.
        {QStringLiteral("1"), 1, QStringLiteral("1"), QString()},
        {QStringLiteral("2"), 2, QStringLiteral("2"), QStringLiteral("stored list")},
        {QStringLiteral("5"), 5, QStringLiteral("5"), QStringLiteral("stored list")},
        {QStringLiteral("7"), 1, QStringLiteral("1"), QString()},
        {QStringLiteral("x"), 1, QStringLiteral("1"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index.toStdString());
        put("selectdnsindex", c.index);
        put("selectdnsvalue", QStringLiteral("stored list"));
        open();
        EXPECT_EQ(view->option, c.option);
        EXPECT_EQ(prefs.dnsindex, c.runtimeIndex);
        EXPECT_EQ(dns.vpndns(), c.vpndns);
        // Only the custom option shows the list in its box.
        EXPECT_EQ(view->edits[SettingsEdit::dnsiptxt],
                  QStringLiteral("202.96.128.86,202.96.134.33"));
    }
}

TEST_F(Settings, RefusedStoreLeavesControlsAndRuntimeAsTheyWere) {
    store.refuseCreate = true;
    prefs.shortcutkeycheck = QStringLiteral("2");
    open();
    EXPECT_TRUE(view->checks.isEmpty());
    EXPECT_EQ(view->keyBox, QStringLiteral("F6"));
    EXPECT_EQ(prefs.shortcutkeycheck, QStringLiteral("2"));
    EXPECT_TRUE(hotkeys.isEmpty());

    EXPECT_FALSE(logic->sButton1Click());
    EXPECT_FALSE(view->closed);
    EXPECT_EQ(view->boxes.size(), 1);
}

TEST_F(Settings, OnlyTheNineKeyNamesAreRegistered) {
    const struct {
        QString name;
        bool registers;
    } cases[] = {
        {QStringLiteral("F6"), true},     {QStringLiteral("F12"), true},
        {QStringLiteral("HOME"), true},   {QStringLiteral("END"), true},
        {QStringLiteral("f7"), false},    {QStringLiteral("F5"), false},
        {QStringLiteral("Space"), false}, {QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        putFlag("shortcutkeycheck", true);
        put("shortcutname", c.name);
        hotkeys.clear();
        open();
        EXPECT_EQ(prefs.shortcutname, c.name);
        EXPECT_EQ(hotkeys,
                  c.registers ? QStringList{QStringLiteral("set ") + c.name} : QStringList{});
    }
}

TEST_F(Settings, ConfirmStoresEverythingAndReopeningShowsIt) {
    open();
    view->option = SettingsLogic::kDnsOptionCustom;
    view->edits[SettingsEdit::dnsiptxt] = QStringLiteral("10.1.1.1, 10.1.1.2");
    view->checks[SettingsCheck::shortcutkeycheck] = true;
    view->keyBox = QStringLiteral("END");
    view->checks[SettingsCheck::redialcheck] = true;
    view->edits[SettingsEdit::redialtime] = QStringLiteral("15");
    view->edits[SettingsEdit::acltime] = QStringLiteral("30"); // stored although unticked
    view->checks[SettingsCheck::stoplocalcheck] = true;
    hotkeys.clear();

    ASSERT_TRUE(logic->sButton1Click());
    EXPECT_TRUE(view->closed);
    EXPECT_TRUE(view->boxes.isEmpty());
    EXPECT_EQ(storedText("selectdnsindex"), QStringLiteral("6"));
    EXPECT_EQ(storedText("selectdnsvalue"), QStringLiteral("10.1.1.1, 10.1.1.2"));
    EXPECT_EQ(storedText("shortcutname"), QStringLiteral("END"));
    EXPECT_EQ(storedText("acltime"), QStringLiteral("30"));
    EXPECT_EQ(storedText("redialtime"), QStringLiteral("15"));
    EXPECT_EQ(stored("redialcheck"), RegValue::ofInteger(1));
    EXPECT_EQ(stored("aclcheck"), RegValue::ofInteger(0));
    EXPECT_EQ(stored("stoplocalcheck"), RegValue::ofInteger(1));
    EXPECT_EQ(stored("taskmincheck"), RegValue::ofInteger(0));

    EXPECT_EQ(dns.vpndns(), QStringLiteral("10.1.1.1, 10.1.1.2"));
    EXPECT_EQ(prefs.dnsindex, QStringLiteral("6"));
    EXPECT_EQ(hotkeys, QStringList{QStringLiteral("set END")});
    EXPECT_EQ(prefs.shortcutname, QStringLiteral("END"));
    EXPECT_EQ(prefs.redialcheck, QStringLiteral("2"));
    EXPECT_EQ(prefs.redialtime, QStringLiteral("15"));
    EXPECT_EQ(prefs.aclcheck, QStringLiteral("1"));
    EXPECT_EQ(prefs.acltime, QStringLiteral("180")); // follows the edit only while ticked
    EXPECT_EQ(prefs.stoplocalcheck, QStringLiteral("2"));

    dns.setVpndns({});
    open();
    EXPECT_EQ(view->option, SettingsLogic::kDnsOptionCustom);
    EXPECT_EQ(view->edits[SettingsEdit::dnsiptxt], QStringLiteral("10.1.1.1, 10.1.1.2"));
    EXPECT_EQ(dns.vpndns(), QStringLiteral("10.1.1.1, 10.1.1.2"));
    EXPECT_EQ(view->keyBox, QStringLiteral("END"));
    EXPECT_TRUE(view->checks[SettingsCheck::redialcheck]);
    EXPECT_EQ(view->edits[SettingsEdit::redialtime], QStringLiteral("15"));
    // Automatic change is off, so its edit keeps the design value.
    EXPECT_EQ(view->edits[SettingsEdit::acltime], QStringLiteral("180"));
}

TEST_F(Settings, IntervalChecksRefuseWithTheWindowOpen) {
    const struct {
        QString acltime;
        QString redialtime;
        QString message; // empty: accepted
    } cases[] = {
        {QStringLiteral("29"), QStringLiteral("30"),
         QStringLiteral("Interval Time cannot be less than 30 seconds")},
        {QStringLiteral("30"), QStringLiteral("15"), QString()},
        {QStringLiteral("30"), QStringLiteral("14"),
         QStringLiteral("auto redial Interval Time cannot be less than 15 seconds")},
        {QString(), QStringLiteral("30"), QStringLiteral("Interval can not be empty")},
        {QStringLiteral("30"), QString(), QStringLiteral("auto redial Interval can not be empty")},
        // The first failing check wins.
        {QString(), QString(), QStringLiteral("Interval can not be empty")},
        {QStringLiteral("-40"), QStringLiteral("30"),
         QStringLiteral("Interval Time cannot be less than 30 seconds")},
        {QStringLiteral("abc"), QStringLiteral("30"),
         QStringLiteral("'abc' is not a valid integer value")},
        {QStringLiteral("30"), QStringLiteral("99999999999"),
         QStringLiteral("'99999999999' is not a valid integer value")},
        {QStringLiteral("3 0"), QStringLiteral("30"),
         QStringLiteral("'3 0' is not a valid integer value")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.acltime + QLatin1Char('|') + c.redialtime).toStdString());
        store.deleteValue(Hive::CurrentUser, kKey, QStringLiteral("acltime"));
        store.deleteValue(Hive::CurrentUser, kKey, QStringLiteral("shortcutname"));
        open();
        // Both features unticked: the intervals are checked all the same.
        view->edits[SettingsEdit::acltime] = c.acltime;
        view->edits[SettingsEdit::redialtime] = c.redialtime;
        view->option = SettingsLogic::kDnsOptionAli;
        const bool ok = logic->sButton1Click();
        EXPECT_EQ(ok, c.message.isEmpty());
        EXPECT_EQ(view->closed, ok);
        EXPECT_EQ(view->boxes, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        // The DNS choice is stored first; nothing after a failed check is.
        EXPECT_EQ(storedText("selectdnsindex"), QStringLiteral("3"));
        EXPECT_EQ(storedText("acltime"), ok ? c.acltime : QStringLiteral("<none>"));
        EXPECT_EQ(storedText("shortcutname"), ok ? QStringLiteral("F6") : QStringLiteral("<none>"));
    }
}

TEST_F(Settings, BothAutomaticFeaturesConflictButTheDnsChoiceStays) {
    open();
    view->checks[SettingsCheck::aclcheck] = true;
    view->checks[SettingsCheck::redialcheck] = true;
    view->option = SettingsLogic::kDnsOptionGoogle;
    for (int lang : {2, 1, 3}) {
        SCOPED_TRACE(lang);
        state.langindex = lang;
        view->boxes.clear();
        EXPECT_FALSE(logic->sButton1Click());
        EXPECT_FALSE(view->closed);
        const QString zh = QStringLiteral("自动换IP和自动重拨不能同时启用");
        EXPECT_EQ(view->boxes,
                  QStringList{lang == 2   ? QStringLiteral("Auto redial and Auto Change IP cannot "
                                                             "simultaneously enabled")
                              : lang == 3 ? toTraditional(zh)
                                          : zh});
    }
    EXPECT_EQ(storedText("selectdnsindex"), QStringLiteral("2"));
    EXPECT_EQ(storedText("selectdnsvalue"), QStringLiteral("8.8.8.8,8.8.4.4"));
    EXPECT_EQ(dns.vpndns(), QStringLiteral("8.8.8.8,8.8.4.4"));
    EXPECT_FALSE(stored("aclcheck").has_value());
    EXPECT_EQ(prefs.aclcheck, QStringLiteral("1"));
}

TEST_F(Settings, EmptyCustomDnsStoresNothing) {
    open();
    dns.setVpndns(QStringLiteral("9.9.9.9"));
    view->option = SettingsLogic::kDnsOptionCustom;
    view->edits[SettingsEdit::dnsiptxt].clear();
    EXPECT_FALSE(logic->sButton1Click());
    EXPECT_FALSE(view->closed);
    EXPECT_EQ(view->boxes, QStringList{QStringLiteral("DNS IP can not be empty")});
    EXPECT_TRUE(store.valueNames(Hive::CurrentUser, kKey).isEmpty());
    EXPECT_EQ(dns.vpndns(), QStringLiteral("9.9.9.9"));
}

TEST_F(Settings, DefaultDnsRestoresTheLocalSettingOnlyWhileOursIsWritten) {
    setLanNameServer(QStringLiteral("192.168.77.53"));
    dns.startupRead();
    open();
    view->option = SettingsLogic::kDnsOptionDefault;

    // The local DNS is in force: nothing is written.
    setLanNameServer(QStringLiteral("untouched"));
    ASSERT_TRUE(logic->sButton1Click());
    EXPECT_EQ(nameServer(QStringLiteral("sim-lan")), QStringLiteral("untouched"));
    EXPECT_EQ(state.dnsstate, QStringLiteral("1"));

    dns.setlocaldns(QStringLiteral("8.8.8.8,8.8.4.4"));
    ASSERT_EQ(state.dnsstate, QStringLiteral("2"));
    dns.setVpndns(QStringLiteral("8.8.8.8,8.8.4.4"));
    open();
    view->option = SettingsLogic::kDnsOptionDefault;
    ASSERT_TRUE(logic->sButton1Click());
    // Back to what it held before the client wrote it.
    EXPECT_EQ(nameServer(QStringLiteral("sim-lan")), QStringLiteral("untouched"));
    EXPECT_EQ(dns.vpndns(), QString());
    // The next disconnect restores once more.
    EXPECT_EQ(state.dnsstate, QStringLiteral("2"));
    EXPECT_EQ(storedText("selectdnsindex"), QStringLiteral("1"));
    EXPECT_EQ(storedText("selectdnsvalue"), QString());
}

TEST_F(Settings, UntickingTheHotKeyReleasesItAndKeepsTheName) {
    putFlag("shortcutkeycheck", true);
    put("shortcutname", QStringLiteral("F8"));
    open();
    view->checks[SettingsCheck::shortcutkeycheck] = false;
    view->keyBox = QStringLiteral("F11");
    hotkeys.clear();
    ASSERT_TRUE(logic->sButton1Click());
    EXPECT_EQ(hotkeys, QStringList{QStringLiteral("release")});
    EXPECT_EQ(prefs.shortcutkeycheck, QStringLiteral("1"));
    EXPECT_EQ(prefs.shortcutname, QStringLiteral("F8"));
    EXPECT_EQ(stored("shortcutkeycheck"), RegValue::ofInteger(0));
    EXPECT_EQ(storedText("shortcutname"), QStringLiteral("F11"));
}

TEST_F(Settings, CancelStoresNothing) {
    open();
    view->checks[SettingsCheck::taskmincheck] = true;
    logic->sButton2Click();
    EXPECT_TRUE(view->closed);
    EXPECT_TRUE(store.valueNames(Hive::CurrentUser, kKey).isEmpty());
    EXPECT_EQ(prefs.taskmincheck, QStringLiteral("1"));
}

TEST_F(Settings, ShowHidesSwitchingGroupsAndLocksWhileConnected) {
    const struct {
        QString autoiponoff;
        bool connected;
        QSet<SettingsGroup> hidden;
        QSet<SettingsGroup> disabled;
    } cases[] = {
        {QStringLiteral("2"), false, {}, {}},
        {QStringLiteral("1"), false, {SettingsGroup::sGroupBox1, SettingsGroup::sGroupBox2}, {}},
        {QString(), false, {SettingsGroup::sGroupBox1, SettingsGroup::sGroupBox2}, {}},
        {QStringLiteral("2"),
         true,
         {},
         {SettingsGroup::sGroupBox1, SettingsGroup::sGroupBox2, SettingsGroup::sGroupBox3,
          SettingsGroup::sGroupBox4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.autoiponoff.toStdString() + (c.connected ? " connected" : ""));
        session.setValue(&SessionFields::autoiponoff, c.autoiponoff);
        state.vpnconnected = c.connected;
        open();
        logic->FormShow();
        EXPECT_EQ(view->hidden, c.hidden);
        EXPECT_EQ(view->disabled, c.disabled);
    }
}

TEST_F(Settings, ShowSetsTheCaptionsOfTheLanguage) {
    open();
    state.langindex = 2;
    logic->FormShow();
    EXPECT_EQ(view->captions.value(QStringLiteral("Form7")), QStringLiteral("Advanced settings"));
    EXPECT_EQ(view->captions.value(QStringLiteral("sLabel3")), QStringLiteral("redial interval:"));
    EXPECT_EQ(view->captions.value(QStringLiteral("sRadioButton7")),
              QStringLiteral("Set to Ali DNS(223.5.5.5,223.6.6.6)"));

    state.langindex = 1;
    logic->FormShow();
    EXPECT_EQ(view->captions.value(QStringLiteral("sLabel1")), QStringLiteral("时间间隔为："));
    EXPECT_EQ(view->captions.value(QStringLiteral("sButton1")), QStringLiteral("确认"));

    state.langindex = 3;
    logic->FormShow();
    EXPECT_EQ(view->captions.value(QStringLiteral("sLabel1")),
              toTraditional(QStringLiteral("时间间隔为:")));
    EXPECT_EQ(view->captions.value(QStringLiteral("sLabel3")),
              toTraditional(QStringLiteral("重拨间隔时间:")));
    EXPECT_EQ(view->captions.value(QStringLiteral("sGroupBox3")),
              toTraditional(QStringLiteral("自动断线设定")));
}

} // namespace
