/*
 * Maps the registry interface onto the Win32 wide-character calls. Each method opens its key
 * afresh through openKey, which adds the 64-bit view to the requested access, and a UniqueRegKey
 * closes the key when the method returns, so no handle is kept between calls. Reads accept only
 * DWORD and string values of at most 64 KiB. Text is written as REG_SZ with its terminator, and
 * integers as REG_DWORD. A missing key or value gives nullopt, an empty list or false rather than
 * an error code.
 */
#include "client/platform/win/winregistry.h"

#include "client/platform/win/winhandle.h"

#include <vector>

namespace vc {

namespace {

using win::UniqueRegKey;

// Any hive other than LocalMachine maps to HKEY_CURRENT_USER.
HKEY root(Hive hive) {
    return hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The registry takes "\" as separator and no leading one.
std::wstring keyPath(const QString& path) {
    QString p = path;
    // Only leading separators are stripped: "\\Software\\X" becomes "Software\\X", while trailing
    // or doubled separators pass through unchanged.
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    return win::wide(p);
}

UniqueRegKey openKey(Hive hive, const QString& path, REGSAM access) {
    HKEY key = nullptr;
    // KEY_WOW64_64KEY is added to every open, so a 32-bit build sees the 64-bit view too. Any
    // failure yields an empty handle, which callers test as a bool.
    if (RegOpenKeyExW(root(hive), keyPath(path).c_str(), 0, access | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return {};
    return UniqueRegKey(key);
}

// Largest value the client reads; a bigger one is not the client's.
constexpr DWORD kMaxValueBytes = 64 * 1024;

} // namespace

bool WinRegistry::keyExists(Hive hive, const QString& path) const {
    return static_cast<bool>(openKey(hive, path, KEY_QUERY_VALUE));
}

bool WinRegistry::createKey(Hive hive, const QString& path) {
    HKEY key = nullptr;
    const LSTATUS rc =
        RegCreateKeyExW(root(hive), keyPath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr);
    // Takes the key even on failure, when it stays null, and closes it on return because only the
    // creation matters. RegCreateKeyExW also succeeds when the key already exists.
    const UniqueRegKey owner(key);
    return rc == ERROR_SUCCESS;
}

std::optional<RegValue> WinRegistry::readValue(Hive hive, const QString& path,
                                               const QString& name) const {
    const UniqueRegKey key = openKey(hive, path, KEY_QUERY_VALUE);
    if (!key)
        return std::nullopt;
    const std::wstring wname = win::wide(name);
    DWORD type = 0;
    DWORD size = 0;
    // This first query only learns the type and size. Values over kMaxValueBytes are refused
    // before any buffer is allocated.
    if (RegQueryValueExW(key.get(), wname.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        size > kMaxValueBytes)
        return std::nullopt;
    if (type == REG_DWORD) {
        DWORD v = 0;
        // The size is reset to exactly four bytes. The second query checks the type and size
        // again, because the value can change between the two queries.
        size = sizeof v;
        if (RegQueryValueExW(key.get(), wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&v),
                             &size) != ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof v)
            return std::nullopt;
        return RegValue::ofInteger(v);
    }
    // Other types, such as REG_MULTI_SZ or REG_BINARY, read as absent. REG_EXPAND_SZ text is
    // returned unexpanded.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return std::nullopt;
    // Stored text need not end in a terminator: keep one spare character.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    // bytes starts at the first query's size, so the spare character past it is never written and
    // stays a terminator.
    DWORD bytes = size;
    if (RegQueryValueExW(key.get(), wname.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer.data()), &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || bytes > size)
        return std::nullopt;
    qsizetype chars = bytes / sizeof(wchar_t);
    // Trailing terminators are dropped: "abc" stored as 8 bytes gives 4 characters, and then 3.
    while (chars > 0 && buffer[static_cast<size_t>(chars) - 1] == L'\0')
        --chars;
    return RegValue::ofText(win::fromWide(buffer.data(), chars));
}

bool WinRegistry::writeValue(Hive hive, const QString& path, const QString& name,
                             const RegValue& value) {
    const UniqueRegKey key = openKey(hive, path, KEY_SET_VALUE);
    if (!key)
        return false;
    const std::wstring wname = win::wide(name);
    if (value.kind == RegValue::Kind::Integer) {
        const DWORD v = value.integer;
        return RegSetValueExW(key.get(), wname.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
    }
    const std::wstring text = win::wide(value.text);
    // The length counts the terminator: "abc" is written as (3 + 1) * 2 = 8 bytes.
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), wname.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
}

bool WinRegistry::deleteValue(Hive hive, const QString& path, const QString& name) {
    const UniqueRegKey key = openKey(hive, path, KEY_SET_VALUE);
    // Fails when the key cannot be opened for setting or the value does not exist.
    return key && RegDeleteValueW(key.get(), win::wide(name).c_str()) == ERROR_SUCCESS;
}

QStringList WinRegistry::valueNames(Hive hive, const QString& path) const {
    QStringList names;
    const UniqueRegKey key = openKey(hive, path, KEY_QUERY_VALUE);
    if (!key)
        return names;
    DWORD count = 0;
    DWORD longest = 0;
    // count is the number of values. longest is the longest name in characters, without its
    // terminator, hence the + 1 below.
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    std::vector<wchar_t> buffer(longest + 1);
    for (DWORD i = 0; i < count; ++i) {
        // The length is reset on each pass, because RegEnumValueW overwrites it with the name's
        // length. An index that fails, for example a value removed during the walk, is skipped, so
        // the list can be shorter than count.
        DWORD length = static_cast<DWORD>(buffer.size());
        if (RegEnumValueW(key.get(), i, buffer.data(), &length, nullptr, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS)
            names << win::fromWide(buffer.data(), length);
    }
    return names;
}

} // namespace vc
