/*
 * Wraps the Windows remote-access API to write, read, check and delete VPN phonebook entries, and
 * to dial, query and hang up connections. Every function is looked up in rasapi32.dll at run time.
 * If the library or any function is missing, the calls return false or empty values, and dial
 * reports the load error. Credentials from setDialParams are kept per lower-case entry name under
 * a mutex, copied into the dial parameters, and wiped after the call. Each dial gets a Dial record
 * whose address is the callback id; the service's thread queues each state change to the notifier
 * through a QObject. Records last until the object goes, and the destructor first hangs up every
 * connection it dialled.
 */
#include "client/platform/win/winras.h"

#include "client/platform/win/winhandle.h"

#include <ras.h>
#include <raserror.h>

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <cwchar>
#include <map>
#include <mutex>
#include <vector>

namespace vc {

namespace {

// Adapts FreeLibrary to the handle traits, so the library is released when Impl is destroyed.
void closeLibrary(HMODULE library) {
    FreeLibrary(library);
}
using UniqueLibrary = win::UniqueHandle<win::NullHandleTraits<HMODULE, &closeLibrary>>;

// Copies text into a fixed wide field, cut to fit and always terminated.
template <size_t N> void copyField(WCHAR (&field)[N], const QString& text) {
    const std::wstring w = win::wide(text);
    // Example: for a field of 4 and "abcdef", "abc" is copied and the terminator goes at index 3.
    const size_t n = std::min(w.size(), N - 1);
    std::copy_n(w.data(), n, field);
    field[n] = L'\0';
}

template <size_t N> QString fieldText(const WCHAR (&field)[N]) {
    // wcsnlen stops at N, so an unterminated field gives N characters and never reads past the
    // array.
    return win::fromWide(field, static_cast<qsizetype>(wcsnlen(field, N)));
}

// A secret buffer is wiped before it goes.
template <typename T> void wipe(T& value) {
    // Zeroes the whole object, including its inline character arrays.
    SecureZeroMemory(&value, sizeof value);
}

// Pairs a RasEntry flag member with its RASEO bit, so one table drives both writeEntry and
// readEntry.
struct OptionBit {
    bool RasEntry::*field;
    DWORD bit;
};
// Each member and each bit appears once; a new option needs only a row here.
constexpr OptionBit kOptions[] = {
    {&RasEntry::ipHeaderCompression, RASEO_IpHeaderCompression},
    {&RasEntry::softwareCompression, RASEO_SwCompression},
    {&RasEntry::remoteDefaultGateway, RASEO_RemoteDefaultGateway},
    {&RasEntry::previewCredentials, RASEO_PreviewUserPw},
    {&RasEntry::customEncryption, RASEO_Custom},
    {&RasEntry::promoteAlternates, RASEO_PromoteAlternates},
    {&RasEntry::requireDataEncryption, RASEO_RequireDataEncryption},
    {&RasEntry::requireEncryptedPassword, RASEO_RequireEncryptedPw},
    {&RasEntry::allowPap, RASEO_RequirePAP},
    {&RasEntry::allowChap, RASEO_RequireCHAP},
    {&RasEntry::allowMsChap, RASEO_RequireMsCHAP},
    {&RasEntry::allowMsChapV2, RASEO_RequireMsCHAP2},
};

// The headers name these structures through macros, so a value needs an alias.
using EntryName = RASENTRYNAMEW;
using Connection = RASCONNW;

} // namespace

struct WinRas::Impl {
    // The functions used, found in rasapi32 at run time.
    UniqueLibrary library{LoadLibraryW(L"rasapi32.dll")};
    decltype(&RasSetEntryPropertiesW) setEntryProperties = nullptr;
    decltype(&RasGetEntryPropertiesW) getEntryProperties = nullptr;
    decltype(&RasValidateEntryNameW) validateEntryName = nullptr;
    decltype(&RasDeleteEntryW) deleteEntry = nullptr;
    decltype(&RasEnumEntriesW) enumEntries = nullptr;
    decltype(&RasDialW) dial = nullptr;
    decltype(&RasGetConnectStatusW) getConnectStatus = nullptr;
    decltype(&RasGetProjectionInfoW) getProjectionInfo = nullptr;
    decltype(&RasGetConnectionStatistics) getStatistics = nullptr;
    decltype(&RasClearConnectionStatistics) clearStatistics = nullptr;
    decltype(&RasHangUpW) hangUp = nullptr;
    decltype(&RasEnumConnectionsW) enumConnections = nullptr;
    decltype(&RasGetErrorStringW) getErrorString = nullptr;
    // The first load failure; zero means the library and every function were found.
    DWORD loadError = 0;

    // A QObject belongs to the thread that creates it, here the one that constructs WinRas, so
    // queued calls run there.
    QObject context; // on the UI thread; notifications are queued to it
    // Guards params, dials, and each Dial's handle.
    std::mutex mutex;
    std::map<QString, RasDialParams> params; // by lower-case entry name
    // One per dial in progress or up; the callback id points at it.
    struct Dial {
        QObject* context = nullptr;
        Notifier notifier;
        RasHandle handle = 0;
    };
    // unique_ptr keeps each Dial at a fixed address while the vector grows, because that address
    // is the callback id.
    std::vector<std::unique_ptr<Dial>> dials;

    template <typename F> void find(F& fn, const char* name) {
        // GetProcAddress hands back a generic function pointer by design.
        fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library.get(), name)));
        // Only the first missing function is recorded; any missing one makes ok() false.
        if (!fn && loadError == 0)
            loadError = ERROR_PROC_NOT_FOUND;
    }

    Impl() {
        if (!library) {
            // GetLastError right after the failed LoadLibraryW gives the reason, which dial later
            // reports.
            loadError = GetLastError();
            return;
        }
        find(setEntryProperties, "RasSetEntryPropertiesW");
        find(getEntryProperties, "RasGetEntryPropertiesW");
        find(validateEntryName, "RasValidateEntryNameW");
        find(deleteEntry, "RasDeleteEntryW");
        find(enumEntries, "RasEnumEntriesW");
        find(dial, "RasDialW");
        find(getConnectStatus, "RasGetConnectStatusW");
        find(getProjectionInfo, "RasGetProjectionInfoW");
        find(getStatistics, "RasGetConnectionStatistics");
        find(clearStatistics, "RasClearConnectionStatistics");
        find(hangUp, "RasHangUpW");
        find(enumConnections, "RasEnumConnectionsW");
        find(getErrorString, "RasGetErrorStringW");
    }

    ~Impl() {
        // Stored passwords are overwritten before the map frees them.
        for (auto& [key, p] : params) {
            p.password.fill(QLatin1Char('\0'));
            p.password.clear();
        }
    }

    bool ok() const { return library && loadError == 0; }

    // Runs on a thread of the remote-access service.
    static DWORD WINAPI callback(ULONG_PTR id, DWORD, HRASCONN conn, UINT, RASCONNSTATE state,
                                 DWORD error, DWORD) {
        // The id is the Dial pointer that dial set; a null one, or one without a context, is
        // ignored.
        auto* dialState = reinterpret_cast<Dial*>(id);
        if (!dialState || !dialState->context)
            return 0;
        const auto handle = static_cast<RasHandle>(reinterpret_cast<quintptr>(conn));
        // The notifier and the values are copied into the lambda, which owns them until it runs on
        // the context's thread.
        const Notifier notifier = dialState->notifier;
        QMetaObject::invokeMethod(
            dialState->context,
            [notifier, handle, state, error] {
                if (notifier)
                    notifier(handle, static_cast<std::uint32_t>(state), error);
            },
            Qt::QueuedConnection);
        // Zero ends the notifications; keep them coming while the dial goes on.
        return 1;
    }
};

static HRASCONN toConn(RasHandle handle) {
    return reinterpret_cast<HRASCONN>(static_cast<quintptr>(handle));
}

// Loading happens here, so a missing library is known from construction on.
WinRas::WinRas() : d(std::make_unique<Impl>()) {}

WinRas::~WinRas() {
    // Every connection this object dialled ends before the states its
    // notifications point at go.
    std::vector<RasHandle> handles;
    {
        std::lock_guard lock(d->mutex);
        // Handles are collected under the lock and hung up after it, so the lock is not held
        // through hangUp's waits of up to about 3 s each.
        for (const auto& dialState : d->dials) {
            if (dialState->handle)
                handles.push_back(dialState->handle);
        }
    }
    for (const RasHandle handle : handles)
        hangUp(handle);
}

bool WinRas::available() const {
    return d->ok();
}

bool WinRas::writeEntry(const RasEntry& entry) {
    if (!d->ok() || entry.name.isEmpty())
        return false;
    // The entry is always a PPP VPN over IP; the table sets dwfOptions, and the server goes in the
    // phone-number field.
    RASENTRYW e{};
    e.dwSize = sizeof e;
    for (const OptionBit& o : kOptions) {
        if (entry.*(o.field))
            e.dwfOptions |= o.bit;
    }
    e.dwfNetProtocols = RASNP_Ip;
    e.dwFramingProtocol = RASFP_Ppp;
    e.dwType = RASET_Vpn;
    // When l2tpOnly is false, PPTP is tried first.
    e.dwVpnStrategy = entry.l2tpOnly ? VS_L2tpOnly : VS_PptpFirst;
    e.dwEncryptionType = entry.maximumEncryption ? ET_RequireMax : ET_Require;
    copyField(e.szDeviceType, entry.deviceType);
    copyField(e.szDeviceName, entry.deviceName);
    copyField(e.szLocalPhoneNumber, entry.server);
    // A null phonebook path selects the default phonebook; no device-specific data is passed.
    return d->setEntryProperties(nullptr, win::wide(entry.name).c_str(), &e, sizeof e, nullptr,
                                 0) == ERROR_SUCCESS;
}

std::optional<RasEntry> WinRas::readEntry(const QString& name) const {
    if (!d->ok() || name.isEmpty())
        return std::nullopt;
    RASENTRYW e{};
    e.dwSize = sizeof e;
    DWORD size = sizeof e;
    // Any result other than success, including a buffer too small, gives nullopt.
    if (d->getEntryProperties(nullptr, win::wide(name).c_str(), &e, &size, nullptr, nullptr) !=
        ERROR_SUCCESS)
        return std::nullopt;
    RasEntry entry;
    entry.name = name;
    for (const OptionBit& o : kOptions)
        entry.*(o.field) = (e.dwfOptions & o.bit) != 0;
    entry.l2tpOnly = e.dwVpnStrategy == VS_L2tpOnly;
    entry.maximumEncryption = e.dwEncryptionType == ET_RequireMax;
    entry.deviceType = fieldText(e.szDeviceType);
    entry.deviceName = fieldText(e.szDeviceName);
    entry.server = fieldText(e.szLocalPhoneNumber);
    return entry;
}

bool WinRas::entryExists(const QString& name) const {
    // Only ERROR_ALREADY_EXISTS counts as present; success, meaning the name is free, and every
    // error read as absent.
    return d->ok() && !name.isEmpty() &&
           d->validateEntryName(nullptr, win::wide(name).c_str()) == ERROR_ALREADY_EXISTS;
}

bool WinRas::deleteEntry(const QString& name) {
    return d->ok() && !name.isEmpty() &&
           d->deleteEntry(nullptr, win::wide(name).c_str()) == ERROR_SUCCESS;
}

QStringList WinRas::entryNames() const {
    QStringList names;
    if (!d->ok())
        return names;
    // The first try has room for one entry; only the first element's dwSize is set.
    std::vector<RASENTRYNAMEW> entries(1);
    entries[0].dwSize = sizeof(RASENTRYNAMEW);
    DWORD bytes = sizeof(RASENTRYNAMEW);
    DWORD count = 0;
    DWORD rc = d->enumEntries(nullptr, nullptr, entries.data(), &bytes, &count);
    // bytes now holds the size needed; e.g. for 3 entries the vector holds 3 plus one spare, and
    // the call is retried once.
    if (rc == ERROR_BUFFER_TOO_SMALL) {
        entries.assign(bytes / sizeof(EntryName) + 1, EntryName{});
        entries[0].dwSize = sizeof(RASENTRYNAMEW);
        bytes = static_cast<DWORD>(entries.size() * sizeof(RASENTRYNAMEW));
        rc = d->enumEntries(nullptr, nullptr, entries.data(), &bytes, &count);
    }
    if (rc != ERROR_SUCCESS)
        return names;
    // count is also bounded by the vector, so a bad count cannot read past it.
    for (DWORD i = 0; i < count && i < entries.size(); ++i)
        names << fieldText(entries[i].szEntryName);
    return names;
}

// Credentials are kept only in memory, and replace earlier ones for the same name in any letter
// case.
bool WinRas::setDialParams(const RasDialParams& params) {
    if (params.entryName.isEmpty())
        return false;
    std::lock_guard lock(d->mutex);
    d->params[params.entryName.toLower()] = params;
    return true;
}

RasHandle WinRas::dial(const QString& entryName, Notifier notifier, std::uint32_t* error) {
    // Writes the code when error is given and returns 0, the handle that means none.
    const auto fail = [error](std::uint32_t code) -> RasHandle {
        if (error)
            *error = code;
        return 0;
    };
    if (!d->ok())
        return fail(d->loadError ? d->loadError : ERROR_DLL_NOT_FOUND);
    RASDIALPARAMSW p{};
    p.dwSize = sizeof p;
    copyField(p.szEntryName, entryName);
    {
        std::lock_guard lock(d->mutex);
        const auto it = d->params.find(entryName.toLower());
        if (it != d->params.end()) {
            copyField(p.szUserName, it->second.userName);
            copyField(p.szPassword, it->second.password);
        }
    }
    // Kept until this object goes: a notification may come from the service's
    // thread at any time, also for a dial that failed.
    Impl::Dial* dialState = nullptr;
    {
        std::lock_guard lock(d->mutex);
        // The record exists before RasDialW runs, so the id is valid for the first notification.
        d->dials.push_back(std::make_unique<Impl::Dial>());
        dialState = d->dials.back().get();
    }
    dialState->context = &d->context;
    dialState->notifier = std::move(notifier);
    p.dwCallbackId = reinterpret_cast<ULONG_PTR>(dialState);
    HRASCONN conn = nullptr;
    // Notifier kind 2: the callback receives the id set above.
    const DWORD rc =
        d->dial(nullptr, nullptr, &p, 2, reinterpret_cast<LPVOID>(&Impl::callback), &conn);
    // The copy holding the password is wiped on every path, as soon as the call returns.
    wipe(p);
    if (rc != ERROR_SUCCESS) {
        // A handle may come back with the failure; it must still be hung up.
        if (conn)
            d->hangUp(conn);
        return fail(rc);
    }
    if (!conn)
        return fail(ERROR_INVALID_HANDLE);
    const auto handle = static_cast<RasHandle>(reinterpret_cast<quintptr>(conn));
    std::lock_guard lock(d->mutex);
    // Set under the lock because the destructor reads it.
    dialState->handle = handle;
    return handle;
}

RasStatus WinRas::status(RasHandle handle) const {
    RasStatus out;
    if (!d->ok() || handle == 0) {
        out.error = rasErrorInvalidHandle;
        return out;
    }
    RASCONNSTATUSW s{};
    s.dwSize = sizeof s;
    const DWORD rc = d->getConnectStatus(toConn(handle), &s);
    if (rc != ERROR_SUCCESS) {
        // ERROR_INVALID_HANDLE maps to rasErrorInvalidHandle, as for a zero handle, so callers see
        // one code for a connection that is gone.
        out.error = rc == ERROR_INVALID_HANDLE ? rasErrorInvalidHandle : rc;
        return out;
    }
    out.state = static_cast<std::uint32_t>(s.rasconnstate);
    out.error = s.dwError;
    out.deviceName = fieldText(s.szDeviceName);
    return out;
}

QString WinRas::clientAddress(RasHandle handle) const {
    if (!d->ok() || handle == 0)
        return {};
    RASPPPIPW ip{};
    ip.dwSize = sizeof ip;
    DWORD size = sizeof ip;
    // A nonzero dwError means IP negotiation failed, so no address is returned.
    if (d->getProjectionInfo(toConn(handle), RASP_PppIp, &ip, &size) != ERROR_SUCCESS ||
        ip.dwError != 0)
        return {};
    return fieldText(ip.szIpAddress);
}

std::optional<RasStatistics> WinRas::statistics(RasHandle handle) const {
    if (!d->ok() || handle == 0)
        return std::nullopt;
    RAS_STATS s{};
    s.dwSize = sizeof s;
    if (d->getStatistics(toConn(handle), &s) != ERROR_SUCCESS)
        return std::nullopt;
    return RasStatistics{s.dwBytesXmited, s.dwBytesRcved, s.dwConnectDuration};
}

bool WinRas::resetStatistics(RasHandle handle) {
    return d->ok() && handle != 0 && d->clearStatistics(toConn(handle)) == ERROR_SUCCESS;
}

bool WinRas::hangUp(RasHandle handle) {
    if (!d->ok() || handle == 0)
        return false;
    const HRASCONN conn = toConn(handle);
    if (d->hangUp(conn) != ERROR_SUCCESS)
        return false;
    // The connection ends a moment after the call: wait until its handle is gone
    // (a few seconds at most), as the port must be free before a redial.
    RASCONNSTATUSW s{};
    // 100 tries at 30 ms bound the wait to about 3 s; true is returned even if the handle outlives
    // it.
    for (int i = 0; i < 100; ++i) {
        s.dwSize = sizeof s;
        if (d->getConnectStatus(conn, &s) == ERROR_INVALID_HANDLE)
            break;
        Sleep(30);
    }
    // The dial's state stays until this object goes: a notification may still
    // be on its way from the service's thread.
    return true;
}

std::vector<RasConnection> WinRas::connections() const {
    std::vector<RasConnection> out;
    if (!d->ok())
        return out;
    // The first try has room for four connections, then one retry at the size the API reports, as
    // in entryNames.
    std::vector<RASCONNW> conns(4);
    conns[0].dwSize = sizeof(RASCONNW);
    DWORD bytes = static_cast<DWORD>(conns.size() * sizeof(RASCONNW));
    DWORD count = 0;
    DWORD rc = d->enumConnections(conns.data(), &bytes, &count);
    if (rc == ERROR_BUFFER_TOO_SMALL) {
        conns.assign(bytes / sizeof(Connection) + 1, Connection{});
        conns[0].dwSize = sizeof(RASCONNW);
        bytes = static_cast<DWORD>(conns.size() * sizeof(RASCONNW));
        rc = d->enumConnections(conns.data(), &bytes, &count);
    }
    if (rc != ERROR_SUCCESS)
        return out;
    for (DWORD i = 0; i < count && i < conns.size(); ++i)
        out.push_back({static_cast<RasHandle>(reinterpret_cast<quintptr>(conns[i].hrasconn)),
                       fieldText(conns[i].szEntryName)});
    return out;
}

QString WinRas::errorText(std::uint32_t code) const {
    if (d->ok()) {
        WCHAR buffer[512] = {};
        // The remote-access message comes first, then the system message, then "error N", e.g.
        // "error 12345" when neither knows the code.
        if (d->getErrorString(code, buffer, 512) == ERROR_SUCCESS && buffer[0] != L'\0')
            return fieldText(buffer);
    }
    const QString system = win::systemErrorText(code);
    return system.isEmpty() ? QStringLiteral("error %1").arg(code) : system;
}

} // namespace vc
