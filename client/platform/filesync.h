#pragma once

#include <QFileDevice>
#include <QString>

namespace vc {

// Returns once what was written to the open file is on the disk.
bool syncToDisk(QFileDevice& file);
// The same for the names in a folder (a file created or renamed there).
bool syncFolder(const QString& folder);

} // namespace vc
