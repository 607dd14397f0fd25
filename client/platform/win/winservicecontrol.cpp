/*
 * Controls services through the service control manager and inspects and ends processes. Each
 * service call connects to the manager, opens the service and lets UniqueSc close both when the
 * call returns. Processes come from a toolhelp snapshot. A command line is read by following three
 * pointers in the other process's memory: the process environment block, then its parameters
 * block, then the command-line buffer. Each read must arrive in full. enableDebugPrivilege adjusts
 * this process's token so that later OpenProcess calls can reach processes they would otherwise be
 * refused.
 */
#include "client/platform/win/winservicecontrol.h"

#include "client/platform/win/winhandle.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <vector>

namespace vc {

namespace {

// Closer for UniqueSc; the result of CloseServiceHandle is discarded.
void closeService(SC_HANDLE handle) {
    CloseServiceHandle(handle);
}
using UniqueSc = win::UniqueHandle<win::NullHandleTraits<SC_HANDLE, &closeService>>;

UniqueSc openManager(DWORD access) {
    return UniqueSc(OpenSCManagerW(nullptr, nullptr, access));
}

UniqueSc openService(const UniqueSc& manager, const QString& name, DWORD access) {
    // An empty name or an unopened manager gives an empty handle without calling OpenServiceW.
    if (!manager || name.isEmpty())
        return {};
    return UniqueSc(OpenServiceW(manager.get(), win::wide(name).c_str(), access));
}

ServiceState fromStatus(DWORD state) {
    // Paused services and those with a pause or continue pending count as Running. Any
    // unrecognised state counts as Stopped.
    switch (state) {
    case SERVICE_RUNNING:
    case SERVICE_CONTINUE_PENDING:
    case SERVICE_PAUSE_PENDING:
    case SERVICE_PAUSED:
        return ServiceState::Running;
    case SERVICE_START_PENDING:
        return ServiceState::StartPending;
    case SERVICE_STOP_PENDING:
        return ServiceState::StopPending;
    default:
        return ServiceState::Stopped;
    }
}

// Reads `size` bytes at `address` of another process; false unless all came.
bool readRemote(HANDLE process, const void* address, void* out, SIZE_T size) {
    SIZE_T got = 0;
    // A null address fails before any read is tried, and a short read (got < size) counts as
    // failure.
    return address && ReadProcessMemory(process, address, out, size, &got) && got == size;
}

} // namespace

bool WinServiceControl::managerAvailable() const {
    // Asks only for the connect right and closes the handle at once.
    return static_cast<bool>(openManager(SC_MANAGER_CONNECT));
}

ServiceState WinServiceControl::state(const QString& service) const {
    const UniqueSc handle =
        openService(openManager(SC_MANAGER_CONNECT), service, SERVICE_QUERY_STATUS);
    // A service that does not exist, too few rights, and a manager that cannot be opened all give
    // Missing.
    if (!handle)
        return ServiceState::Missing;
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(handle.get(), &status))
        return ServiceState::Missing;
    return fromStatus(status.dwCurrentState);
}

bool WinServiceControl::start(const QString& service) {
    // Full access, as the preparation that restarts services asks for.
    const UniqueSc handle =
        openService(openManager(SC_MANAGER_ALL_ACCESS), service, SERVICE_ALL_ACCESS);
    return handle && StartServiceW(handle.get(), 0, nullptr);
}

bool WinServiceControl::stop(const QString& service) {
    const UniqueSc handle =
        openService(openManager(SC_MANAGER_ALL_ACCESS), service, SERVICE_ALL_ACCESS);
    SERVICE_STATUS status{};
    // Only sends the stop request: true means the service accepted it, not that it has stopped.
    // The returned status is discarded.
    return handle && ControlService(handle.get(), SERVICE_CONTROL_STOP, &status);
}

std::vector<ProcessEntry> WinProcessList::snapshot() const {
    std::vector<ProcessEntry> out;
    const win::UniqueKernelHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap)
        return out;
    PROCESSENTRY32W entry{};
    // dwSize must be set before Process32FirstW, or the walk fails at once.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snap.get(), &entry); more;
         more = Process32NextW(snap.get(), &entry)) {
        // szExeFile holds only the executable's file name, without its folder.
        out.push_back({entry.th32ProcessID, win::fromWide(entry.szExeFile)});
    }
    return out;
}

QString WinProcessList::commandLine(std::uint32_t pid) const {
    const win::UniqueKernelHandle process(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process)
        return {};
    // The block layouts of this program's own word size: a 64-bit client reads
    // 64-bit processes, where a 32-bit one would read 32-bit ones.
    PROCESS_BASIC_INFORMATION basic{};
    ULONG length = 0;
    // Only a status of exactly zero is taken as success.
    if (NtQueryInformationProcess(process.get(), ProcessBasicInformation, &basic, sizeof basic,
                                  &length) != 0)
        return {};
    PEB peb{};
    if (!readRemote(process.get(), basic.PebBaseAddress, &peb, sizeof peb))
        return {};
    RTL_USER_PROCESS_PARAMETERS params{};
    if (!readRemote(process.get(), peb.ProcessParameters, &params, sizeof params))
        return {};
    const UNICODE_STRING& line = params.CommandLine;
    // Length is in bytes. An empty, odd-sized or overlong string gives an empty result.
    if (line.Length == 0 || line.Length % 2 != 0 || line.Length > line.MaximumLength)
        return {};
    // A Length of 20 bytes gives 10 wchar_t. The remote text has no terminator, so its size is
    // passed explicitly below.
    std::vector<wchar_t> text(line.Length / sizeof(wchar_t));
    if (!readRemote(process.get(), line.Buffer, text.data(), line.Length))
        return {};
    return win::fromWide(text.data(), static_cast<qsizetype>(text.size()));
}

bool WinProcessList::terminate(std::uint32_t pid) {
    const win::UniqueKernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
    // The ended process gets exit code 1.
    return process && TerminateProcess(process.get(), 1);
}

bool enableDebugPrivilege() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw))
        return false;
    const win::UniqueKernelHandle token(raw);
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    // The attribute is set first, and the lookup below fills the LUID of the same single entry.
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid))
        return false;
    // AdjustTokenPrivileges succeeds even when the token lacks the privilege, setting
    // ERROR_NOT_ALL_ASSIGNED instead, so the last error is checked too.
    return AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) &&
           GetLastError() == ERROR_SUCCESS;
}

} // namespace vc
