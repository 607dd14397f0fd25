#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vc {

// Phone-book entry of a VPN dial-up connection, the properties the client sets.
struct RasEntry {
    QString name;
    QString deviceType = QStringLiteral("vpn");
    QString deviceName;    // "WAN Miniport (PPTP)" / "(L2TP)" or a localised form
    bool l2tpOnly = false; // VPN strategy: false = PPTP first, true = L2TP only
    QString server;        // phone number: the tunnel server's address or name
    bool ipHeaderCompression = true;
    bool softwareCompression = true;
    bool remoteDefaultGateway = false;
    bool previewCredentials = true;
    bool customEncryption = true;
    bool promoteAlternates = false;
    bool requireDataEncryption = true;
    bool maximumEncryption = false; // strong set: 128-bit required
    bool requireEncryptedPassword = true;
    bool allowPap = true;
    bool allowChap = true;
    bool allowMsChap = true;
    bool allowMsChapV2 = true;
    bool operator==(const RasEntry&) const = default;
};

struct RasDialParams {
    QString entryName;
    QString userName;
    QString password;
};

using RasHandle = std::uint64_t; // 0 = none

// Connection states as the remote-access service numbers them.
namespace rasstate {
inline constexpr std::uint32_t OpenPort = 0;
inline constexpr std::uint32_t PortOpened = 1;
inline constexpr std::uint32_t ConnectDevice = 2;
inline constexpr std::uint32_t DeviceConnected = 3;
inline constexpr std::uint32_t Authenticate = 6;
inline constexpr std::uint32_t Authenticated = 14;
inline constexpr std::uint32_t Connected = 0x2000;
inline constexpr std::uint32_t Disconnected = 0x2001;
} // namespace rasstate

inline constexpr std::uint32_t rasErrorInvalidHandle = 601;
inline constexpr std::uint32_t rasErrorAuthFailure = 691;

struct RasStatus {
    std::uint32_t state = rasstate::Disconnected;
    std::uint32_t error = 0; // 0 while no error
    QString deviceName;
};

struct RasStatistics {
    std::uint32_t bytesXmited = 0;
    std::uint32_t bytesRcved = 0;
    std::uint32_t connectDurationMs = 0;
};

struct RasConnection {
    RasHandle handle = 0;
    QString entryName;
};

class Ras {
public:
    virtual ~Ras() = default;
    // Phone book (all users' book).
    virtual bool writeEntry(const RasEntry& entry) = 0;
    virtual std::optional<RasEntry> readEntry(const QString& name) const = 0;
    virtual bool entryExists(const QString& name) const = 0; // validate entry name
    virtual bool deleteEntry(const QString& name) = 0;
    virtual QStringList entryNames() const = 0;
    virtual bool setDialParams(const RasDialParams& params) = 0;

    // Starts an asynchronous dial. The notifier receives every state change
    // (state, error) on the UI thread. 0 when the dial could not start; then
    // *error holds the reason.
    using Notifier = std::function<void(RasHandle, std::uint32_t state, std::uint32_t error)>;
    virtual RasHandle dial(const QString& entryName, Notifier notifier, std::uint32_t* error) = 0;
    // Status of a connection; error 601 when the handle is gone.
    virtual RasStatus status(RasHandle handle) const = 0;
    virtual QString clientAddress(RasHandle handle) const = 0; // IP projection
    virtual std::optional<RasStatistics> statistics(RasHandle handle) const = 0;
    virtual bool resetStatistics(RasHandle handle) = 0;
    // Hangs up and returns once the connection has ended.
    virtual bool hangUp(RasHandle handle) = 0;
    virtual std::vector<RasConnection> connections() const = 0;
    virtual QString errorText(std::uint32_t code) const = 0;
};

} // namespace vc
