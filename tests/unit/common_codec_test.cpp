/*
 * Tests the client's text decoders, which take and return QString holding one byte value per
 * character, against fixed cases, Qt's own Base64 and the emulator's encoders. decode64 tolerates
 * missing or extra padding and stray characters, segmentSwap exchanges the first two segments of a
 * given width, and the two scrambled decoders are checked on known values, on short or hostile
 * input and by round trips.
 */
#include "client/common/codec.h"
#include "emulator/encoders.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <random>

namespace {

// Builds a string from the given code units, used here for byte values.
QString bytesText(std::initializer_list<int> codes) {
    QString s;
    for (int c : codes)
        s.append(QChar(char16_t(c)));
    return s;
}

// Deterministic texts of characters 0-255, lengths 0..maxLen.
std::vector<QString> byteTexts(int maxLen) {
    // A fixed seed keeps the texts the same on every run, with three texts for each length from 0
    // to maxLen.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<QString> out;
    for (int len = 0; len <= maxLen; ++len) {
        for (int rep = 0; rep < 3; ++rep) {
            QString s;
            for (int i = 0; i < len; ++i)
                s.append(QChar(char16_t(byte(rng))));
            out.push_back(s);
        }
    }
    return out;
}

TEST(Decode64, PaddingAndShortTails) {
    const struct {
        const char* in;
        QString out;
    } cases[] = {
        {"QUJD", QStringLiteral("ABC")},
        {"QUJD=", QStringLiteral("ABC")},
        {"QUJD==", QStringLiteral("ABC")},
        {"QUJD===", QStringLiteral("ABC")}, // only two "=" leave the count; the third is ignored
        {"QUI", QStringLiteral("AB")},
        {"QUI=", QStringLiteral("AB")},
        {"QQ", QStringLiteral("A")},
        {"QQ==", QStringLiteral("A")},
        {"Q", QString()},
        {"QUJDQ", QStringLiteral("ABC")},
        {"", QString()},
        {"=", QString()},
        {"/w", bytesText({255})},
        {"AAAA", bytesText({0, 0, 0})},
        {"////", bytesText({255, 255, 255})},
        {"Q*==", bytesText({64})}, // outside the alphabet counts as 0
    };
    // Each full group of four gives three bytes, a leftover pair one byte and a leftover triple
    // two, while a single leftover character gives nothing.
    for (const auto& c : cases)
        EXPECT_EQ(vc::decode64(QString::fromLatin1(c.in)), c.out) << c.in;
}

TEST(Decode64, AnyCharacterDecodesToBytes) {
    // Characters outside Base64, even ones outside the basic plane, still yield only byte values.
    const QString out = vc::decode64(QStringLiteral("中文\U0001F600=x=\r\n\t"));
    for (QChar c : out)
        EXPECT_LE(c.unicode(), 255);
}

TEST(Decode64, AgreesWithQtForEncodedBytes) {
    for (const QString& text : byteTexts(40)) {
        const QByteArray bytes = text.toLatin1();
        const auto padded = QString::fromLatin1(bytes.toBase64());
        // The padded and unpadded forms must both decode to the original bytes.
        const auto bare = QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals));
        EXPECT_EQ(vc::decode64(padded), text) << qPrintable(padded);
        EXPECT_EQ(vc::decode64(bare), text) << qPrintable(bare);
    }
}

TEST(SegmentSwap, WidthsAndShortTexts) {
    const struct {
        const char* in;
        int width;
        const char* out;
    } cases[] = {
        {"abcdefghijk", 5, "fghijabcdek"},
        {"abcdefghij", 5, "fghijabcde"},
        {"abcdefg", 5, "fgabcde"},
        {"abcde", 5, "abcde"},
        {"abc", 5, "abc"},
        {"", 5, ""},
        {"abcdef", 3, "defabc"},
        {"abcdef", 0, "abcdef"},
        {"abcdef", -2, "abcdef"},
    };
    // Width 5 on "abcdefghijk" swaps abcde with fghij and leaves k. A shorter second segment is
    // swapped as it is, a text without a second segment is unchanged, and a width of 0 or less
    // changes nothing.
    for (const auto& c : cases)
        EXPECT_EQ(vc::segmentSwap(QString::fromLatin1(c.in), c.width), QString::fromLatin1(c.out))
            << c.in << " / " << c.width;
}

TEST(Scrambled, KnownValues) {
    EXPECT_EQ(vc::decodeScrambledA(QStringLiteral("k5RelVVNUTRHcEJkVTFSNA==")),
              QStringLiteral("127.0.0.1"));
    EXPECT_EQ(vc::decodeScrambledA(QStringLiteral("FE9PVVkU5Uc=")), QStringLiteral("a"));
    EXPECT_EQ(vc::decodeScrambledB(QStringLiteral(
                  "V1RCa01HRldXbFZXYm5CWFRVWndXRlJWV2xkWFJtUllUVmM1YTJKSGVGbGFWV2hoWWtaWmQxZHJhR"
                  "nBXVjFGM1ZsUkdZVk5IVmtaa1JtUk9WbXR3UlZZeFdtdFdNazVYVW14V1YxWkVRVGs9")),
              QStringLiteral("pw-8x!Z"));
}

TEST(Scrambled, ShortAndHostileInputsGiveBytes) {
    // Shorter than both swap segments: the swaps take what is there.
    EXPECT_EQ(vc::decodeScrambledA(QStringLiteral("abc")), QString());
    EXPECT_EQ(vc::decodeScrambledA(QStringLiteral("QUJDRA")), bytesText({0, 0}));
    EXPECT_EQ(vc::decodeScrambledB(QStringLiteral("QUJD")), QString());
    // Padding only, non-Latin text and a long run of one character must still decode to byte
    // values only.
    for (const QString& in : {QStringLiteral("===="), QStringLiteral("中文中文中文中文中文中文"),
                              QString(300, QLatin1Char('/'))}) {
        for (QChar c : vc::decodeScrambledA(in) + vc::decodeScrambledB(in))
            EXPECT_LE(c.unicode(), 255);
    }
}

TEST(Encoders, Encode64MatchesQt) {
    for (const QString& text : byteTexts(20))
        EXPECT_EQ(vcemu::encode64(text), QString::fromLatin1(text.toLatin1().toBase64()));
}

TEST(Encoders, RoundTripThroughClientDecoders) {
    std::vector<QString> texts = byteTexts(48);
    texts.push_back(QStringLiteral("127.0.0.1"));
    texts.push_back(QStringLiteral("line-7.example.net"));
    for (const QString& text : texts) {
        // For every length up to 48 and for two host-like strings, each emulator encoder must be
        // undone by the matching client decoder.
        EXPECT_EQ(vc::decode64(vcemu::encode64(text)), text);
        EXPECT_EQ(vc::decodeScrambledA(vcemu::encodeScrambledA(text)), text) << text.size();
        EXPECT_EQ(vc::decodeScrambledB(vcemu::encodeScrambledB(text)), text) << text.size();
    }
}

} // namespace
