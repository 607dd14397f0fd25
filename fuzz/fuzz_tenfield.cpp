#include "client/common/stringtool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The first byte picks a separator of 0-3 characters taken from the input; the
// rest is the text. No field holds the separator, and the fields never hold
// more characters than the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t sepLen = std::min<std::size_t>(data[0] % 4, size - 1);
    const char* sep = reinterpret_cast<const char*>(data + 1);
    const char* rest = sep + sepLen;
    const auto restLen = static_cast<qsizetype>(size - 1 - sepLen);
    const auto n = static_cast<qsizetype>(sepLen);
    const QString pairs[][2] = {
        {QString::fromLatin1(rest, restLen), QString::fromLatin1(sep, n)},
        {QString::fromUtf8(rest, restLen), QString::fromUtf8(sep, n)},
    };
    for (const auto& [text, separator] : pairs) {
        const vc::TenFields fields = vc::splitTen(text, separator);
        static_assert(std::tuple_size_v<vc::TenFields> == 10);
        qsizetype total = 0;
        for (const QString& f : fields) {
            total += f.size();
            if (!separator.isEmpty() && f.contains(separator))
                std::abort();
        }
        if (total > text.size())
            std::abort();
    }
    return 0;
}
