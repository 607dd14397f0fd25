#include "client/platform/linux/fileregistry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vc {

namespace {

// A hive is a handful of keys; anything this large is not ours.
constexpr qint64 kMaxStoreBytes = 16 * 1024 * 1024;
constexpr int kLockWaitMs = 5000;

// An exclusive flock on "<hive file>.lock": other processes wait, and a process that
// dies holding it releases it with its descriptor.
class HiveLock {
public:
    HiveLock(const QString& path, int waitMs) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        QDeadlineTimer deadline(waitMs);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            QThread::msleep(2);
        }
    }
    ~HiveLock() {
        if (fd_ >= 0)
            ::close(fd_); // also drops the lock
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace

FileRegistry::FileRegistry(QString root) : root_(std::move(root)) {}

QString FileRegistry::hiveFile(Hive hive) const {
    return root_ + (hive == Hive::CurrentUser ? QStringLiteral("/hkcu.json")
                                              : QStringLiteral("/hklm.json"));
}

FileRegistry::Load FileRegistry::load(Hive hive, RegistryTree& tree) const {
    QFile file(hiveFile(hive));
    if (!file.exists())
        return Load::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return Load::Unreadable;
    if (file.size() > kMaxStoreBytes)
        return Load::Corrupt;
    const QByteArray bytes = file.read(kMaxStoreBytes + 1);
    if (bytes.size() > kMaxStoreBytes)
        return Load::Corrupt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return Load::Corrupt;
    auto parsed = RegistryTree::fromJson(doc.object());
    if (!parsed)
        return Load::Corrupt;
    tree = std::move(*parsed);
    return Load::Ok;
}

RegistryTree FileRegistry::read(Hive hive) const {
    RegistryTree tree;
    if (load(hive, tree) != Load::Ok)
        return RegistryTree();
    return tree;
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
    const HiveLock lock(path + QStringLiteral(".lock"), kLockWaitMs);
    if (!lock.locked())
        return false;
    RegistryTree tree;
    const Load state = load(hive, tree);
    // A file we cannot open may be fine; never replace it blindly.
    if (state == Load::Unreadable)
        return false;
    if (state == Load::Corrupt)
        tree = RegistryTree();
    if (!change(tree))
        return false;
    if (state == Load::Corrupt) {
        const QString aside = path + QStringLiteral(".corrupt");
        QFile::remove(aside);
        QFile::rename(path, aside);
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The store may hold remembered credentials: private to the user.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(tree.toJson()).toJson(QJsonDocument::Indented);
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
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

} // namespace vc
