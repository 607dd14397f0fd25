#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any service value, as Latin-1 and as UTF-8, decodes to byte characters and
// grows no longer.
inline int checkScrambledDecoder(QString (*decode)(const QString&), const std::uint8_t* data,
                                 std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const qsizetype n = static_cast<qsizetype>(size);
    for (const QString& text : {QString::fromLatin1(bytes, n), QString::fromUtf8(bytes, n)}) {
        const QString out = decode(text);
        if (out.size() > text.size())
            std::abort();
        for (QChar c : out)
            if (c.unicode() > 255)
                std::abort();
    }
    return 0;
}
