/*
 * Holds an exclusive flock on a lock file by keeping its descriptor open, and closing it in the
 * destructor releases the lock.
 */
#include "client/platform/filelock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vc {

struct FileLock::Handle {
    int fd = -1;
};

FileLock::FileLock(const QString& path, int waitMs) : d(std::make_unique<Handle>()) {
    // O_CLOEXEC keeps started programs from inheriting the descriptor and, with it, the lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QDeadlineTimer deadline(waitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EINTR is retried; with waitMs 0 the deadline has already passed after the first failure.
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
            ::close(fd);
            return;
        }
        QThread::msleep(2);
    }
    d->fd = fd;
}

FileLock::~FileLock() {
    if (d->fd >= 0)
        ::close(d->fd); // also drops the lock
}

bool FileLock::locked() const {
    return d->fd >= 0;
}

} // namespace vc
