#pragma once

#include <QString>

namespace vc {

// The updater for a forced update: "vcupdate.exe" or "vcupdate" in the current
// directory, then in the program's folder. Empty when none is there.
QString findUpdater(const QString& currentDir, const QString& programDir);

} // namespace vc
