#pragma once

#include "client/platform/icmp.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vc {

// How echo requests leave the machine. Auto takes a ping socket
// (SOCK_DGRAM/IPPROTO_ICMP) when net.ipv4.ping_group_range admits the process,
// else a raw socket (needs CAP_NET_RAW).
enum class IcmpSocketKind { Auto, Ping, Raw };

// The kind Auto gets here and now, or nothing when neither is allowed; the
// reason is put in `why` then.
std::optional<IcmpSocketKind> probeIcmpSocketKind(QString* why = nullptr);

// One echo per call, on a socket of its own. Blocks for up to the time-out.
class LinuxIcmp : public Icmp {
public:
    explicit LinuxIcmp(IcmpSocketKind kind = IcmpSocketKind::Auto);
    EchoReply echo(const QString& host, int payloadSize, int ttl, int timeoutMs) override;
    // An IcmpMux of the same socket kind.
    std::unique_ptr<EchoMux> makeMux() const override;
    IcmpSocketKind kind() const { return kind_; }

private:
    IcmpSocketKind kind_;
};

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
