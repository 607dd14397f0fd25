#pragma once

#include "client/platform/icmp.h"
#include "client/platform/linux/icmpsocket.h"

namespace vc {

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

} // namespace vc
