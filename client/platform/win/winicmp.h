#pragma once

#include "client/platform/icmp.h"

#include <memory>

namespace vc {

// One echo per call through the ICMP API (IcmpSendEcho). Blocks for up to the
// time-out.
class WinIcmp : public Icmp {
public:
    EchoReply echo(const QString& host, int payloadSize, int ttl, int timeoutMs) override;
    // A WinIcmpMux.
    std::unique_ptr<EchoMux> makeMux() const override;
};

// Many echoes in flight without a thread each: every request is an
// asynchronous IcmpSendEcho2 with an event, and one thread waits on the events
// (up to 63 at once; further requests wait their turn). Names are resolved on
// a second thread, so a slow resolver never holds up the others.
class WinIcmpMux : public EchoMux {
public:
    WinIcmpMux();
    // Drops the requests still in flight without calling their `done`.
    ~WinIcmpMux() override;
    WinIcmpMux(const WinIcmpMux&) = delete;
    WinIcmpMux& operator=(const WinIcmpMux&) = delete;

    void submit(const QString& host, int payloadSize, int ttl, int timeoutMs, Done done,
                std::chrono::steady_clock::time_point notBefore = {}) override;
    // Requests submitted and not yet answered or timed out.
    int pending() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vc
