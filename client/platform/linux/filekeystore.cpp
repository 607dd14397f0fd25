#include "client/platform/linux/filekeystore.h"

#include "client/platform/linux/posixfile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc {

namespace {

void wipe(QByteArray& a) {
    if (!a.isEmpty())
        ::explicit_bzero(a.data(), static_cast<size_t>(a.size()));
    a.clear();
}

// Exactly `size` bytes, read without following a link; anything else is no key.
QByteArray readKeyFile(const QByteArray& path, int size) {
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || size <= 0)
        return {};
    QByteArray key(size + 1, '\0');
    qsizetype got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(fd.get(), key.data() + got, static_cast<size_t>(key.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    if (got != size) {
        wipe(key);
        return {};
    }
    key.truncate(size);
    return key;
}

} // namespace

FileKeyStore::FileKeyStore(QString folder) : m_folder(std::move(folder)) {}

QString FileKeyStore::path() const {
    return m_folder + QLatin1Char('/') + kFileName;
}

QByteArray FileKeyStore::read(int size) const {
    return readKeyFile(QFile::encodeName(path()), size);
}

QByteArray FileKeyStore::create(const QByteArray& key) {
    if (m_folder.isEmpty() || key.isEmpty() || !QDir().mkpath(m_folder))
        return {};
    const QByteArray target = QFile::encodeName(path());
    const QByteArray temp = target + ".tmp." + QByteArray::number(::getpid()) + '.' +
                            QByteArray::number(QRandomGenerator::global()->generate());
    {
        const UniqueFd fd(
            ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd || !writeAllSynced(fd.get(), key)) {
            ::unlink(temp.constData());
            return {};
        }
    }
    QByteArray stored;
    bool placed = ::link(temp.constData(), target.constData()) == 0;
    if (!placed && errno == EEXIST) {
        // Another process made one meanwhile: use it. A damaged one is replaced.
        stored = readKeyFile(target, int(key.size()));
        if (stored.isEmpty())
            placed = ::rename(temp.constData(), target.constData()) == 0;
    }
    ::unlink(temp.constData());
    return placed ? key : stored;
}

} // namespace vc
