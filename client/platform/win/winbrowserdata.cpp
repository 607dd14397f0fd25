/*
 * Reads the system browser's data through the registry, a shell folder query and the Internet
 * library. The URL cache walk owns its find handle through UniqueCacheFind and reuses one growable
 * entry buffer for every FindFirst and FindNext call.
 */
#include "client/platform/win/winbrowserdata.h"

#include "client/platform/win/winhandle.h"

#include <shlobj.h>
#include <wininet.h>

#include <memory>

namespace vc {

namespace {

void closeCacheFind(HANDLE find) {
    FindCloseUrlCache(find);
}
using UniqueCacheFind = win::UniqueHandle<win::NullHandleTraits<HANDLE, &closeCacheFind>>;

// Largest entry record accepted when the cache asks for more room.
constexpr DWORD kMaxEntryBytes = 1024 * 1024;

} // namespace

QString WinBrowserData::engineVersion() const {
    const QString key = QStringLiteral("Software\\Microsoft\\Internet Explorer");
    // svcVersion is tried first; Version is read only when that value is missing, not text, or
    // empty, and neither gives an empty result.
    for (const char* name : {"svcVersion", "Version"}) {
        const auto v = registry_.readValue(Hive::LocalMachine, key, QLatin1String(name));
        if (v && v->kind == RegValue::Kind::Text && !v->text.isEmpty())
            return v->text;
    }
    return {};
}

QString WinBrowserData::cookieFolder() const {
    wchar_t path[MAX_PATH] = {};
    // Any failure, a missing folder included, yields empty text.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COOKIES, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return win::fromWide(path);
}

bool WinBrowserData::endSession() {
    // The null handle applies the option to the process's Internet session as a whole.
    return InternetSetOptionW(nullptr, INTERNET_OPTION_END_BROWSER_SESSION, nullptr, 0);
}

QStringList WinBrowserData::cacheEntries() const {
    QStringList out;
    DWORD size = 4096;
    auto buffer = std::make_unique<std::byte[]>(size);
    const auto entry = [&buffer] {
        return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.get());
    };
    // A too-small buffer is the one error that fetches the same entry again.
    const auto grow = [&](DWORD wanted) {
        // Growing only to a larger size within kMaxEntryBytes keeps the walk from looping on a
        // repeated size or taking an oversized one.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || wanted <= size ||
            wanted > kMaxEntryBytes)
            return false;
        size = wanted;
        buffer = std::make_unique<std::byte[]>(size);
        return true;
    };
    DWORD got = size;
    UniqueCacheFind find(FindFirstUrlCacheEntryW(nullptr, entry(), &got));
    // A first call that failed for want of room is retried with the larger buffer.
    while (!find && grow(got)) {
        got = size;
        find.reset(FindFirstUrlCacheEntryW(nullptr, entry(), &got));
    }
    if (!find)
        return out; // an empty cache ends the walk at once
    while (true) {
        // Each entry is read before the next is fetched; got is reset before every call because
        // the call overwrites it with the size it needed.
        out << win::fromWide(entry()->lpszSourceUrlName);
        got = size;
        if (FindNextUrlCacheEntryW(find.get(), entry(), &got))
            continue;
        // Any other error, the end of the cache included, ends the walk; after a grow the same
        // entry is fetched once more, and a second failure ends the walk too.
        if (!grow(got))
            break;
        got = size;
        if (!FindNextUrlCacheEntryW(find.get(), entry(), &got))
            break;
    }
    return out;
}

bool WinBrowserData::deleteCacheEntry(const QString& entry) {
    // An empty entry returns false without calling the system.
    return !entry.isEmpty() && DeleteUrlCacheEntryW(win::wide(entry).c_str());
}

} // namespace vc
