#pragma once

#include "client/lines/echoengine.h"
#include "client/platform/win/winicmp.h"

namespace vc {

// Echoes on the Windows backend's event multiplexer: two threads whatever the
// number of lines.
class WinEchoEngine : public EchoEngine {
public:
    void submit(const EchoJob& job, Done done) override {
        m_mux.submit(job.host, job.payloadSize, job.ttl, job.timeoutMs, std::move(done),
                     job.notBefore);
    }

private:
    WinIcmpMux m_mux;
};

} // namespace vc
