#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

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

// Many echo requests in flight at once on a few threads, whatever their number.
class EchoMux {
public:
    using Done = std::function<void(const EchoReply&)>;
    virtual ~EchoMux() = default;
    // Thread-safe. `done` always runs later on a thread of the mux, also for a
    // request that fails at once, so it may submit again. The request goes out
    // at `notBefore`, or at once when that has passed. Requests still open when
    // the mux is destroyed are dropped without a call.
    virtual void submit(const QString& host, int payloadSize, int ttl, int timeoutMs, Done done,
                        std::chrono::steady_clock::time_point notBefore) = 0;
};

class Icmp {
public:
    virtual ~Icmp() = default;
    // One echo request; the host may be a name (first IPv4 address is used).
    virtual EchoReply echo(const QString& host, int payloadSize, int ttl, int timeoutMs) = 0;
    // A multiplexer on the same facility; null when the backend has none.
    virtual std::unique_ptr<EchoMux> makeMux() const { return nullptr; }
};

} // namespace vc
