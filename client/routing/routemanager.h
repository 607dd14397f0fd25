#pragma once

#include "client/base/workerthread.h"
#include "client/platform/routetable.h"
#include "client/routing/routeinfo.h"

#include <QJsonObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vc {

class ChangeJournal;
class DnsManager;
class Tmysession;

// One route as the lists hold it: dotted texts; an empty destination marks a free entry.
struct Tmyrouter {
    QString destionation;
    QString mask;
    QString gateway;
};

// Every list has this many entries from its first operation on, so no later one grows it.
inline constexpr std::size_t kRouteListLength = 20000;
// Interface indexes submitted when the lookup finds nothing; the system then
// refuses the rows.
inline constexpr std::uint32_t kNoGatewayIndex = 65540;
inline constexpr std::uint32_t kNoTunnelIndex = 65540000;

// Dotted text to a 32-bit address in network byte order (first field in the
// lowest byte). A field that is not a decimal integer zeroes what was built so
// far; fewer than four fields give 0.
std::uint32_t iptonum(const QString& text);
// Network byte order to dotted decimal without leading zeros.
QString numtoip(std::uint32_t address);

// The client's routes: the six route lists, the saved local gateway, the marks,
// every add and delete operation and the sequences the connect, disconnect and
// close steps run. Entries whose destination or mask is not a plain dotted quad
// never reach the table, and only the default-route steps add or delete the
// default route 0.0.0.0/0, whatever the service sends. Runs on the UI thread,
// except the route-list request, which runs on `getgrthread` and writes only
// the route information.
class RouteManager {
public:
    using ClientAddressSource = std::function<QString()>;

    // `clientAddress` gives the tunnel's client address, empty when it cannot be read.
    RouteManager(RouteTable& table, DnsManager& dns, const Tmysession& session,
                 ClientAddressSource clientAddress);
    RouteManager(const RouteManager&) = delete;
    RouteManager& operator=(const RouteManager&) = delete;

    // Route information and the worker that fetches it (started by the connect step).
    RouteInfo& routeinfo() { return m_routeinfo; }
    const RouteInfo& routeinfo() const { return m_routeinfo; }
    WorkerThread& getgrthread() { return m_getgrthread; }
    // Every change to the table is written here first, and settled by its undo.
    void attachJournal(ChangeJournal* journal) { m_journal = journal; }

    // Single operations. Each returns false when it failed the way the sequences
    // care about: no route information, or no routing table to find the gateway in.
    bool readrouteinfo();
    bool addgameroutes();
    bool delgameroutes();
    bool addsvcroute();
    bool delsvcroute();
    // Removes every route to 0.0.0.0 and keeps the rows as read; the restore puts
    // exactly those back (gateway, interface, metric, protocol).
    bool removedefroute();
    bool restoredefroute();
    bool addserverroute(const QString& address);
    bool delserverroute();
    bool adddnsroutes();
    bool deldnsroutes();

    // Sequences; every step is guarded and a failing step never stops the next.
    // Before the dial-up entry is written; `stoplocalcheck` is "2" or "1".
    void connectPreparation(const QString& stoplocalcheck, const QString& serverAddress);
    // Each time the tunnel is reported connected; true when the game routes went in.
    bool gameRouteInstallation();
    // On every disconnect, drop or failed dial.
    void disconnectRelease();
    // When the program closes.
    void closeCleanup();

    const std::vector<Tmyrouter>& routerlistgame() const { return m_routerlistgame; }
    const std::vector<Tmyrouter>& routerlist2() const { return m_routerlist2; }
    const std::vector<Tmyrouter>& routerlistdef() const { return m_routerlistdef; }
    const std::vector<Tmyrouter>& routerlistdef2() const { return m_routerlistdef2; }
    const std::vector<Tmyrouter>& routerlistip() const { return m_routerlistip; }
    const std::vector<Tmyrouter>& routerlistdns() const { return m_routerlistdns; }
    QString routergwdef() const { return m_routergwdef; }
    std::uint32_t ifindexdef() const { return m_ifindexdef; }

    bool svcrouteadded = false;
    bool defrouteremoved = false;
    bool serverrouteadded = false;
    bool dnsrouteadded = false;
    bool gamerouteadded = false;

private:
    // Runs the undo step of a mark that is set (guarded), then clears the mark.
    void undoIfMarked(bool& mark, bool (RouteManager::*undo)());

    enum class Field { Template, Set };
    struct RowKind {
        std::uint32_t type;
        Field typeFrom;
        std::uint32_t proto;
        Field protoFrom;
    };
    // Which step's journal records an undo settles.
    enum Slot { GameSlot, SvcSlot, ServerSlot, DnsSlot, DefaultSlot, SlotCount };

    static void emptyList(std::vector<Tmyrouter>& list);
    bool addList(const std::vector<Tmyrouter>& list, const std::function<std::uint32_t()>& ifIndex,
                 RowKind kind, Slot slot);
    // The rows a delete by destination takes; nullopt when the table cannot be read.
    std::optional<std::vector<RouteRow>> rowsToDelete(const std::vector<Tmyrouter>& list,
                                                      bool defaultRoute) const;
    void deleteRows(const std::vector<RouteRow>& rows);
    void undoList(const std::vector<Tmyrouter>& list, Slot slot);
    void note(Slot slot, const QJsonObject& what);
    void settle(Slot slot);
    bool findLocalGateway();
    std::uint32_t neighbourIndex(const QString& address) const;
    std::uint32_t tunnelIndex(const QString& address) const;
    void restoreDnsIfChanged();

    RouteTable& m_table;
    DnsManager& m_dns;
    const Tmysession& m_session;
    ClientAddressSource m_clientAddress;

    std::vector<Tmyrouter> m_routerlistgame;
    std::vector<Tmyrouter> m_routerlist2;
    std::vector<Tmyrouter> m_routerlistdef;
    std::vector<Tmyrouter> m_routerlistdef2;
    std::vector<Tmyrouter> m_routerlistip;
    std::vector<Tmyrouter> m_routerlistdns;
    QString m_routergwdef;
    std::uint32_t m_ifindexdef = kNoGatewayIndex;
    QString m_dnsPair[2]; // kept for calls that find no local DNS text
    ChangeJournal* m_journal = nullptr;
    std::vector<std::uint64_t> m_records[SlotCount];
    std::vector<RouteRow> m_removedDefault; // as read, until restoredefroute

    RouteInfo m_routeinfo;
    // Last, so it is joined before the record it writes goes away.
    WorkerThread m_getgrthread;
};

} // namespace vc
