#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace vc {

// How an echo ended. Callers tell failures apart by this, never by the text.
enum class EchoStatus {
    Ok,
    TimedOut,    // the request went out and no reply came in time
    Unreachable, // the system had no way to the address
    Unresolved,  // the host name gave no IPv4 address
    NoFacility,  // no echo can be sent at all here (no ICMP socket allowed)
    Invalid,     // size or TTL out of range
    Failed,      // anything else
};

struct EchoReply {
    // Set together by success() and failure(): ok is status == EchoStatus::Ok.
    EchoStatus status = EchoStatus::Failed;
    bool ok = false;
    std::uint32_t rttMs = 0; // round trip on a monotonic clock
    QString address;         // the address the request went to, dotted; empty when unresolved
    QString error;           // why it failed, for display and diagnostics only

    void success(std::uint32_t rtt) {
        status = EchoStatus::Ok;
        ok = true;
        rttMs = rtt;
        error.clear();
    }
    void failure(EchoStatus why, QString text) {
        status = why;
        ok = false;
        error = std::move(text);
    }
};

// How the error text starts when no echo can be sent at all (no ICMP socket or
// handle); a missed reply reads "timed out". For display: callers go by the status.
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

struct EchoJob {
    QString host;
    int payloadSize = 56;
    int ttl = 64;
    int timeoutMs = 1000;
    // Sent no earlier than this; the default sends at once.
    std::chrono::steady_clock::time_point notBefore{};
};

// Sends echo requests without holding a thread per request.
class EchoEngine {
public:
    using Done = std::function<void(const EchoReply&)>;
    virtual ~EchoEngine() = default;
    // Thread-safe. `done` runs later on a thread of the engine, never inside
    // submit(), so it may submit again. Requests still open when the engine is
    // destroyed are dropped without a call.
    virtual void submit(const EchoJob& job, Done done) = 0;
};

class Icmp {
public:
    virtual ~Icmp() = default;
    // One echo request; the host may be a name (first IPv4 address is used).
    virtual EchoReply echo(const QString& host, int payloadSize, int ttl, int timeoutMs) = 0;
    // A multiplexer on the same facility; null when the backend has none.
    virtual std::unique_ptr<EchoMux> makeMux() const { return nullptr; }
    // The engine that suits this backend for many echoes at once: its
    // multiplexer where it has one, else a few threads calling echo().
    std::unique_ptr<EchoEngine> makeEchoEngine();
};

} // namespace vc
