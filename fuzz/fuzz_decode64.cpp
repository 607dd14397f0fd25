#include "client/common/codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Bytes as Latin-1 and as UTF-8: every result character is one byte, and the
// output never exceeds three characters per four of input plus a short tail.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const qsizetype n = static_cast<qsizetype>(size);
    for (const QString& text : {QString::fromLatin1(bytes, n), QString::fromUtf8(bytes, n)}) {
        const QString out = vc::decode64(text);
        if (out.size() > text.size() / 4 * 3 + 2)
            std::abort();
        for (QChar c : out)
            if (c.unicode() > 255)
                std::abort();
        if (vc::segmentSwap(text, 7).size() != text.size())
            std::abort();
    }
    return 0;
}
