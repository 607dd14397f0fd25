#include "client/app/updaterlookup.h"

#include <QDir>
#include <QFileInfo>

namespace vc {

QString findUpdater(const QString& currentDir, const QString& programDir) {
    for (const QString& folder : {currentDir, programDir}) {
        if (folder.isEmpty())
            continue;
        for (const char* name : {"vcupdate.exe", "vcupdate"}) {
            const QFileInfo file(QDir(folder).filePath(QString::fromLatin1(name)));
            if (file.isFile())
                return file.absoluteFilePath();
        }
    }
    return {};
}

} // namespace vc
