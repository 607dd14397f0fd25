/*
 * Runs checkScrambledDecoder's length and byte-range checks against decodeScrambledA.
 */
#include "client/common/codec.h"
#include "fuzz/scrambledcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return checkScrambledDecoder(vc::decodeScrambledA, data, size);
}
