#pragma once

#include "client/platform/icmp.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace vc {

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

// The backend's multiplexer when it has one; otherwise a few threads that call
// `icmp` one request at a time.
std::unique_ptr<EchoEngine> makeEchoEngine(Icmp& icmp);

// No echo could be sent at all (no ICMP socket allowed), as opposed to a probe
// that failed.
bool isNoFacility(const EchoReply& reply);
// The request went out and no reply came in time.
bool isTimeout(const EchoReply& reply);

} // namespace vc
