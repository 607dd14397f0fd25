#pragma once

#include "client/platform/sim/emulatortunnel.h"

namespace vc {

// The client's own requests, for the glue that lets the emulator play the
// simulated dial-up service's tunnel servers.
EmulatorRequests emulatorRequests();

} // namespace vc
