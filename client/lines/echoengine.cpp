#include "client/lines/echoengine.h"

#include "client/lines/muxechoengine.h"
#include "client/lines/threadedechoengine.h"

namespace vc {

std::unique_ptr<EchoEngine> makeEchoEngine(Icmp& icmp) {
    if (auto* linuxIcmp = dynamic_cast<LinuxIcmp*>(&icmp))
        return std::make_unique<MuxEchoEngine>(linuxIcmp->kind());
    return std::make_unique<ThreadedEchoEngine>(icmp, 4);
}

bool isNoFacility(const EchoReply& reply) {
    return !reply.ok && reply.error.startsWith(kNoIcmpFacility);
}

bool isTimeout(const EchoReply& reply) {
    // Both backends word a missed reply this way.
    return !reply.ok && reply.error == QLatin1String("timed out");
}

} // namespace vc
