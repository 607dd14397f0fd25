#include "client/common/inidocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any reply parses; every listed section and key can be looked up again, and
// a key never holds "=" nor a section name a line break.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const qsizetype n = static_cast<qsizetype>(size);
    for (const QString& text : {QString::fromLatin1(bytes, n), QString::fromUtf8(bytes, n)}) {
        const vc::IniDocument doc = vc::IniDocument::parse(text);
        for (const QString& section : doc.sections()) {
            if (!doc.hasSection(section) || section.contains(QLatin1Char('\n')))
                std::abort();
            for (const QString& key : doc.keys(section)) {
                if (key.contains(QLatin1Char('=')))
                    std::abort();
                (void)doc.value(section, key);
            }
        }
    }
    return 0;
}
