/*
 * Implements the code-page conversions with iconv, going through UTF-16LE so that the bytes line
 * up directly with QString's storage. Each call opens its own handle, runs it through convert, and
 * lets IconvHandle close it. A code page iconv cannot open makes decoding fall back to Latin-1 and
 * encoding fall back to UTF-8.
 */
#include "client/common/codepage.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace vc {

namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle openIconv(const QString& to, const QString& from) {
    iconv_t cd = iconv_open(to.toLatin1().constData(), from.toLatin1().constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return IconvHandle(cd);
}

// Runs iconv over the input; an invalid or incomplete sequence is replaced by
// `bad` and conversion resumes after `skip` input bytes.
QByteArray convert(void* cd, const QByteArray& in, const QByteArray& bad, size_t skip) {
    QByteArray out;
    out.reserve(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char buf[4096];
    while (true) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t rc =
            iconv(static_cast<iconv_t>(cd), srcLeft ? &src : nullptr, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<qsizetype>(sizeof buf - dstLeft));
        if (rc != static_cast<size_t>(-1)) {
            if (srcLeft == 0)
                break;
            continue;
        }
        // E2BIG only means buf filled up; its contents were appended above, so the loop calls
        // again with an empty buffer.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: replace and step over the offending input.
        out.append(bad);
        // Decoding steps over one byte per bad sequence and encoding over two, one UTF-16 unit, so
        // each replacement stands for that much input.
        const size_t step = std::min(skip, srcLeft);
        src += step;
        srcLeft -= step;
        if (srcLeft == 0)
            break;
    }
    return out;
}

} // namespace

bool codePageSupported(const QString& codePage) {
    // A code page counts as supported only when both directions open.
    return openIconv(QStringLiteral("UTF-16LE"), codePage) != nullptr &&
           openIconv(codePage, QStringLiteral("UTF-16LE")) != nullptr;
}

QString decodeCodePage(const QByteArray& bytes, const QString& codePage) {
    if (bytes.isEmpty())
        return {};
    IconvHandle cd = openIconv(QStringLiteral("UTF-16LE"), codePage);
    if (!cd)
        return QString::fromLatin1(bytes);
    const QByteArray replacement("\xFD\xFF", 2); // U+FFFD in UTF-16LE
    const QByteArray u16 = convert(cd.get(), bytes, replacement, 1);
    return QString(reinterpret_cast<const QChar*>(u16.constData()), u16.size() / 2);
}

QByteArray encodeCodePage(const QString& text, const QString& codePage) {
    if (text.isEmpty())
        return {};
    IconvHandle cd = openIconv(codePage, QStringLiteral("UTF-16LE"));
    if (!cd)
        return text.toUtf8();
    const QByteArray u16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return convert(cd.get(), u16, QByteArray("?"), 2);
}

} // namespace vc
