#include "emulator/encoders.h"

namespace vcemu {

QString encode64(const QString& bytes) {
    return bytes;
}
QString encodeScrambledA(const QString& plain) {
    return plain;
}
QString encodeScrambledB(const QString& plain) {
    return plain;
}

} // namespace vcemu
