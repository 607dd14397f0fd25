#pragma once

#include "client/platform/icmp.h"

#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

namespace vc {

// Scripted echo replies; never sends a packet. Unscripted 127.x.y.z addresses
// answer in 1 ms, every other address times out. Thread-safe: probe pools call it
// from many threads.
class SimIcmp : public Icmp {
public:
    // Script by address or by the name given to echo().
    void setRtt(const QString& host, std::uint32_t rttMs);
    void setTimeout(const QString& host);
    // Name resolution: "localhost" and dotted addresses resolve by themselves.
    void setAddress(const QString& name, const QString& address);
    // Requests seen for a host, by the text given to echo().
    int echoCount(const QString& host) const;

    EchoReply echo(const QString& host, int payloadSize, int ttl, int timeoutMs) override;

private:
    mutable std::mutex mutex_;
    QHash<QString, std::optional<std::uint32_t>> script_; // nullopt = time-out
    QHash<QString, QString> names_;
    QHash<QString, int> counts_;
};

} // namespace vc
