/*
 * Checks that ReplyReader takes raw header lines and body pieces and accepts only a complete 200
 * reply whose body fits both its announced length and a byte cap. It also checks that the reader
 * decodes the body in the code page it is given, and that its return values tell the transfer when
 * to stop. The helper drives one reader the way a transfer would: header lines, then body pieces,
 * then finish. The table test compares the failed flag and the text, and the last two tests probe
 * the stop signals and decoding.
 */
#include "client/common/codepage.h"
#include "client/service/replyreader.h"

#include <gtest/gtest.h>

namespace {

using vc::HttpReply;
using vc::ReplyReader;

// The byte cap for every reader here. The cap cases sit on either side of it: 10+6 bytes is
// exactly 16 and passes, while 10+7 bytes is 17 and fails.
constexpr qint64 kCap = 16;

// Feeds header lines and body pieces in order, the way the transfer hands them over.
HttpReply read(const QList<QByteArray>& headers, const QList<QByteArray>& body,
               bool transferOk = true, const QString& codePage = QStringLiteral("UTF-8")) {
    ReplyReader reader(kCap);
    // Each header line gets its CRLF back, so the tables hold bare lines and an empty entry stands
    // for the blank line that ends a header block.
    for (const QByteArray& line : headers)
        reader.headerLine(line + "\r\n");
    for (const QByteArray& piece : body)
        reader.bodyData(piece);
    // The return values of headerLine and bodyData are ignored here, so cases that would stop the
    // transfer early still feed everything and are judged only by finish.
    return reader.finish(transferOk, codePage);
}

TEST(ReplyReader, OnlyACompleteTwoHundredWithinItsLengthAndCapIsRead) {
    // Each row holds a label for failure output, the bare header lines, the body pieces, the
    // transfer outcome passed to finish and the expected failed flag. The "redirect followed" row
    // shows that a second status block after the first blank line replaces the 302.
    const struct {
        const char* what;
        QList<QByteArray> headers;
        QList<QByteArray> body;
        bool transferOk;
        bool failed;
    } cases[] = {
        {"plain", {"HTTP/1.1 200 OK", "Content-Length: 5", ""}, {"he", "llo"}, true, false},
        {"no length", {"HTTP/1.1 200 OK", ""}, {"hello"}, true, false},
        {"no reason phrase", {"HTTP/1.1 204", ""}, {}, true, false},
        {"length twice, equal",
         {"HTTP/1.1 200 OK", "Content-Length: 5", "content-length:5", ""},
         {"hello"},
         true,
         false},
        {"cut short", {"HTTP/1.1 200 OK", "Content-Length: 9", ""}, {"hello"}, true, true},
        {"longer than announced",
         {"HTTP/1.1 200 OK", "Content-Length: 2", ""},
         {"hello"},
         true,
         true},
        {"lengths disagree",
         {"HTTP/1.1 200 OK", "Content-Length: 5", "Content-Length: 6", ""},
         {"hello"},
         true,
         true},
        {"length not a number",
         {"HTTP/1.1 200 OK", "Content-Length: -5", ""},
         {"hello"},
         true,
         true},
        {"length beyond the cap", {"HTTP/1.1 200 OK", "Content-Length: 17", ""}, {}, true, true},
        {"body beyond the cap", {"HTTP/1.1 200 OK", ""}, {"0123456789", "0123456"}, true, true},
        {"body at the cap", {"HTTP/1.1 200 OK", ""}, {"0123456789", "012345"}, true, false},
        {"chunked ignores the length",
         {"HTTP/1.1 200 OK", "Content-Length: 99", "Transfer-Encoding: chunked", ""},
         {"hello"},
         true,
         false},
        {"server error", {"HTTP/1.1 500 Internal Server Error", ""}, {"oops"}, true, true},
        {"redirect not followed", {"HTTP/1.1 302 Found", "Location: /x", ""}, {}, true, true},
        {"redirect followed",
         {"HTTP/1.1 302 Found", "Location: /x", "", "HTTP/1.1 200 OK", ""},
         {"hello"},
         true,
         false},
        {"transfer broke", {"HTTP/1.1 200 OK", ""}, {"hello"}, false, true},
        {"no status line", {"Content-Length: 5", ""}, {"hello"}, true, true},
        {"garbled status", {"HTTP/1.1 2x0 OK", ""}, {"hello"}, true, true},
        {"status of four digits", {"HTTP/1.1 2000 OK", ""}, {"hello"}, true, true},
    };
    for (const auto& c : cases) {
        const HttpReply reply = read(c.headers, c.body, c.transferOk);
        EXPECT_EQ(reply.failed, c.failed) << c.what;
        // A failed reply must carry empty text, and a good one carries the pieces joined in order.
        // The bodies are ASCII, so they round-trip through toUtf8 unchanged.
        const QByteArray expected = reply.failed ? QByteArray() : c.body.join();
        EXPECT_EQ(reply.text.toUtf8(), expected) << c.what;
    }
}

TEST(ReplyReader, StopsTheTransferAsSoonAsTheReplyCannotSucceed) {
    ReplyReader announced(kCap);
    EXPECT_TRUE(announced.headerLine("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(announced.headerLine("Content-Length: 1000000000000\r\n"));
    // A length of 10^12 already exceeds the 16-byte cap, so the blank line that closes the headers
    // is where the reader refuses.
    EXPECT_FALSE(announced.headerLine("\r\n")); // before any of the body

    ReplyReader endless(kCap);
    endless.headerLine("HTTP/1.1 200 OK\r\n");
    EXPECT_TRUE(endless.bodyData("0123456789"));
    // The first 10 bytes fit under the cap, but the next 10 bring the total to 20, which is over
    // 16.
    EXPECT_FALSE(endless.bodyData("0123456789"));
    EXPECT_FALSE(endless.bodyData("x")); // and stays refused
}

TEST(ReplyReader, DecodesInTheConfiguredCodePage) {
    const QString text = QStringLiteral("线路 ok");
    // The bytes come from the library's own encoder, so the test checks only that finish decodes
    // with the code page passed to it.
    const QByteArray gbk = vc::encodeCodePage(text, QStringLiteral("GBK"));
    const HttpReply reply = read({"HTTP/1.1 200 OK", ""}, {gbk}, true, QStringLiteral("GBK"));
    EXPECT_FALSE(reply.failed);
    EXPECT_EQ(reply.text, text);
}

} // namespace
