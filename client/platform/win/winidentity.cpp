#include "client/platform/win/winidentity.h"

#include "client/platform/win/winhandle.h"

#include <sddl.h>

#include <memory>
#include <vector>

namespace vc::win {

namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t* p) const { LocalFree(p); }
};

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
    return fromWide(name, static_cast<qsizetype>(length)).left(15);
}

QString currentUserSid() {
    const UniqueKernelHandle token = userToken();
    if (!token)
        return {};
    DWORD size = 0;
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
    const std::unique_ptr<wchar_t, LocalFreeDeleter> text(raw);
    return fromWide(text.get());
}

bool is64BitWindows() {
    // A 64-bit process runs only on a 64-bit Windows.
    if constexpr (sizeof(void*) == 8)
        return true;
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
    const QString text = name && name->kind == RegValue::Kind::Text ? name->text : QString();
    return text + (is64BitWindows() ? QStringLiteral(" (64)") : QStringLiteral(" (32)"));
}

} // namespace vc::win
