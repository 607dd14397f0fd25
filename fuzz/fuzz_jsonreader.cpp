/*
 * Decodes arbitrary bytes as UTF-8 and as GBK and runs each text through every JsonReader reading
 * call. No result is checked, so only a crash or a sanitizer error fails an input.
 */
#include "client/common/codepage.h"
#include "client/service/jsonreader.h"

#include <cstddef>
#include <cstdint>

namespace {

void readAll(const QString& text) {
    const vc::JsonReader reader(text);
    QString a, b, c;
    int n = 0;
    // The optional read runs only when readRequired returns true. n is a target in both lists, and
    // an empty key is tried as well.
    if (reader.readRequired({{"id", a}, {"gfareaindex", n}, {"sysdomainname", b}}))
        reader.readOptional({{"leftbtn1txt", c}, {"aiareaindex", n}, {"", c}});
    for (const char* key : {"id", "gfareaindex", "", "k"}) {
        (void)reader.has(QLatin1StringView(key));
        (void)reader.text(QLatin1StringView(key));
        (void)reader.integer(QLatin1StringView(key));
    }
}

} // namespace

// Any reply bytes, decoded as the client decodes them, through every reading call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    readAll(QString::fromUtf8(bytes));
    readAll(vc::decodeCodePage(bytes, QStringLiteral("GBK")));
    return 0;
}
