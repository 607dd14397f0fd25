#pragma once

#include "client/lines/echoengine.h"
#include "client/platform/linux/linuxicmp.h"

namespace vc {

// Echoes on the Linux backend's multiplexer: every request in flight at once
// on one socket, whatever the number of lines.
class MuxEchoEngine : public EchoEngine {
public:
    explicit MuxEchoEngine(IcmpSocketKind kind = IcmpSocketKind::Auto) : m_mux(kind) {}
    void submit(const EchoJob& job, Done done) override {
        m_mux.submit(job.host, job.payloadSize, job.ttl, job.timeoutMs, std::move(done),
                     job.notBefore);
    }

private:
    IcmpMux m_mux;
};

} // namespace vc
