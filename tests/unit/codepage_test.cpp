/*
 * Checks conversion between bytes and text by code-page name: undecodable bytes become U+FFFD, an
 * unknown name falls back to Latin-1, empty bytes give an empty string, and characters a code page
 * lacks are encoded as "?". The cases expect the same results on every platform's conversion
 * calls.
 */
#include "client/common/codepage.h"

#include <gtest/gtest.h>

namespace {

using vc::decodeCodePage;
using vc::encodeCodePage;

// The same answers from iconv (Linux) and the Windows code page calls, whatever
// bytes the service sends.
TEST(CodePage, DecodesServiceBytesAndMarksWhatIsNotText) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* codePage;
        QString text;
    } cases[] = {
        {"two characters", QByteArray("\xD6\xD0\xCE\xC4"), "GBK", QStringLiteral("中文")},
        {"plain ASCII", QByteArray("ok=1&x"), "GBK", QStringLiteral("ok=1&x")},
        {"no lead byte",
         QByteArray("a\xFF"
                    "b"),
         "GBK", QStringLiteral("a\uFFFDb")},
        {"cut after a lead byte", QByteArray("a\xD6"), "GBK", QStringLiteral("a\uFFFD")},
        {"bad trail byte", QByteArray("\xD6 x"), "GBK", QStringLiteral("\uFFFD x")},
        {"UTF-8", QByteArray("\xE4\xB8\xAD"), "UTF-8", QStringLiteral("中")},
        {"unknown code page: Latin-1", QByteArray("\xE9"), "NOT-A-CODEPAGE",
         QStringLiteral("\u00E9")},
        {"nothing", QByteArray(), "GBK", QString()},
    };
    // After a bad lead byte, the following byte is decoded on its own, as the kept space in "bad
    // trail byte" shows, and a lead byte cut off at the end becomes one replacement character.
    for (const auto& c : cases)
        EXPECT_EQ(decodeCodePage(c.bytes, QString::fromLatin1(c.codePage)), c.text) << c.name;
    // Four-byte sequences, where the system has the code page (Wine 8 lacks it).
    if (vc::codePageSupported(QStringLiteral("GB18030"))) {
        EXPECT_EQ(decodeCodePage(QByteArray("\x81\x30\x81\x30"), QStringLiteral("GB18030")),
                  QStringLiteral("\u0080"));
    }

    // GBK must be reported as available, and an unknown name as unavailable.
    EXPECT_TRUE(vc::codePageSupported(QStringLiteral("GBK")));
    EXPECT_FALSE(vc::codePageSupported(QStringLiteral("NOT-A-CODEPAGE")));
}

TEST(CodePage, EncodesFormValuesWithoutLookAlikes) {
    EXPECT_EQ(encodeCodePage(QStringLiteral("中文 ok"), QStringLiteral("GBK")),
              QByteArray("\xD6\xD0\xCE\xC4 ok"));
    // A character GBK lacks becomes "?", never a similar one.
    EXPECT_EQ(encodeCodePage(QStringLiteral("a한b"), QStringLiteral("GBK")), QByteArray("a?b"));
    // A round trip through GBK must give back the same text, the middle dot included.
    const QString text = QStringLiteral("线路 · 上海");
    EXPECT_EQ(decodeCodePage(encodeCodePage(text, QStringLiteral("GBK")), QStringLiteral("GBK")),
              text);
}

} // namespace
