#pragma once

#include "emulator/emulator.h"

#include <gtest/gtest.h>

namespace vctest {

// Loads a scenario file and starts the emulator with every role on a free loopback port.
inline ::testing::AssertionResult startScenarioFile(vcemu::Emulator& emu, const QString& path) {
    QString error;
    if (!emu.loadScenarioFile(path, &error))
        return ::testing::AssertionFailure() << error.toStdString();
    emu.useEphemeralPorts();
    if (!emu.start(&error))
        return ::testing::AssertionFailure() << error.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace vctest
