#include "client/widgets/skin.h"

#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QWidget>

namespace vc {

namespace {

// A style sheet's password character is read only when the edit's style
// changes, which a window's sheet set before the edit never does; a style of
// the edit's own always is.
class StarMask : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QString skinStyleSheet() {
    return QStringLiteral(
        "QMainWindow, QDialog, QWidget#client { background-color: #2b303c; color: #e8ebf2; }"
        "QLabel, QCheckBox, QRadioButton { color: #e8ebf2; background: transparent; }"
        // The dark window would hide the style's own indicators.
        "QCheckBox::indicator, QRadioButton::indicator { width: 11px; height: 11px;"
        "  border: 1px solid #c3c9d6; background-color: #1f232c; }"
        "QRadioButton::indicator { border-radius: 6px; }"
        "QCheckBox::indicator:checked, QRadioButton::indicator:checked {"
        "  background-color: #5fb0ff; border-color: #ffffff; }"
        // A GIF: Qt's GIF plug-in claims that suffix, so only it is loaded to read the
        // tick; for any other suffix every image plug-in would be loaded and asked,
        // in the middle of the login window's first frame.
        "QCheckBox::indicator:checked { image: url(:/skin/tick.gif); }"
        // Disabled groups grey their captions, as the window's own controls do.
        "QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled, QGroupBox:disabled {"
        "  color: #7d8496; }"
        "QCheckBox::indicator:disabled, QRadioButton::indicator:disabled {"
        "  border-color: #5d6477; }"
        "QGroupBox { color: #e8ebf2; border: 1px solid #4a5266; margin-top: 8px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
        // Captions are centred; the narrow buttons of the line panel need the width.
        "QPushButton { color: #ffffff; background-color: #4a5266; border: 1px solid #5d6780;"
        "  padding: 2px 1px; }"
        "QPushButton:hover { background-color: #5d6780; }"
        "QPushButton:disabled { color: #9aa1b2; }"
        "QLineEdit { color: #1b1e25; background-color: #ffffff; }"

        "QMenuBar { background-color: #353b4a; color: #e8ebf2; }"
        "QMenuBar::item:selected { background-color: #4a5266; }");
}

QFont skinFont() {
    // 12 px is the 9-point type the window sizes were drawn for; the narrow Latin
    // face fits the English captions into them, Chinese comes from the CJK face.
    QFont font;
    font.setFamilies({QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    return font;
}

void useSkinFont() {
    QApplication::setFont(skinFont());
}

void maskWithStars(QLineEdit* edit) {
    auto* style = new StarMask;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

void paintWidget(QWidget* widget, const QColor& text, const QColor& background) {
    QString sheet = QStringLiteral("color: %1;").arg(text.name());
    if (background.isValid())
        sheet += QStringLiteral("background-color: %1;").arg(background.name());
    widget->setStyleSheet(sheet);
}

QString placeholderPageHtml() {
    return QStringLiteral(
        "<html><head><meta charset=\"utf-8\"></head>"
        "<body style=\"margin:0;background-color:#353b4a;height:100%;display:flex;"
        "align-items:center;justify-content:center;\">"
        "<div style=\"color:#ffffff;font-size:18px;\">正在加载中...</div></body></html>");
}

} // namespace vc
