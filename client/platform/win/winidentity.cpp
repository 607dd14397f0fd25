/*
 * Reads the machine identifiers on Windows: the computer name, the current user's SID string,
 * whether Windows is 64-bit, the product name, and an IPv4 address for a host name. The free
 * functions in vc::win each call the Windows API and return an empty or false value when it fails.
 * WinIdentity forwards to them and builds a WinRegistry on each osProductName call. Name
 * resolution starts Winsock once, through a function-local static that lasts until the process
 * exits.
 */
#include "client/platform/win/winidentity.h"

#include "client/platform/addresstext.h"
#include "client/platform/win/winhandle.h"
#include "client/platform/win/winregistry.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <sddl.h>

#include <memory>
#include <vector>

namespace vc::win {

namespace {

// Frees the string ConvertSidToStringSidW allocates, so it is released on every return path.
struct LocalFreeDeleter {
    void operator()(wchar_t* p) const { LocalFree(p); }
};

// Tries the thread's impersonation token first (access checked against the process) and falls back
// to the process token; an empty handle when both fail.
UniqueKernelHandle userToken() {
    HANDLE raw = nullptr;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &raw) ||
        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return UniqueKernelHandle(raw);
    return {};
}

} // namespace

QString computerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length))
        return {};
    // On success, length counts characters without the terminator; left(15) keeps the NetBIOS
    // limit, e.g. a 20-character name keeps its first 15.
    return fromWide(name, static_cast<qsizetype>(length)).left(15);
}

QString currentUserSid() {
    const UniqueKernelHandle token = userToken();
    if (!token)
        return {};
    DWORD size = 0;
    // This first call, with no buffer, only reports the size needed and is expected to fail; a
    // size of zero or over 64 KiB is refused.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0 || size > 64 * 1024)
        return {};
    std::vector<std::byte> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return {};
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    wchar_t* raw = nullptr;
    if (!ConvertSidToStringSidW(user->User.Sid, &raw))
        return {};
    // Owns the LocalAlloc'd string, so it is freed after being copied into the QString.
    const std::unique_ptr<wchar_t, LocalFreeDeleter> text(raw);
    return fromWide(text.get());
}

bool is64BitWindows() {
    // A 64-bit process runs only on a 64-bit Windows.
    if constexpr (sizeof(void*) == 8)
        return true;
    // In a 32-bit process outside WOW64, Windows itself is 32-bit. Under WOW64 the native
    // processor decides, and any other architecture gives false.
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        return false;
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

QString productName(const Registry& registry) {
    const auto name = registry.readValue(
        Hive::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
        QStringLiteral("ProductName"));
    // A missing value or a non-text kind gives an empty name, so the result is only the suffix,
    // e.g. " (64)".
    const QString text = name && name->kind == RegValue::Kind::Text ? name->text : QString();
    return text + (is64BitWindows() ? QStringLiteral(" (64)") : QStringLiteral(" (32)"));
}

} // namespace vc::win

namespace vc {

namespace {

// The resolver needs Winsock started once in the process.
struct WinsockSession {
    // started records success, so WSACleanup is paired only with a successful WSAStartup.
    WinsockSession() {
        WSADATA data{};
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession() {
        if (started)
            WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool started = false;
};

} // namespace

HostAddress WinIdentity::hostAddress(const QString& host) const {
    // A function-local static is initialised once, even with concurrent first callers, and cleaned
    // up at process exit.
    static const WinsockSession winsock;
    if (!winsock.started || host.isEmpty())
        return {};
    ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* found = nullptr;
    const std::wstring name = win::wide(host);
    // The hints limit results to IPv4 stream addresses; a failure or an empty list gives an empty
    // HostAddress.
    if (GetAddrInfoW(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {};
    // Frees the list on every path, including the return from inside the loop.
    const std::unique_ptr<ADDRINFOW, decltype(&FreeAddrInfoW)> owner(found, &FreeAddrInfoW);
    for (const ADDRINFOW* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        // The first IPv4 entry wins; s_addr is passed in network byte order.
        return {true, dottedText(in->sin_addr.s_addr)};
    }
    return {};
}

QString WinIdentity::osProductName() const {
    const WinRegistry registry;
    return win::productName(registry);
}

} // namespace vc
