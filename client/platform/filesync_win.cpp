#include "client/platform/filesync.h"

#include <io.h>
#include <windows.h>

namespace vc {

bool syncToDisk(QFileDevice& file) {
    if (!file.flush())
        return false;
    const intptr_t h = _get_osfhandle(file.handle());
    return h != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(h)) != 0;
}

bool syncFolder(const QString&) {
    // NTFS journals its names itself; a folder handle cannot be flushed anyway.
    return true;
}

} // namespace vc
