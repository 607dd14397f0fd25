#include "client/widgets/skin.h"

#include <QWidget>

namespace vc {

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
        "QGroupBox { color: #e8ebf2; border: 1px solid #4a5266; margin-top: 8px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
        "QPushButton { color: #ffffff; background-color: #4a5266; border: 1px solid #5d6780;"
        "  padding: 2px 6px; }"
        "QPushButton:hover { background-color: #5d6780; }"
        "QPushButton:disabled { color: #9aa1b2; }"
        "QLineEdit { color: #1b1e25; background-color: #ffffff; }"
        "QMenuBar { background-color: #353b4a; color: #e8ebf2; }"
        "QMenuBar::item:selected { background-color: #4a5266; }");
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
