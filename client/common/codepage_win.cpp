#include "client/common/codepage.h"

#include <array>
#include <optional>
#include <windows.h>

namespace vc {

namespace {

// The names the configuration uses (iconv's) and Windows' code page numbers.
std::optional<UINT> codePageNumber(const QString& name) {
    static constexpr std::array<std::pair<const char*, UINT>, 16> kNames{{
        {"GBK", 936},
        {"GB2312", 936},
        {"CP936", 936},
        {"EUC-CN", 936},
        {"GB18030", 54936},
        {"BIG5", 950},
        {"CP950", 950},
        {"UTF-8", CP_UTF8},
        {"UTF8", CP_UTF8},
        {"SHIFT_JIS", 932},
        {"CP932", 932},
        {"EUC-KR", 949},
        {"CP949", 949},
        {"ISO-8859-1", 28591},
        {"LATIN1", 28591},
        {"WINDOWS-1252", 1252},
    }};
    const QByteArray upper = name.trimmed().toUpper().toLatin1();
    for (const auto& [n, cp] : kNames) {
        if (upper == n)
            return IsValidCodePage(cp) ? std::optional<UINT>(cp) : std::nullopt;
    }
    bool ok = false;
    const uint n = upper.startsWith("CP") ? upper.mid(2).toUInt(&ok) : 0;
    if (ok && n > 0 && IsValidCodePage(n))
        return n;
    return std::nullopt;
}

// Strict conversion of one piece; nothing when any byte of it is invalid.
std::optional<QString> decodeStrict(const char* data, int size, UINT cp) {
    const int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, data, size, nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    QString out(n, Qt::Uninitialized);
    if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, data, size,
                            reinterpret_cast<wchar_t*>(out.data()), n) != n)
        return std::nullopt;
    return out;
}

// The slow path for text with bad bytes: each character of one to four bytes
// converts on its own; a byte that starts none becomes U+FFFD.
QString decodeLenient(const QByteArray& bytes, UINT cp) {
    QString out;
    out.reserve(bytes.size());
    const char* p = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        if (static_cast<unsigned char>(p[i]) < 0x80) {
            out += QLatin1Char(p[i]);
            ++i;
            continue;
        }
        bool done = false;
        for (int len = 2; len <= 4 && i + len <= size && !done; ++len) {
            if (const auto piece = decodeStrict(p + i, len, cp)) {
                out += *piece;
                i += len;
                done = true;
            }
        }
        if (!done) {
            out += QChar(QChar::ReplacementCharacter);
            ++i;
        }
    }
    return out;
}

} // namespace

bool codePageSupported(const QString& codePage) {
    return codePageNumber(codePage).has_value();
}

QString decodeCodePage(const QByteArray& bytes, const QString& codePage) {
    if (bytes.isEmpty())
        return {};
    const auto cp = codePageNumber(codePage);
    if (!cp)
        return QString::fromLatin1(bytes);
    if (*cp == CP_UTF8)
        return QString::fromUtf8(bytes);
    // Larger than any reply we accept; the API counts in int.
    if (bytes.size() > 0x7fffffff / 2)
        return {};
    if (const auto whole = decodeStrict(bytes.constData(), static_cast<int>(bytes.size()), *cp))
        return *whole;
    return decodeLenient(bytes, *cp);
}

QByteArray encodeCodePage(const QString& text, const QString& codePage) {
    if (text.isEmpty())
        return {};
    const auto cp = codePageNumber(codePage);
    if (!cp || *cp == CP_UTF8 || text.size() > 0x7fffffff / 4)
        return text.toUtf8();
    const auto* src = reinterpret_cast<const wchar_t*>(text.utf16());
    const int srcLen = static_cast<int>(text.size());
    // No best-fit: a character the code page lacks becomes "?", never a look-alike.
    // GB18030 holds every character and takes neither flags nor a fallback.
    const bool full = *cp == 54936;
    const DWORD flags = full ? 0 : WC_NO_BEST_FIT_CHARS;
    // A string: for double-byte code pages the call reads up to two bytes of it.
    static const char kFallback[] = "?";
    const char* fallback = full ? nullptr : kFallback;
    const int n = WideCharToMultiByte(*cp, flags, src, srcLen, nullptr, 0, fallback, nullptr);
    if (n <= 0)
        return {};
    QByteArray out(n, Qt::Uninitialized);
    if (WideCharToMultiByte(*cp, flags, src, srcLen, out.data(), n, fallback, nullptr) != n)
        return {};
    return out;
}

} // namespace vc
