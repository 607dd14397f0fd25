#pragma once

#include "client/platform/icmp.h"
#include "client/platform/linux/icmpsocket.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace vc {

// Many echoes in flight on few sockets (one per TTL), served by one thread;
// host names are resolved on a second thread so a slow resolver never holds
// up the others. Every request has its own (identifier, sequence) key, so
// replies are never confused even though requests share a socket.
class IcmpMux : public EchoMux {
public:
    explicit IcmpMux(IcmpSocketKind kind = IcmpSocketKind::Auto);
    // Drops the requests still in flight without calling their `done`.
    ~IcmpMux() override;
    IcmpMux(const IcmpMux&) = delete;
    IcmpMux& operator=(const IcmpMux&) = delete;

    // `notBefore` lets a caller hand over a whole paced series in one go
    // instead of waking up per request.
    void submit(const QString& host, int payloadSize, int ttl, int timeoutMs, Done done,
                std::chrono::steady_clock::time_point notBefore = {}) override;
    // Requests submitted and not yet answered or timed out (also those not yet due).
    int pending() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vc
