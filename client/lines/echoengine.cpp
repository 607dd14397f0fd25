/*
 * Picks the backend's multiplexer when makeMux gives one, else four threaded workers, and sorts
 * failed replies by their error text.
 */
#include "client/lines/echoengine.h"

#include "client/lines/muxechoengine.h"
#include "client/lines/threadedechoengine.h"

namespace vc {

std::unique_ptr<EchoEngine> makeEchoEngine(Icmp& icmp) {
    if (auto mux = icmp.makeMux())
        return std::make_unique<MuxEchoEngine>(std::move(mux));
    return std::make_unique<ThreadedEchoEngine>(icmp, 4);
}

bool isNoFacility(const EchoReply& reply) {
    // A prefix match, so any text after kNoIcmpFacility still counts; a time-out must match
    // exactly.
    return !reply.ok && reply.error.startsWith(kNoIcmpFacility);
}

bool isTimeout(const EchoReply& reply) {
    return !reply.ok && reply.error == kEchoTimedOut;
}

} // namespace vc
