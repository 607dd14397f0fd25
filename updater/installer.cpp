/*
 * Replaces each target of a plan with its staged download through a FileOps interface, keeping the
 * old file as a ".vcupdate-old" backup until every file is in place. On the first failure, files
 * already placed are removed and their backups renamed back in reverse order, and the message says
 * whether everything was restored. On success the backups are deleted.
 */
#include "updater/installer.h"

#include <QFile>
#include <QFileInfo>

namespace vc {

bool RealFileOps::exists(const QString& path) {
    // QFileInfo::exists follows links, so a dangling symlink would otherwise count as absent.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

bool RealFileOps::isDir(const QString& path) {
    return QFileInfo(path).isDir();
}

bool RealFileOps::rename(const QString& from, const QString& to) {
    return QFile::rename(from, to);
}

bool RealFileOps::remove(const QString& path) {
    return QFile::remove(path);
}

bool RealFileOps::copyPermissions(const QString& model, const QString& path) {
    // The staged file takes over the old file's permissions, such as its executable bits.
    return QFile::setPermissions(path, QFileInfo(model).permissions());
}

QString backupPath(const QString& target) {
    return target + QStringLiteral(".vcupdate-old");
}

namespace {

struct Placed {
    QString target;
    bool hadOld = false;
};

// Puts the old versions back, last replaced first. False when one could not be.
bool rollBack(const QList<Placed>& placed, FileOps& ops) {
    bool all = true;
    for (auto it = placed.crbegin(); it != placed.crend(); ++it) {
        // If the new file cannot be removed, its backup is left in place rather than renamed over
        // it.
        if (ops.exists(it->target) && !ops.remove(it->target)) {
            all = false;
            continue;
        }
        if (it->hadOld && !ops.rename(backupPath(it->target), it->target))
            all = false;
    }
    return all;
}

} // namespace

InstallResult installAll(const QList<PlannedFile>& plan, FileOps& ops) {
    QList<Placed> placed;
    QString failure;
    bool restored = true;
    for (const PlannedFile& f : plan) {
        // hadOld is recorded before any rename, so rollback knows whether a backup exists.
        Placed p{f.target, ops.exists(f.target)};
        if (p.hadOld && ops.isDir(f.target)) {
            failure = QStringLiteral("%1 是一个目录").arg(f.filename);
            break;
        }
        const QString backup = backupPath(f.target);
        if (p.hadOld) {
            ops.copyPermissions(f.target, f.staged);
            // QFile::rename will not overwrite, so a stale backup from an earlier run must go
            // first.
            if (ops.exists(backup))
                ops.remove(backup);
            if (!ops.rename(f.target, backup)) {
                failure = QStringLiteral("无法替换 %1").arg(f.filename);
                break;
            }
        }
        if (!ops.rename(f.staged, f.target)) {
            // The failing file is not yet in placed, so its own backup is put back here.
            if (p.hadOld && !ops.rename(backup, f.target))
                restored = false;
            failure = QStringLiteral("无法替换 %1").arg(f.filename);
            break;
        }
        placed.append(p);
    }
    if (failure.isEmpty()) {
        for (const Placed& p : placed)
            if (p.hadOld)
                ops.remove(backupPath(p.target));
        return {true, {}};
    }
    // rollBack is called first, so it always runs even when restoring has already failed.
    restored = rollBack(placed, ops) && restored;
    return {false, failure + (restored ? QStringLiteral("，已恢复原有文件")
                                       : QStringLiteral("，部分原有文件未能恢复"))};
}

void removeStaged(const QList<PlannedFile>& plan, FileOps& ops) {
    for (const PlannedFile& f : plan)
        if (ops.exists(f.staged))
            ops.remove(f.staged);
}

} // namespace vc
