#pragma once

#include "client/base/view.h"

class QWidget;

namespace vc {

// A modal message box owned by `parent`, captioned `caption` (the application
// title when that is empty).
MsgResult showMessageBox(QWidget* parent, const QString& title, const QString& text, MsgIcon icon,
                         MsgButtons buttons, const QString& caption);

} // namespace vc
