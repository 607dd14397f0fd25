/*
 * Declares TForm7, the Qt dialog that shows the settings controls and also implements SettingsView
 * for the SettingsLogic it owns. The widget pointers are public and set once in the constructor,
 * while the enum-to-widget lookups stay private. m_app is a reference, so the AppState behind
 * deps.app has to outlive the dialog.
 */
#pragma once

#include "client/settings/settingslogic.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vc {

// The settings window "高级设置": fixed size, on top, centred on the screen. Its
// creation loads the preferences (and registers the hot key), so a window made
// and dropped unseen at start-up fills the runtime values.
class TForm7 : public QDialog, public SettingsView {
    Q_OBJECT
public:
    // deps is taken by value and moved into the logic after only app has been read from it.
    explicit TForm7(SettingsDeps deps, QWidget* parent = nullptr);
    ~TForm7() override;

    // Set in the constructor and owned by Qt through the parent chain; the dialog frees them, not
    // this class.
    QGroupBox* sGroupBox1;
    QCheckBox* aclcheck;
    QLabel* sLabel1;
    QLineEdit* acltime;
    QLabel* sLabel2;
    QCheckBox* acldelcheck;

    QGroupBox* sGroupBox2;
    QCheckBox* shortcutkeycheck;
    QComboBox* shortcutname;
    QCheckBox* shortcutdelcheck;

    QGroupBox* sGroupBox3;
    QCheckBox* redialcheck;
    QLabel* sLabel3;
    QLineEdit* redialtime;
    QLabel* sLabel4;

    QGroupBox* sGroupBox4;
    QCheckBox* stoplocalcheck;
    QCheckBox* taskmincheck;

    // Has no SettingsGroup value, so the logic cannot hide or lock the DNS group through the view.
    QGroupBox* sGroupBox5;
    QRadioButton* sRadioButton2;
    QRadioButton* sRadioButton3;
    // Declared in option-number order: this is DNS option 3.
    QRadioButton* sRadioButton7;
    QRadioButton* sRadioButton4;
    QRadioButton* sRadioButton5;
    QRadioButton* sRadioButton6;
    QLineEdit* dnsiptxt;

    QPushButton* sButton1;
    QPushButton* sButton2;

    // Valid for the dialog's whole lifetime, since m_logic is set in the constructor and never
    // reset.
    SettingsLogic& logic() { return *m_logic; }

    void sButton1Click();
    void sButton2Click();

    // SettingsView
    bool checked(SettingsCheck box) const override;
    void setChecked(SettingsCheck box, bool on) override;
    QString text(SettingsEdit edit) const override;
    void setText(SettingsEdit edit, const QString& text) override;
    QString shortcutnameText() const override;
    void setShortcutnameText(const QString& text) override;
    int dnsOption() const override;
    void setDnsOption(int option) override;
    void setGroupVisible(SettingsGroup group, bool visible) override;
    void setGroupEnabled(SettingsGroup group, bool enabled) override;
    void setCaption(const QString& control, const QString& text) override;
    void closeWindow() override;
    MsgResult messageBox(const QString& text, MsgIcon icon = MsgIcon::Information,
                         MsgButtons buttons = MsgButtons::Ok,
                         const QString& caption = QString()) override;
    void balloon(const QString& title, const QString& text, int seconds) override;

protected:
    // FormShow.
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* box(SettingsCheck which) const;
    QLineEdit* edit(SettingsEdit which) const;
    QGroupBox* group(SettingsGroup which) const;
    // Returns nullptr for numbers outside 1..6; setDnsOption checks for that.
    QRadioButton* option(int number) const;

    const AppState& m_app;
    // Created last in the constructor, after every widget.
    std::unique_ptr<SettingsLogic> m_logic;
};

} // namespace vc
