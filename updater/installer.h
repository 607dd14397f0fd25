#pragma once

#include "updater/updateplan.h"

#include <QList>
#include <QString>

namespace vc {

// The file operations the put-in-place needs, so a test can make one refuse
// (a file in use cannot be moved on some systems).
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual bool exists(const QString& path) = 0;
    virtual bool isDir(const QString& path) = 0;
    virtual bool rename(const QString& from, const QString& to) = 0;
    virtual bool remove(const QString& path) = 0;
    // Gives `path` the permissions of `model` (a new client stays executable).
    virtual bool copyPermissions(const QString& model, const QString& path) = 0;
};

class RealFileOps : public FileOps {
public:
    bool exists(const QString& path) override;
    bool isDir(const QString& path) override;
    bool rename(const QString& from, const QString& to) override;
    bool remove(const QString& path) override;
    bool copyPermissions(const QString& model, const QString& path) override;
};

struct InstallResult {
    bool ok = false;
    QString reason; // shown after "更新失败: "
};

// Puts every staged file in place, all or nothing: each old file is moved aside
// to a backup first; when one step fails, the files already replaced get their
// old versions back. The backups go once all are in place.
InstallResult installAll(const QList<PlannedFile>& plan, FileOps& ops);

// Removes the ".tmp" files a run left (after a failure or a cancel).
void removeStaged(const QList<PlannedFile>& plan, FileOps& ops);

// Where an old file waits while the new ones go in.
QString backupPath(const QString& target);

} // namespace vc
