#include "client/service/replyreader.h"

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any reply bytes as the transfer would hand them over: header lines up to the
// first blank line (a status line again starts a new reply), then the body in
// pieces. Whatever comes, a reply that is read is a 2xx within the size cap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr qint64 kCap = 1024;
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf("\r\n\r\n");
    const QByteArrayView head = split < 0 ? input : input.first(split + 2);
    const QByteArrayView body = split < 0 ? QByteArrayView() : input.sliced(split + 4);

    for (const char* codePage : {"GBK", "UTF-8", "BIG5"}) {
        vc::ReplyReader reader(kCap);
        bool going = true;
        qsizetype from = 0;
        while (going && from < head.size()) {
            qsizetype end = head.indexOf('\n', from);
            end = end < 0 ? head.size() : end + 1;
            going = reader.headerLine(head.sliced(from, end - from));
            from = end;
        }
        if (going)
            reader.headerLine("\r\n");
        // Pieces of a size the body itself picks, as a network would cut it.
        for (qsizetype at = 0; going && at < body.size();) {
            const qsizetype piece = std::min<qsizetype>(
                body.size() - at, 1 + static_cast<unsigned char>(body[at]) % 97);
            going = reader.bodyData(body.sliced(at, piece));
            at += piece;
        }
        for (bool transferOk : {true, false}) {
            const vc::HttpReply reply = reader.finish(transferOk, QString::fromLatin1(codePage));
            if (reply.failed && !reply.text.isEmpty())
                std::abort();
            if (!reply.failed && (!transferOk || reader.status() < 200 || reader.status() >= 300 ||
                                  reader.bodySize() > kCap))
                std::abort();
        }
    }
    return 0;
}
