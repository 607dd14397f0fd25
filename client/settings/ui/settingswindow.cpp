/*
 * Builds the settings dialog's widgets at fixed positions with their design values and Simplified
 * captions, then creates the SettingsLogic it owns, handing itself over as the SettingsView, and
 * runs FormCreate at once. The stored preferences are therefore loaded while the dialog is being
 * constructed. The view methods turn each SettingsCheck, SettingsEdit, SettingsGroup or DNS option
 * number into its widget through the private lookup switches, and the logic reaches the window
 * only through them. Showing the dialog runs FormShow and then centres it. The two buttons forward
 * to the logic. Message boxes carry the application title from AppState, and balloons do nothing.
 */
#include "client/settings/ui/settingswindow.h"

#include "client/base/appstate.h"
#include "client/widgets/captions.h"
#include "client/widgets/makewidget.h"
#include "client/widgets/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace vc {

// The flags give a title bar whose only button is close and keep the dialog above other windows;
// with setFixedSize the user cannot resize it.
TForm7::TForm7(SettingsDeps deps, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_app(deps.app) {
    // setCaption addresses the window itself by this object name, so it has to match the "Form7"
    // in the captions list.
    setObjectName(QStringLiteral("Form7"));
    setFixedSize(644, 413);

    // Every control is a child of its group box, so hiding or disabling a group through the view
    // reaches all its controls; rectangles are in the parent's coordinates.
    sGroupBox1 = make<QGroupBox>(this, "sGroupBox1", {8, 8, 310, 118});
    aclcheck = make<QCheckBox>(sGroupBox1, "aclcheck", {12, 22, 290, 20});
    sLabel1 = make<QLabel>(sGroupBox1, "sLabel1", {12, 54, 96, 20});
    // The design values "180" here and "30" for redialtime stay when FormCreate's loading step for
    // them fails.
    acltime = make<QLineEdit>(sGroupBox1, "acltime", {110, 52, 60, 22}, QStringLiteral("180"));
    sLabel2 = make<QLabel>(sGroupBox1, "sLabel2", {176, 54, 80, 20});
    acldelcheck = make<QCheckBox>(sGroupBox1, "acldelcheck", {12, 86, 294, 20});

    sGroupBox2 = make<QGroupBox>(this, "sGroupBox2", {326, 8, 310, 118});
    shortcutkeycheck = make<QCheckBox>(sGroupBox2, "shortcutkeycheck", {12, 22, 190, 20});
    // Editable, so the key box can hold a typed name that is not in the list; currentText returns
    // whatever is shown.
    shortcutname = make<QComboBox>(sGroupBox2, "shortcutname", {206, 21, 90, 22});
    shortcutname->setEditable(true);
    shortcutname->addItems(SettingsLogic::hotKeyNames());
    shortcutname->setEditText(QStringLiteral("F6"));
    shortcutdelcheck = make<QCheckBox>(sGroupBox2, "shortcutdelcheck", {12, 86, 294, 20});

    sGroupBox3 = make<QGroupBox>(this, "sGroupBox3", {8, 134, 250, 90});
    redialcheck = make<QCheckBox>(sGroupBox3, "redialcheck", {12, 22, 230, 20});
    sLabel3 = make<QLabel>(sGroupBox3, "sLabel3", {12, 56, 110, 20});
    redialtime = make<QLineEdit>(sGroupBox3, "redialtime", {124, 54, 60, 22}, QStringLiteral("30"));
    redialtime->setToolTip(QStringLiteral("30"));
    sLabel4 = make<QLabel>(sGroupBox3, "sLabel4", {190, 56, 56, 20});

    sGroupBox4 = make<QGroupBox>(this, "sGroupBox4", {266, 134, 370, 90});
    stoplocalcheck = make<QCheckBox>(sGroupBox4, "stoplocalcheck", {12, 22, 352, 20});
    stoplocalcheck->setToolTip(
        QStringLiteral("说明：\n"
                       "1、当断开或无连接状态时，本机不能访问外网，仅能连接列表中的线路，"
                       "当连接线路成功后才能访问外网\n"
                       "2、当你在远程电脑或VPS上使用时，启用此功能可能会导致你无法远程连接你的"
                       "电脑或VPS\n"
                       "3、软件关闭后会自动恢复本地IP网络"));
    taskmincheck = make<QCheckBox>(sGroupBox4, "taskmincheck", {12, 54, 352, 20});

    sGroupBox5 = make<QGroupBox>(this, "sGroupBox5", {8, 232, 628, 126});
    sRadioButton2 = make<QRadioButton>(sGroupBox5, "sRadioButton2", {12, 24, 232, 20});
    sRadioButton3 = make<QRadioButton>(sGroupBox5, "sRadioButton3", {12, 56, 232, 20});
    sRadioButton7 = make<QRadioButton>(sGroupBox5, "sRadioButton7", {12, 88, 232, 20});
    sRadioButton4 = make<QRadioButton>(sGroupBox5, "sRadioButton4", {248, 24, 374, 20});
    sRadioButton5 = make<QRadioButton>(sGroupBox5, "sRadioButton5", {248, 56, 374, 20});
    sRadioButton5->setToolTip(QStringLiteral(
        "此DNS拦截钓鱼、病毒、木马等网站  增强网银、证券、购物、游戏、隐私信息安全"));
    sRadioButton6 = make<QRadioButton>(sGroupBox5, "sRadioButton6", {248, 88, 110, 20});
    // The design server pair, comma separated as the tooltip asks, stays unless FormCreate loads
    // another.
    dnsiptxt = make<QLineEdit>(sGroupBox5, "dnsiptxt", {360, 87, 260, 22},
                               QStringLiteral("202.96.128.86,202.96.134.33"));
    dnsiptxt->setToolTip(QStringLiteral("输入你想设置的DNS服务器IP地址，2个地址之间用逗号分开"));
    // All six radio buttons share sGroupBox5 as parent, so Qt's auto-exclusive handling keeps at
    // most one ticked; ticking option 1 here means dnsOption finds a ticked button from the start.
    sRadioButton2->setChecked(true);

    sButton1 = make<QPushButton>(this, "sButton1", {200, 372, 80, 28});
    sButton2 = make<QPushButton>(this, "sButton2", {364, 372, 80, 28});

    // Design captions are the Simplified ones; FormShow switches the language.
    for (const auto& [control, caption] : settingsCaptions(1))
        setCaption(control, caption);

    // The buttons reach the logic only through these forwarding slots, which dereference m_logic;
    // it is set before the constructor returns.
    connect(sButton1, &QPushButton::clicked, this, &TForm7::sButton1Click);
    connect(sButton2, &QPushButton::clicked, this, &TForm7::sButton2Click);

    // The logic is created only after every widget exists, because FormCreate reads and writes
    // them through the view straight away and would otherwise touch null pointers.
    m_logic = std::make_unique<SettingsLogic>(std::move(deps), *this);
    m_logic->FormCreate();
}

TForm7::~TForm7() = default;

// FormShow runs before the base handler so captions, group visibility and the lock are set before
// the window appears. The centre is taken from the dialog's own screen, else the primary one; e.g.
// available area 1920x1040 at 0,0 has centre (959,519), the 644x413 rect has centre (321,206), so
// the dialog moves to (638,313).
void TForm7::showEvent(QShowEvent* event) {
    m_logic->FormShow();
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TForm7::sButton1Click() {
    m_logic->sButton1Click();
}

void TForm7::sButton2Click() {
    m_logic->sButton2Click();
}

// One case per SettingsCheck value; the return after the switch is reached only by a value outside
// the enum.
QCheckBox* TForm7::box(SettingsCheck which) const {
    switch (which) {
    case SettingsCheck::aclcheck:
        return aclcheck;
    case SettingsCheck::acldelcheck:
        return acldelcheck;
    case SettingsCheck::shortcutkeycheck:
        return shortcutkeycheck;
    case SettingsCheck::shortcutdelcheck:
        return shortcutdelcheck;
    case SettingsCheck::redialcheck:
        return redialcheck;
    case SettingsCheck::stoplocalcheck:
        return stoplocalcheck;
    case SettingsCheck::taskmincheck:
        return taskmincheck;
    }
    return aclcheck;
}

QLineEdit* TForm7::edit(SettingsEdit which) const {
    switch (which) {
    case SettingsEdit::acltime:
        return acltime;
    case SettingsEdit::redialtime:
        return redialtime;
    case SettingsEdit::dnsiptxt:
        return dnsiptxt;
    }
    return acltime;
}

QGroupBox* TForm7::group(SettingsGroup which) const {
    switch (which) {
    case SettingsGroup::sGroupBox1:
        return sGroupBox1;
    case SettingsGroup::sGroupBox2:
        return sGroupBox2;
    case SettingsGroup::sGroupBox3:
        return sGroupBox3;
    case SettingsGroup::sGroupBox4:
        return sGroupBox4;
    }
    return sGroupBox1;
}

// The widget names do not follow the option numbers: option 3 (kDnsOptionAli) is sRadioButton7,
// and options 4 to 6 are sRadioButton4 to sRadioButton6. Any number outside 1..6 gives nullptr.
QRadioButton* TForm7::option(int number) const {
    switch (number) {
    case SettingsLogic::kDnsOptionDefault:
        return sRadioButton2;
    case SettingsLogic::kDnsOptionGoogle:
        return sRadioButton3;
    case SettingsLogic::kDnsOptionAli:
        return sRadioButton7;
    case SettingsLogic::kDnsOptionOpenDns:
        return sRadioButton4;
    case SettingsLogic::kDnsOptionSecure:
        return sRadioButton5;
    case SettingsLogic::kDnsOptionCustom:
        return sRadioButton6;
    default:
        return nullptr;
    }
}

bool TForm7::checked(SettingsCheck which) const {
    return box(which)->isChecked();
}

void TForm7::setChecked(SettingsCheck which, bool on) {
    box(which)->setChecked(on);
}

QString TForm7::text(SettingsEdit which) const {
    return edit(which)->text();
}

void TForm7::setText(SettingsEdit which, const QString& value) {
    edit(which)->setText(value);
}

QString TForm7::shortcutnameText() const {
    return shortcutname->currentText();
}

void TForm7::setShortcutnameText(const QString& value) {
    shortcutname->setEditText(value);
}

// Asks the buttons in option order and returns the first ticked number; every number from 1 to 6
// has a button, so option never returns null inside this loop.
int TForm7::dnsOption() const {
    for (int n = SettingsLogic::kDnsOptionDefault; n <= SettingsLogic::kDnsOptionCustom; ++n)
        if (option(n)->isChecked())
            return n;
    return 0;
}

// An option number outside 1..6 finds no button and leaves the current tick as it is.
void TForm7::setDnsOption(int number) {
    if (QRadioButton* r = option(number))
        r->setChecked(true);
}

void TForm7::setGroupVisible(SettingsGroup which, bool visible) {
    group(which)->setVisible(visible);
}

// The logic relies on this to lock a group with all its controls in one call.
void TForm7::setGroupEnabled(SettingsGroup which, bool enabled) {
    // Disabling the group disables its controls; the style greys the labels.
    group(which)->setEnabled(enabled);
}

// Qualified because inside this member an unqualified setCaption would find the member itself; the
// dialog is passed as the root in which the object name is looked up.
void TForm7::setCaption(const QString& control, const QString& caption) {
    vc::setCaption(this, control, caption);
}

void TForm7::closeWindow() {
    close();
}

// The dialog is the parent and AppState supplies the title; the icon, buttons and caption defaults
// come from the declaration.
MsgResult TForm7::messageBox(const QString& message, MsgIcon icon, MsgButtons buttons,
                             const QString& caption) {
    return showMessageBox(this, m_app.title, message, icon, buttons, caption);
}

void TForm7::balloon(const QString&, const QString&, int) {
    // The settings window has no tray icon.
}

} // namespace vc
