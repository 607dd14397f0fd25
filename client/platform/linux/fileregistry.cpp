#include "client/platform/linux/fileregistry.h"

#include "client/platform/filelock.h"
#include "client/platform/filesync.h"
#include "client/platform/linux/posixfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSysInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vc {

namespace {

// A hive is a handful of keys; anything this large is not ours.
constexpr qint64 kMaxStoreBytes = 16 * 1024 * 1024;
constexpr int kLockWaitMs = 5000;
// Name parts of the files beside a hive file.
constexpr QLatin1StringView kTempInfix{".tmp-"};
constexpr QLatin1StringView kCorruptInfix{".corrupt-"};

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// Temporary files of writes to a hive file or to its backup.
QStringList tempFiles(const QString& hiveFile) {
    const QFileInfo info(hiveFile);
    const QString name = info.fileName();
    const QDir dir = info.dir();
    const QString ofFile = name + kTempInfix;
    const QString ofBackup = name + QStringLiteral(".bak") + kTempInfix;
    QStringList out;
    // Prefixes compared by hand: name filters would compile a pattern each
    // time, and this runs for both hives at every start.
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (entry.startsWith(ofFile, Qt::CaseInsensitive) ||
            entry.startsWith(ofBackup, Qt::CaseInsensitive))
            out << dir.filePath(entry);
    return out;
}

// Copies a damaged file to a dated name beside it and keeps only the newest copies.
// A copy, not a rename: the file stays in place until something good replaces it.
bool setAside(const QString& file, int keep) {
    const QString stem =
        file + kCorruptInfix +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString aside = stem;
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    QFile damaged(file);
    if (!damaged.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = damaged.read(kMaxStoreBytes);
    const QByteArray name = encoded(aside);
    {
        const UniqueFd fd(
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd || !writeAllSynced(fd.get(), bytes)) {
            ::unlink(name.constData());
            return false;
        }
    }
    const QFileInfo info(file);
    const QDir dir = info.dir();
    // The dated names sort in time order.
    QStringList copies = dir.entryList({info.fileName() + kCorruptInfix + QLatin1Char('*')},
                                       QDir::Files | QDir::Hidden, QDir::Name);
    while (copies.size() > keep)
        QFile::remove(dir.filePath(copies.takeFirst()));
    return true;
}

} // namespace

FileRegistry::FileRegistry(QString root, StepHook atStep)
    : root_(std::move(root)), atStep_(std::move(atStep)) {
    // What a killed run left is cleared before anybody reads.
    if (!QFileInfo(root_).isDir())
        return;
    std::lock_guard guard(mutex_);
    for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
        const QString path = hiveFile(hive);
        if (tempFiles(path).isEmpty() && loadFile(path).state != Load::Corrupt)
            continue;
        // Other writers wait; one that dies holding the lock releases it.
        const FileLock lock(path + QStringLiteral(".lock"), kLockWaitMs);
        if (lock.locked())
            recoverLocked(hive);
    }
}

QString FileRegistry::hiveFile(Hive hive) const {
    return root_ + (hive == Hive::CurrentUser ? QStringLiteral("/hkcu.json")
                                              : QStringLiteral("/hklm.json"));
}

QString FileRegistry::backupFile(Hive hive) const {
    return hiveFile(hive) + QStringLiteral(".bak");
}

FileRegistry::Loaded FileRegistry::loadFile(const QString& path) {
    Loaded out;
    QFile file(path);
    if (!file.exists())
        return out;
    if (!file.open(QIODevice::ReadOnly)) {
        out.state = Load::Unreadable;
        return out;
    }
    out.state = Load::Corrupt;
    if (file.size() > kMaxStoreBytes)
        return out;
    QByteArray bytes = file.read(kMaxStoreBytes + 1);
    if (bytes.size() > kMaxStoreBytes)
        return out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return out;
    auto parsed = RegistryTree::fromJson(doc.object());
    if (!parsed)
        return out;
    out.state = Load::Ok;
    out.tree = std::move(*parsed);
    out.bytes = std::move(bytes);
    return out;
}

RegistryTree FileRegistry::read(Hive hive) const {
    Loaded main = loadFile(hiveFile(hive));
    if (main.state == Load::Ok)
        return std::move(main.tree);
    if (main.state == Load::Corrupt) {
        Loaded backup = loadFile(backupFile(hive));
        if (backup.state == Load::Ok)
            return std::move(backup.tree);
    }
    return RegistryTree();
}

FileRegistry::Loaded FileRegistry::recoverLocked(Hive hive) {
    const QString path = hiveFile(hive);
    // Nobody writes without the lock, so any temporary file now is a dead write's.
    for (const QString& temp : tempFiles(path))
        QFile::remove(temp);
    Loaded main = loadFile(path);
    if (main.state != Load::Corrupt)
        return main;
    // A damaged file that cannot be kept aside is not replaced either.
    if (!setAside(path, kKeptCorruptCopies))
        return Loaded{Load::Unreadable, {}, {}};
    Loaded backup = loadFile(backupFile(hive));
    if (backup.state == Load::Ok && replaceFile(path, backup.bytes, false))
        return backup;
    // Nothing good to put back: the hive starts empty (its copy is kept).
    QFile::remove(path);
    return Loaded{};
}

// Temp file, flushed, renamed over the target, folder flushed: a reader sees the
// old file or the new one, never a part.
bool FileRegistry::replaceFile(const QString& file, const QByteArray& bytes, bool announceSteps) {
    const QByteArray target = encoded(file);
    const QByteArray temp = encoded(file + kTempInfix) + QByteArray::number(::getpid()) + '-' +
                            QByteArray::number(QRandomGenerator::global()->generate());
    {
        // The store may hold remembered credentials: private to the user.
        const UniqueFd fd(
            ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd || !writeAllSynced(fd.get(), bytes)) {
            ::unlink(temp.constData());
            return false;
        }
    }
    if (announceSteps && atStep_)
        atStep_(WriteStep::TempWritten);
    if (::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    if (announceSteps && atStep_)
        atStep_(WriteStep::Renamed);
    syncFolder(root_);
    return true;
}

template <typename Change> bool FileRegistry::modify(Hive hive, Change change) {
    std::lock_guard guard(mutex_);
    if (!QDir(root_).exists()) {
        if (!QDir().mkpath(root_))
            return false;
        QFile::setPermissions(root_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
    }
    const QString path = hiveFile(hive);
    const FileLock lock(path + QStringLiteral(".lock"), kLockWaitMs);
    if (!lock.locked())
        return false;
    Loaded current = recoverLocked(hive);
    // A file we cannot open may be fine; never replace it blindly.
    if (current.state == Load::Unreadable)
        return false;
    if (!change(current.tree))
        return false;
    // The file about to be replaced is good: it becomes the backup.
    if (current.state == Load::Ok) {
        if (!replaceFile(backupFile(hive), current.bytes, false))
            return false;
        if (atStep_)
            atStep_(WriteStep::BackupWritten);
    }
    return replaceFile(path, QJsonDocument(current.tree.toJson()).toJson(QJsonDocument::Indented),
                       true);
}

bool FileRegistry::keyExists(Hive hive, const QString& path) const {
    return read(hive).keyExists(path);
}

bool FileRegistry::createKey(Hive hive, const QString& path) {
    if (read(hive).keyExists(path))
        return true;
    return modify(hive, [&](RegistryTree& t) { return t.createKey(path); });
}

std::optional<RegValue> FileRegistry::readValue(Hive hive, const QString& path,
                                                const QString& name) const {
    return read(hive).readValue(path, name);
}

bool FileRegistry::writeValue(Hive hive, const QString& path, const QString& name,
                              const RegValue& value) {
    return modify(hive, [&](RegistryTree& t) { return t.writeValue(path, name, value); });
}

bool FileRegistry::deleteValue(Hive hive, const QString& path, const QString& name) {
    return modify(hive, [&](RegistryTree& t) { return t.deleteValue(path, name); });
}

QStringList FileRegistry::valueNames(Hive hive, const QString& path) const {
    return read(hive).valueNames(path);
}

QString FileRegistry::storeIdentity() const {
    return QStringLiteral("file %1 %2")
        .arg(QString::fromLatin1(QSysInfo::machineUniqueId()), QDir(root_).absolutePath());
}

} // namespace vc
