#include "client/routing/dnsmanager.h"
#include "client/settings/preferences.h"
#include "client/settings/ui/settingswindow.h"
#include "tests/ui/ui_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vc;

namespace {

TEST(SettingsWindow, BuildsItsControlsAndOkStores) {
    QTemporaryDir dir;
    const auto client = vctest::simClient(vctest::simConfig(dir.path()));
    Preferences prefs;
    QStringList hotkeys;
    TForm7 form(SettingsDeps{client->app(), client->mysession(), *client->platform().registry,
                             client->dns(), prefs, [&](const QString& key) { hotkeys << key; },
                             [&] { hotkeys << QStringLiteral("release"); }});
    EXPECT_EQ(hotkeys, QStringList{QStringLiteral("release")});

    client->mysession().setValue(&SessionFields::autoiponoff, QStringLiteral("2"));
    form.show();
    EXPECT_EQ(form.size(), QSize(644, 413));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("高级设置"));
    for (const char* name :
         {"sGroupBox1",     "aclcheck",         "sLabel1",       "acltime",
          "sLabel2",        "acldelcheck",      "sGroupBox2",    "shortcutkeycheck",
          "shortcutname",   "shortcutdelcheck", "sGroupBox3",    "redialcheck",
          "sLabel3",        "redialtime",       "sLabel4",       "sGroupBox4",
          "stoplocalcheck", "taskmincheck",     "sGroupBox5",    "sRadioButton2",
          "sRadioButton3",  "sRadioButton7",    "sRadioButton4", "sRadioButton5",
          "sRadioButton6",  "dnsiptxt",         "sButton1",      "sButton2"})
        EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.shortcutname->count(), 9);
    EXPECT_EQ(form.shortcutname->currentText(), QStringLiteral("F6"));
    EXPECT_EQ(form.acltime->text(), QStringLiteral("180"));
    EXPECT_TRUE(form.sRadioButton2->isChecked());
    EXPECT_TRUE(form.sGroupBox1->isVisible());
    EXPECT_EQ(form.aclcheck->text(), QStringLiteral("启用自动换节点"));

    // A refused interval keeps the window open behind the warning.
    vctest::BoxAnswerer answerer;
    form.aclcheck->setChecked(true);
    form.acltime->setText(QStringLiteral("29"));
    form.sButton1->click();
    EXPECT_EQ(answerer.texts,
              QStringList{client->app().title + QStringLiteral("|间隔时间不能小于30秒")});
    EXPECT_TRUE(form.isVisible());

    form.acltime->setText(QStringLiteral("45"));
    form.sRadioButton3->setChecked(true);
    form.sButton1->click();
    EXPECT_FALSE(form.isVisible());
    const QString key = QStringLiteral("Software\\velocorclient");
    const auto acltime =
        client->platform().registry->readValue(Hive::CurrentUser, key, QStringLiteral("acltime"));
    ASSERT_TRUE(acltime.has_value());
    EXPECT_EQ(acltime->text, QStringLiteral("45"));
    EXPECT_EQ(prefs.aclcheck, QStringLiteral("2"));
    EXPECT_EQ(prefs.acltime, QStringLiteral("45"));
    EXPECT_EQ(client->dns().vpndns(), QStringLiteral("8.8.8.8,8.8.4.4"));
}

} // namespace
