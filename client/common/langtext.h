#pragma once

#include <QString>

namespace vc {

// The interface rule of every window: the English literal for language 2, the
// Traditional conversion of the Chinese literal for 3, the Chinese literal otherwise.
QString langText(int langindex, const QString& english, const QString& chinese);

} // namespace vc
