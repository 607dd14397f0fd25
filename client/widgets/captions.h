#pragma once

#include <QString>
#include <utility>
#include <vector>

class QWidget;

namespace vc {

// Sets a caption by control name: the window's own name sets its title, else the
// button, label or group box of that name below it; a name not there is skipped.
void setCaption(QWidget* window, const QString& control, const QString& caption);
void applyCaptions(QWidget* window, const std::vector<std::pair<QString, QString>>& captions);

} // namespace vc
