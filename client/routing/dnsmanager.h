#pragma once

#include "client/platform/registry.h"
#include "client/platform/routetable.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vc {

struct AppState;
class ChangeJournal;

// The DNS servers the system uses while the tunnel is up: the `NameServer`
// value of the local adapter and of the tunnel adapter, under
// HKLM "SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\" + adapter
// name. Only the registry changes; the system is not told. UI thread only.
class DnsManager {
public:
    using ClientAddressSource = std::function<QString()>;

    // `state` holds `dnsstate`; `clientAddress` gives the tunnel's client address,
    // empty when it cannot be read.
    DnsManager(Registry& registry, const RouteTable& routes, AppState& state,
               ClientAddressSource clientAddress);

    // Start-up read of the local adapter's servers; false when the routing table
    // cannot be read (nothing else stops it).
    bool getlocaldns();
    // getlocaldns, then `dnsstate` "1" on success and empty otherwise, so a run
    // that could not read the local DNS never applies a chosen one.
    void startupRead();
    // Write `NameServer` of the local / tunnel adapter; "aa" writes an empty value,
    // an empty text does nothing at all.
    void setlocaldns(const QString& text);
    void setvpndns(const QString& text);
    // Puts back the value of every adapter written since the last restore (the
    // local and the tunnel adapter) exactly as it was before the first write, or
    // removes it when there was none. The caller sets `dnsstate`.
    void restorelocaldns();
    // Every adapter's value is written here before it is first changed.
    void attachJournal(ChangeJournal* journal) { m_journal = journal; }
    // After the tunnel came up: apply `vpndns` when the local DNS is in force.
    void applyAfterConnect();

    QString gwipdef() const { return m_gwipdef; }
    QString ifnamedef() const { return m_ifnamedef; }
    QString dnsipdef() const { return m_dnsipdef; }
    QString dnstypedef() const { return m_dnstypedef; }
    QString vpndns() const { return m_vpndns; }
    void setVpndns(const QString& pair) { m_vpndns = pair; }
    QString dnsstate() const;
    void setDnsstate(const QString& value);

    static QString interfaceKey(const QString& adapterName);

private:
    QString readText(const QString& adapterName, const QString& value) const;
    bool writeNameServer(const QString& adapterName, const QString& text);
    // Keeps the value before the first write; true when this call kept it.
    bool keepBefore(const QString& adapterName);

    // An adapter's value before the client first wrote it; nullopt: there was none.
    struct Written {
        QString adapter;
        std::optional<QString> before;
        std::optional<std::uint64_t> record;
    };

    Registry& m_registry;
    const RouteTable& m_routes;
    AppState& m_state;
    ClientAddressSource m_clientAddress;
    QString m_gwipdef;
    QString m_ifnamedef;
    QString m_dnsipdef;
    QString m_dnstypedef;
    QString m_vpndns;
    ChangeJournal* m_journal = nullptr;
    std::vector<Written> m_written;
};

} // namespace vc
