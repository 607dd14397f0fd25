#pragma once

#include "client/service/http.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vc {

// Collects one HTTP reply as the transfer hands it over (header lines, then body
// pieces) and decides what the caller gets. Knows nothing of sockets, so every
// rule on status, size and length is checked here alone.
class ReplyReader {
public:
    explicit ReplyReader(qint64 maxBytes);

    // One header line with its line end: a status line ("HTTP/1.1 200 OK"), a field
    // or the blank line. A status line starts a new reply (redirect, interim 1xx).
    // False at the blank line when the reply can no longer succeed (announced
    // beyond the cap, conflicting lengths): the transfer may stop before the body.
    bool headerLine(QByteArrayView line);
    // One piece of the body; false once the body passes the cap.
    bool bodyData(QByteArrayView data);

    // The reply once the transfer has ended; `transferOk` says the connection
    // delivered everything it was asked for. Anything but a complete 2xx reply
    // within the cap and its announced length is a failure with empty text.
    HttpReply finish(bool transferOk, const QString& codePage) const;

    int status() const { return status_; }
    qint64 bodySize() const { return body_.size(); }

private:
    bool doomed() const;

    qint64 max_;
    int status_ = 0;
    qint64 announced_ = -1; // Content-Length, -1 when none or chunked
    bool chunked_ = false;
    bool badLength_ = false; // not a number, or two that disagree
    bool overCap_ = false;
    QByteArray body_;
};

} // namespace vc
