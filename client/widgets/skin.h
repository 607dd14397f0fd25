#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLineEdit;
class QWidget;

namespace vc {

// The one internal skin: dark slate panels with light text.
inline const QColor kPanelColour{0x35, 0x3B, 0x4A}; // step panels, area bar, banner placeholder
inline const QColor kEditColour{107, 117, 143};     // borderless edits
inline const QColor kWindowTextColour{0xFF, 0xFF, 0xFF}; // the system window colour of the skin
inline const QColor kFocusRowColour{43, 162, 222};

QString skinStyleSheet();

// The type of every window; set once for the application, before the windows.
QFont skinFont();
void useSkinFont();

// A password edit masked with "*".
void maskWithStars(QLineEdit* edit);

// Sets a widget's text colour (and background when valid) through its palette.
void paintWidget(QWidget* widget, const QColor& text, const QColor& background = QColor());

// The banner placeholder page shown before the service's page arrives.
QString placeholderPageHtml();

} // namespace vc
