#pragma once

#include <QString>

// Inverses of the client's decoders. They live only with the emulator and the
// tests: the client itself never encodes.
namespace vcemu {

// Each character of `bytes` stands for one byte (code 0-255).
QString encode64(const QString& bytes);
QString encodeScrambledA(const QString& plain);
QString encodeScrambledB(const QString& plain);

} // namespace vcemu
