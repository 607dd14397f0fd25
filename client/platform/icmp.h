#pragma once

#include <QString>
#include <cstdint>

namespace vc {

struct EchoReply {
    bool ok = false;         // a reply came back in time
    std::uint32_t rttMs = 0; // round trip on a monotonic clock
    QString address;         // the address the request went to, dotted; empty when unresolved
    QString error;           // why it failed, for diagnostics only
};

// How the error text starts when no echo can be sent at all (no ICMP socket or
// handle), as opposed to one probe that failed; a missed reply reads "timed out".
inline constexpr QLatin1StringView kNoIcmpFacility{"no ICMP facility: "};
inline constexpr QLatin1StringView kEchoTimedOut{"timed out"};

class Icmp {
public:
    virtual ~Icmp() = default;
    // One echo request; the host may be a name (first IPv4 address is used).
    virtual EchoReply echo(const QString& host, int payloadSize, int ttl, int timeoutMs) = 0;
};

} // namespace vc
