/*
 * Closes an owned descriptor on reset, and writes a whole buffer with retries before fsync forces
 * it to disk.
 */
#include "client/platform/linux/posixfile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vc {

void UniqueFd::reset() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool writeAllSynced(int fd, QByteArrayView data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, static_cast<size_t>(data.size() - done));
        // An interrupted write is retried; any other error, or a zero-byte write, returns false.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fsync(fd) == 0;
}

} // namespace vc
