#include "client/lines/echoengine.h"

#include "client/lines/threadedechoengine.h"
#ifdef _WIN32
#include "client/lines/winechoengine.h"
#else
#include "client/lines/muxechoengine.h"
#endif

namespace vc {

std::unique_ptr<EchoEngine> makeEchoEngine(Icmp& icmp) {
#ifdef _WIN32
    if (dynamic_cast<WinIcmp*>(&icmp))
        return std::make_unique<WinEchoEngine>();
#else
    if (auto* linuxIcmp = dynamic_cast<LinuxIcmp*>(&icmp))
        return std::make_unique<MuxEchoEngine>(linuxIcmp->kind());
#endif
    return std::make_unique<ThreadedEchoEngine>(icmp, 4);
}

bool isNoFacility(const EchoReply& reply) {
    return !reply.ok && reply.error.startsWith(kNoIcmpFacility);
}

bool isTimeout(const EchoReply& reply) {
    return !reply.ok && reply.error == kEchoTimedOut;
}

} // namespace vc
