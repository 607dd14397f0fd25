#pragma once

#include "client/platform/icmp.h"

#include <memory>

namespace vc {

// Echoes on a backend's multiplexer: every request in flight at once on few
// threads, whatever the number of lines.
class MuxEchoEngine : public EchoEngine {
public:
    explicit MuxEchoEngine(std::unique_ptr<EchoMux> mux) : m_mux(std::move(mux)) {}
    void submit(const EchoJob& job, Done done) override {
        m_mux->submit(job.host, job.payloadSize, job.ttl, job.timeoutMs, std::move(done),
                      job.notBefore);
    }

private:
    std::unique_ptr<EchoMux> m_mux;
};

} // namespace vc
