#pragma once

#include <QString>

namespace vc {

// Base64 decoding of the service's values. Every output character stands for
// one byte (code 0-255). Characters outside the alphabet count as 0.
QString decode64(const QString& text);

// Characters w+1..2w, then 1..w, then the rest; short segments as they are.
QString segmentSwap(const QString& text, int width);

// The service's scrambled forms: line addresses (A), dial-up passwords (B).
QString decodeScrambledA(const QString& text);
QString decodeScrambledB(const QString& text);

} // namespace vc
