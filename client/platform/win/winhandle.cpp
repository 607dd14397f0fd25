/*
 * Turns a Win32 error code into the system's message text, with no language chosen, trimmed of
 * surrounding whitespace.
 */
#include "client/platform/win/winhandle.h"

namespace vc::win {

QString systemErrorText(DWORD code) {
    wchar_t buffer[512] = {};
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, buffer, 512, nullptr);
    return fromWide(buffer, n).trimmed();
}

} // namespace vc::win
