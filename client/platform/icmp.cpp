#include "client/platform/icmp.h"

#include "client/platform/muxechoengine.h"
#include "client/platform/threadedechoengine.h"

namespace vc {

std::unique_ptr<EchoEngine> Icmp::makeEchoEngine() {
    if (auto mux = makeMux())
        return std::make_unique<MuxEchoEngine>(std::move(mux));
    return std::make_unique<ThreadedEchoEngine>(*this, 4);
}

} // namespace vc
