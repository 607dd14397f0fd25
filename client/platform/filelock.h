#pragma once

#include <QString>
#include <memory>

namespace vc {

// An exclusive lock on a file, held while this object lives. The system drops
// it with its holder, so a run that was killed leaves no stale lock behind, and
// taking it writes and syncs nothing. Other holders are other open files: a
// second lock on the same file fails within one process as well.
class FileLock {
public:
    // Waits up to `waitMs` for another holder to let go; 0 tries once.
    FileLock(const QString& path, int waitMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const;

private:
    struct Handle;
    std::unique_ptr<Handle> d;
};

} // namespace vc
