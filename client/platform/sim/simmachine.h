#pragma once

#include "client/platform/ras.h"
#include "client/platform/registry.h"
#include "client/platform/registrytree.h"
#include "client/platform/routetable.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace vc {

// What the simulated dial-up service decides for one dial: error 0 and the address
// handed to this end of the tunnel, or a remote-access error code.
struct TunnelDecision {
    std::uint32_t error = 0;
    QString clientAddress;
};
using TunnelAuthority =
    std::function<TunnelDecision(const RasEntry& entry, const RasDialParams& params)>;

// One simulated Windows machine behind every sim backend: registry, IPv4 state and
// the dial-up service. All addresses are data in memory; nothing is ever sent.
// Every method is thread-safe (one mutex).
class SimMachine {
public:
    // The LAN the machine starts with.
    static constexpr std::uint32_t kLanIndex = 11;
    static constexpr std::uint32_t kLoopbackIndex = 1;
    static constexpr const char* kLanName = "sim-lan";
    static constexpr const char* kLanAddress = "192.168.77.100";
    static constexpr const char* kLanMask = "255.255.255.0";
    static constexpr const char* kLanGateway = "192.168.77.1";
    static constexpr const char* kDefaultClientAddress = "10.77.0.2";

    SimMachine();
    SimMachine(const SimMachine&) = delete;
    SimMachine& operator=(const SimMachine&) = delete;

    // Dotted text <-> address in network byte order; nullopt for anything but a
    // plain dotted quad.
    static std::optional<std::uint32_t> toNet(const QString& dotted);
    static QString toDotted(std::uint32_t net);

    // Tells this machine apart from every other one, also from the machine of
    // an earlier run: nothing of that is here any more.
    QString identity() const { return identity_; }

    // The key of the protected secrets, kept in memory like the rest.
    QByteArray secretKey() const;
    // Stores `key` unless one is stored; returns the stored one.
    QByteArray createSecretKey(const QByteArray& key);

    // Registry.
    bool keyExists(Hive hive, const QString& path) const;
    bool createKey(Hive hive, const QString& path);
    std::optional<RegValue> readValue(Hive hive, const QString& path, const QString& name) const;
    bool writeValue(Hive hive, const QString& path, const QString& name, const RegValue& value);
    bool deleteValue(Hive hive, const QString& path, const QString& name);
    QStringList valueNames(Hive hive, const QString& path) const;

    // IPv4 state. Routes come sorted by destination, then protocol, policy and next
    // hop (addresses compared as numbers in host order).
    std::optional<std::vector<RouteRow>> routes() const;
    std::optional<std::vector<AddressRow>> addresses() const;
    std::optional<std::vector<NeighbourRow>> neighbours() const;
    std::vector<AdapterInfo> adapters() const;
    // Refused like the system does: unknown interface, host bits outside the mask,
    // or the same destination, mask, next hop and interface already present.
    bool addRoute(const RouteRow& row);
    // Removes the row with the same destination, mask, next hop and interface.
    bool deleteRoute(const RouteRow& row);
    // Makes the three tables unreadable (nullopt), as a failing system call would.
    void setTablesReadable(bool readable);

    // Tunnel adapters: address/32, a host route to it and, when asked, a default
    // route through it. Fails when the index or name is taken or the address is bad.
    bool addTunnelAdapter(std::uint32_t index, const QString& address, const QString& name,
                          bool takeDefaultRoute = false);
    // Removes a tunnel adapter with every route, address and neighbour on it.
    bool removeTunnelAdapter(std::uint32_t index);

    // Dial-up service: phone book and dial parameters (entry names compare
    // case-insensitively).
    bool writeRasEntry(const RasEntry& entry);
    std::optional<RasEntry> rasEntry(const QString& name) const;
    bool deleteRasEntry(const QString& name);
    QStringList rasEntryNames() const;
    bool setRasDialParams(const RasDialParams& params);
    std::optional<RasDialParams> rasDialParams(const QString& entryName) const;

    // Decides every dial; by default accepts with kDefaultClientAddress.
    void setTunnelAuthority(TunnelAuthority authority);
    TunnelAuthority tunnelAuthority() const;
    // Dials that reach authentication wait there for ever while set.
    void setDialsHang(bool hang);
    bool dialsHang() const;
    // Delay between two dial states.
    void setDialStepMs(int ms);
    int dialStepMs() const;

    // Connections, driven by the Ras backend.
    // Starts a record in state OpenPort; 0 and *error = 623 when the entry is missing.
    RasHandle beginDial(const QString& entryName, std::uint32_t* error);
    // Moves a dial on; false when it is gone or has been hung up.
    bool advanceDial(RasHandle handle, std::uint32_t state);
    // The entry as it was when the dial began and its current dial parameters.
    std::optional<std::pair<RasEntry, RasDialParams>> dialInputs(RasHandle handle) const;
    // Ends a dial with the authority's decision: Connected (tunnel adapter added) or
    // the error, kept in the status. Returns the error that ended the dial (0 = up),
    // or nullopt when the dial is gone.
    std::optional<std::uint32_t> finishDial(RasHandle handle, const TunnelDecision& decision);
    RasStatus connectionStatus(RasHandle handle) const;
    QString clientAddress(RasHandle handle) const;
    std::optional<RasStatistics> statistics(RasHandle handle) const;
    bool resetStatistics(RasHandle handle);
    // Ends the connection at once (status Disconnected); the handle stays readable
    // until releaseConnection.
    bool hangUp(RasHandle handle);
    void releaseConnection(RasHandle handle);
    // Active connections: dialling or connected, not dropped, not hung up.
    std::vector<RasConnection> connections() const;

    // Test hooks: the far end drops a connected tunnel (status Disconnected, handle
    // still valid until hung up); traffic added on top of the steady flow.
    bool dropConnection(RasHandle handle);
    bool addTraffic(RasHandle handle, std::uint32_t sent, std::uint32_t received);

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        QString entryName;
        RasEntry entry;
        std::uint32_t state = rasstate::OpenPort;
        std::uint32_t error = 0;
        QString clientAddress;
        std::uint32_t tunnelIndex = 0;
        std::optional<Clock::time_point> connectedAt;
        std::optional<Clock::time_point> endedAt;
        Clock::time_point countFrom;
        std::uint64_t extraSent = 0;
        std::uint64_t extraReceived = 0;
        bool hungUp = false;
    };
    struct Adapter {
        AdapterInfo info;
        bool tunnel = false;
    };

    RegistryTree& hive(Hive h) { return h == Hive::CurrentUser ? currentUser_ : localMachine_; }
    const RegistryTree& hive(Hive h) const {
        return h == Hive::CurrentUser ? currentUser_ : localMachine_;
    }
    bool hasAdapterLocked(std::uint32_t index) const;
    bool addTunnelAdapterLocked(std::uint32_t index, const QString& address, const QString& name,
                                bool takeDefaultRoute);
    bool removeTunnelAdapterLocked(std::uint32_t index);
    void endConnectionLocked(Connection& c);

    const QString identity_;
    mutable std::mutex mutex_;
    QByteArray secretKey_;
    RegistryTree currentUser_;
    RegistryTree localMachine_;
    std::vector<Adapter> adapters_;
    std::vector<RouteRow> routes_;
    std::vector<AddressRow> addresses_;
    std::vector<NeighbourRow> neighbours_;
    bool tablesReadable_ = true;

    std::map<QString, RasEntry> phoneBook_; // by case-folded name
    std::map<QString, RasDialParams> dialParams_;
    std::map<RasHandle, Connection> connections_;
    RasHandle nextHandle_ = 0x10001;
    std::uint32_t nextTunnelIndex_ = 20;
    TunnelAuthority authority_;
    bool dialsHang_ = false;
    int dialStepMs_ = 100;
};

} // namespace vc
