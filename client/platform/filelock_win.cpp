/*
 * Holds an exclusive byte-range lock through an open file handle, retrying every 2 ms until the
 * deadline; closing the handle in the destructor releases it.
 */
#include "client/platform/filelock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <windows.h>

namespace vc {

struct FileLock::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
};

FileLock::FileLock(const QString& path, int waitMs) : d(std::make_unique<Handle>()) {
    // The share flags let others open the file, so exclusion comes only from LockFileEx.
    const HANDLE file =
        CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        OVERLAPPED at{};
        // The zeroed OVERLAPPED locks one byte at offset 0.
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
            break;
        // Only a lock held elsewhere is retried; any other error fails at once.
        if (GetLastError() != ERROR_LOCK_VIOLATION || deadline.hasExpired()) {
            CloseHandle(file);
            return;
        }
        QThread::msleep(2);
    }
    d->file = file;
}

FileLock::~FileLock() {
    if (d->file != INVALID_HANDLE_VALUE)
        CloseHandle(d->file); // also drops the lock
}

bool FileLock::locked() const {
    return d->file != INVALID_HANDLE_VALUE;
}

} // namespace vc
