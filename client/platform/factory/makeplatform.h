#pragma once

#include "client/platform/platform.h"

#include <memory>

namespace vc {

// One backend per seam as chosen. Seams without a native backend yet (ras,
// browser) use the simulated one. The Ras backend must be made on the UI
// thread: its dial steps run there.
std::unique_ptr<Platform> makePlatform(const BackendChoice& choice);

} // namespace vc
