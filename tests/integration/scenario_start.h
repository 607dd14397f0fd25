#pragma once

#include "emulator/emulator.h"

#include <gtest/gtest.h>

namespace vctest {

// Loads a scenario of emulator/scenarios/ and starts it with every role on a free port.
inline void startScenario(vcemu::Emulator& emu, const char* file) {
    QString error;
    ASSERT_TRUE(emu.loadScenarioFile(
        QStringLiteral(VC_SOURCE_DIR "/emulator/scenarios/") + QLatin1String(file), &error))
        << qPrintable(error);
    emu.useEphemeralPorts();
    ASSERT_TRUE(emu.start(&error)) << qPrintable(error);
}

} // namespace vctest
