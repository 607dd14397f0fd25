#pragma once

#include "tests/support/emulatorstart.h"

#include <gtest/gtest.h>

namespace vctest {

// Loads a scenario of emulator/scenarios/ and starts it with every role on a free port.
inline void startScenario(vcemu::Emulator& emu, const char* file) {
    ASSERT_TRUE(startScenarioFile(emu, QStringLiteral(VC_SOURCE_DIR "/emulator/scenarios/") +
                                           QLatin1String(file)));
}

} // namespace vctest
