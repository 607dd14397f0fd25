#include "client/service/replyreader.h"

#include "client/common/codepage.h"

#include <algorithm>

namespace vc {

namespace {

// A decimal length of at most 18 digits (no sign, no spaces inside); -1 otherwise.
qint64 parseLength(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

ReplyReader::ReplyReader(qint64 maxBytes) : max_(std::max<qint64>(0, maxBytes)) {}

bool ReplyReader::headerLine(QByteArrayView line) {
    const QByteArrayView bare = line.trimmed();
    if (bare.startsWith("HTTP/")) {
        // Only the last reply of a redirect chain counts.
        status_ = 0;
        announced_ = -1;
        chunked_ = false;
        badLength_ = false;
        overCap_ = false;
        body_.clear();
        const qsizetype space = bare.indexOf(' ');
        if (space > 0 && bare.size() >= space + 4) {
            const qint64 code = parseLength(bare.sliced(space + 1, 3));
            if (code >= 100 && code <= 999 &&
                (bare.size() == space + 4 || bare.at(space + 4) == ' '))
                status_ = static_cast<int>(code);
        }
        return true;
    }
    // The end of the header block: only now is it known whether the length counts.
    if (bare.isEmpty())
        return !doomed();
    const qsizetype colon = bare.indexOf(':');
    if (colon <= 0)
        return true;
    const QByteArrayView name = bare.first(colon).trimmed();
    const QByteArrayView value = bare.sliced(colon + 1).trimmed();
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        const qint64 n = parseLength(value);
        // Two different lengths, or one that is no number, leave the body unknowable.
        if (n < 0 || (announced_ >= 0 && announced_ != n))
            badLength_ = true;
        else
            announced_ = n;
    } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
        chunked_ = value.toByteArray().toLower().contains("chunked");
    }
    return true;
}

bool ReplyReader::doomed() const {
    return overCap_ || (!chunked_ && (badLength_ || announced_ > max_));
}

bool ReplyReader::bodyData(QByteArrayView data) {
    if (overCap_ || body_.size() + data.size() > max_) {
        overCap_ = true;
        return false;
    }
    body_.append(data);
    return true;
}

HttpReply ReplyReader::finish(bool transferOk, const QString& codePage) const {
    const HttpReply failed{QString(), true};
    if (!transferOk || doomed() || status_ < 200 || status_ >= 300)
        return failed;
    if (!chunked_ && announced_ >= 0 && announced_ != body_.size())
        return failed;
    return {decodeCodePage(body_, codePage), false};
}

} // namespace vc
