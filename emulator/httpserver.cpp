/*
 * Runs a loopback HTTP/1.1 server with one thread per listening socket and one per accepted
 * connection, and each connection carries exactly one request. acceptLoop accepts sockets and
 * hands each one to serve on a new thread. serve parses the request with readRequest through a
 * Reader, calls the handler, and delivers the reply under the timing and truncation controls of
 * its HttpResponse. Every blocking wait goes through waitFor, which also polls the shared eventfd
 * wake_; stop() writes to it once to release all threads, then joins the listeners before the
 * connections. The connection list is shared by the accept threads and stop() under
 * connectionsMutex_.
 */
#include "emulator/httpserver.h"

#include "emulator/scenario.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace vcemu {

// Self-assignment is skipped because reset would close the descriptor it is about to adopt.
// Otherwise the current descriptor is closed and ownership moves over, leaving other at -1.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

// Gives up ownership without closing: the caller gets the descriptor and this object reverts to
// -1, so its destructor closes nothing.
int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// Closes any non-negative descriptor held before adopting fd; the default of -1 just closes and
// empties.
void UniqueFd::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

// Linear scan in arrival order, so with repeated headers the first one wins. A missing header
// yields an empty array, which callers treat like an empty value.
QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

namespace {

// Limit on the request line plus the header lines, counted with their CR LF; going past it answers
// 431.
constexpr qsizetype kMaxHead = 64 * 1024;
// Largest body accepted, both for Content-Length and for the running total of chunks; beyond it
// the answer is 413.
constexpr qsizetype kMaxBody = 16 * 1024 * 1024;
// Each single wait for readability or writability gives up after 30 seconds. The limit restarts
// with every wait, so a slow but steady peer is not cut off.
constexpr int kIdleMs = 30000;
// Connections served at once; further accepts are closed straight away.
constexpr size_t kMaxConnections = 256;

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Result of waitFor. Ready also covers error and hang-up events on the socket, which the following
// recv or send then reports.
enum class Wait { Ready, Timeout, Stopped, Failed };

// Waits for `events` on fd, or for the stop signal, whichever comes first.
Wait waitFor(int fd, short events, int wakeFd, int timeoutMs) {
    // The wake descriptor sits in slot 0 and is checked first, so when stop and data arrive
    // together, stop wins. With a negative fd only the wake descriptor is polled, which turns the
    // call into an interruptible sleep.
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {fd, events, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    while (true) {
        const int r = ::poll(fds, count, timeoutMs);
        if (r < 0) {
            // A signal interruption restarts the poll with the whole time-out, not the remainder.
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        if (r == 0)
            return Wait::Timeout;
        // Any event on the eventfd, not only POLLIN, counts as stop.
        if (fds[0].revents)
            return Wait::Stopped;
        return Wait::Ready;
    }
}

// Sleeps; false when stop came first.
bool pause(int wakeFd, int ms) {
    // A zero or negative delay returns true at once without looking at the stop signal. Otherwise
    // it returns true only when the full time elapses, and false on stop or on poll failure.
    return ms <= 0 || waitFor(-1, 0, wakeFd, ms) == Wait::Timeout;
}

// Writes all size bytes or returns false. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
// MSG_DONTWAIT lets a full send buffer fall through to a stop-aware wait for POLLOUT instead of
// blocking the thread.
bool sendAll(int fd, int wakeFd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitFor(fd, POLLOUT, wakeFd, kIdleMs) != Wait::Ready)
                return false;
            continue;
        }
        // A zero-byte send or any other errno ends the attempt.
        return false;
    }
    return true;
}

// Buffered reading of one request from a non-blocking socket.
class Reader {
public:
    // Neither descriptor is owned; serve keeps both open for as long as the Reader is used.
    Reader(int fd, int wakeFd) : fd_(fd), wake_(wakeFd) {}

    // Reads more bytes; false on end of stream, error, time-out or stop.
    bool more() {
        // Returns after the first recv that yields data, so one call appends at most 8192 bytes;
        // callers loop until they have enough.
        char chunk[8192];
        while (true) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                buf_.append(chunk, n);
                return true;
            }
            if (n == 0)
                return false;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            // Only an empty non-blocking socket leads to a wait; a time-out, stop or poll failure
            // all end reading.
            if (waitFor(fd_, POLLIN, wake_, kIdleMs) != Wait::Ready)
                return false;
        }
    }
    // Makes sure at least count unconsumed bytes are buffered, reading as needed; it returns false
    // if the stream ends first. A count of zero returns true at once.
    bool fill(qsizetype count) {
        while (buf_.size() - pos_ < count)
            if (!more())
                return false;
        return true;
    }
    // One line without its CR LF; false when none comes within `limit` bytes.
    bool line(QByteArray& out, qsizetype limit) {
        // Bytes are never dropped from buf_; pos_ only moves forward, which suits a connection
        // that carries a single request.
        while (true) {
            const qsizetype nl = buf_.indexOf('\n', pos_);
            if (nl >= 0) {
                out = buf_.mid(pos_, nl - pos_);
                // A bare LF also ends a line, and only a CR directly before the LF is removed: "a"
                // CR CR LF yields "a" followed by one CR.
                if (out.endsWith('\r'))
                    out.chop(1);
                pos_ = nl + 1;
                return true;
            }
            // The limit applies to unconsumed bytes that hold no newline yet. With limit 1024 and
            // 1025 such bytes buffered, the call fails without reading more.
            if (buf_.size() - pos_ > limit || !more())
                return false;
        }
    }
    // Consumes count bytes from the current position; callers call fill first so that the bytes
    // are present.
    QByteArray take(qsizetype count) {
        const QByteArray out = buf_.mid(pos_, count);
        pos_ += count;
        return out;
    }
    // Unconsumed byte count, used after a failed line read to tell an over-long head from a closed
    // stream.
    qsizetype buffered() const { return buf_.size() - pos_; }

private:
    int fd_;
    int wake_;
    QByteArray buf_;
    qsizetype pos_ = 0;
};

// Codes without a phrase here are still sent, with the generic phrase "Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Handler headers go first in their given order, then Content-Length unless noLength is set, then
// always Connection: close and the blank line. Content-Length describes the whole body even when
// deliver later cuts it short, so the client can see the reply was truncated.
QByteArray head(const HttpResponse& r) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    for (const auto& [name, value] : r.headers)
        out += name + ": " + value + "\r\n";
    if (!r.noLength)
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

// Used for error and fallback replies: a text/plain body with default delivery settings.
HttpResponse plain(int status, const QByteArray& text) {
    HttpResponse r;
    r.status = status;
    r.headers.append({QByteArray("Content-Type"), QByteArray("text/plain")});
    r.body = text;
    return r;
}

enum class ReadResult { Ok, Closed, Bad, TooLarge, HeadTooLarge };

// Parses one request into req. fd and wakeFd are needed only to send an interim 100 Continue. Ok
// means req is complete, body included; Closed means nothing should be sent back.
ReadResult readRequest(Reader& in, int fd, int wakeFd, HttpRequest& req) {
    QByteArray line;
    // Tolerate blank lines before the request line.
    do {
        // When the read fails with more than kMaxHead unconsumed bytes, the first line was too
        // long. Otherwise the peer closed, stalled, or stop began.
        if (!in.line(line, kMaxHead))
            return in.buffered() > kMaxHead ? ReadResult::HeadTooLarge : ReadResult::Closed;
    } while (line.isEmpty());
    // Exactly one space must separate the three fields: "GET  / HTTP/1.1" splits into four parts
    // and is rejected.
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() ||
        !parts[2].startsWith("HTTP/1."))
        return ReadResult::Bad;
    req.method = parts[0];
    req.target = parts[1];
    req.version = parts[2];
    QByteArray target = req.target;
    if (target.startsWith("http://")) {
        const qsizetype slash = target.indexOf('/', 7);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    const qsizetype q = target.indexOf('?');
    req.path = q < 0 ? target : target.left(q);
    req.query = q < 0 ? QByteArray() : target.mid(q + 1);

    // The request line counts without its CR LF; each header line adds 2 for it.
    qsizetype headBytes = line.size();
    while (true) {
        if (!in.line(line, kMaxHead))
            return ReadResult::HeadTooLarge;
        headBytes += line.size() + 2;
        if (headBytes > kMaxHead)
            return ReadResult::HeadTooLarge;
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one that starts with a colon, is malformed. Names and values
        // are trimmed, and their order and any duplicates are kept.
        if (colon <= 0)
            return ReadResult::Bad;
        req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    // Chunked framing takes precedence, and Content-Length is then neither parsed nor checked.
    // With neither header present the body is empty.
    const bool chunked = req.header("Transfer-Encoding").toLower().contains("chunked");
    const QByteArray lengthText = req.header("Content-Length");
    qint64 length = 0;
    if (!chunked && !lengthText.isEmpty()) {
        bool ok = false;
        length = lengthText.toLongLong(&ok);
        // Non-numeric or negative lengths are rejected before the size limit is applied.
        if (!ok || length < 0)
            return ReadResult::Bad;
        if (length > kMaxBody)
            return ReadResult::TooLarge;
    }
    // 100 Continue is sent only when the client asked for it and the body is not already fully
    // buffered. A chunked body always counts as not yet received.
    if ((chunked || length > in.buffered()) &&
        req.header("Expect").toLower().contains("100-continue")) {
        static const QByteArray cont = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!sendAll(fd, wakeFd, cont.constData(), cont.size()))
            return ReadResult::Closed;
    }
    // The body is exactly length bytes; any further buffered bytes are ignored because the
    // connection serves one request.
    if (!chunked) {
        if (!in.fill(length))
            return ReadResult::Closed;
        req.body = in.take(length);
        return ReadResult::Ok;
    }
    while (true) {
        // A chunk-size line that is missing or longer than 1024 bytes is malformed.
        if (!in.line(line, 1024))
            return ReadResult::Bad;
        const qsizetype semi = line.indexOf(';');
        bool ok = false;
        // Extensions after ';' are dropped and the size is read as hex: "1a;x=y" gives 26.
        const qint64 size = (semi < 0 ? line : line.left(semi)).trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return ReadResult::Bad;
        if (size == 0)
            break;
        // Checked on the running total before reading, so the limit holds across many small
        // chunks.
        if (req.body.size() + size > kMaxBody)
            return ReadResult::TooLarge;
        // The two bytes after the chunk data are its CR LF; they are consumed without being
        // inspected.
        if (!in.fill(size + 2))
            return ReadResult::Closed;
        req.body += in.take(size);
        in.take(2);
    }
    // Trailers up to the empty line.
    do {
        // Trailer lines are read and discarded; only the joined body is kept.
        if (!in.line(line, kMaxHead))
            return ReadResult::Closed;
    } while (!line.isEmpty());
    return ReadResult::Ok;
}

// Half-closes and reads what the peer still sends, so our last bytes are not
// lost to a reset.
void closeGently(int fd, int wakeFd) {
    ::shutdown(fd, SHUT_WR);
    // Drained bytes are thrown away. The loop ends on end of stream, a hard error, stop, one
    // second with nothing to read, or after 100 reads, so a chatty peer cannot hold the thread
    // forever.
    char sink[4096];
    for (int i = 0; i < 100; ++i) {
        if (waitFor(fd, POLLIN, wakeFd, 1000) != Wait::Ready)
            return;
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

// A hanging reply ends when the peer goes away or the server stops.
void hang(int fd, int wakeFd) {
    // Waits with no time-out, so only peer close, a hard recv error, poll failure or stop end it.
    // Anything received is discarded.
    char sink[4096];
    while (waitFor(fd, POLLIN, wakeFd, -1) == Wait::Ready) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

// A HEAD reply carries the head of the GET reply and no body.
void deliver(int fd, int wakeFd, const HttpResponse& r, bool headOnly) {
    // The delay comes before every form of reply; if stop arrives during it, the connection ends
    // with nothing sent.
    if (!pause(wakeFd, r.delayMs))
        return;
    // A hanging reply sends not even the status line.
    if (r.hang) {
        hang(fd, wakeFd);
        return;
    }
    const QByteArray h = head(r);
    if (!sendAll(fd, wakeFd, h.constData(), h.size()))
        return;
    // For HEAD, the Content-Length from head() still describes the body that the reply would
    // carry.
    if (headOnly) {
        closeGently(fd, wakeFd);
        return;
    }
    // The body is cut to the smaller of the non-negative limits. With a 100-byte body,
    // closeAfterBytes 40 and silentAfterBytes 10, count becomes 10 and the reply goes silent. With
    // the two values swapped, count is again 10, but the cut comes from closeAfterBytes.
    qsizetype count = r.body.size();
    if (r.closeAfterBytes >= 0 && r.closeAfterBytes < count)
        count = static_cast<qsizetype>(r.closeAfterBytes);
    if (r.silentAfterBytes >= 0 && r.silentAfterBytes < count)
        count = static_cast<qsizetype>(r.silentAfterBytes);
    // Dripping sends one byte per send call, with the interval between bytes but none before the
    // first. Stop during any interval ends delivery.
    if (r.dripIntervalMs > 0) {
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0 && !pause(wakeFd, r.dripIntervalMs))
                return;
            if (!sendAll(fd, wakeFd, r.body.constData() + i, 1))
                return;
        }
    } else if (!sendAll(fd, wakeFd, r.body.constData(), count)) {
        return;
    }
    // When count equals silentAfterBytes and is short of the body, the connection stays open and
    // silent. If both limits are equal, silence wins over closing.
    if (count < r.body.size() && count == r.silentAfterBytes) {
        hang(fd, wakeFd);
        return;
    }
    // A cut by closeAfterBytes shuts both directions without draining, so the client sees the
    // stream end short of Content-Length.
    if (count < r.body.size()) {
        // Cut short: end the stream at once.
        ::shutdown(fd, SHUT_RDWR);
        return;
    }
    // A complete reply ends with the gentle close, and so does one whose silentAfterBytes equals
    // the body size.
    closeGently(fd, wakeFd);
}

} // namespace

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {}

// Joins every thread before the members they use are destroyed.
HttpServer::~HttpServer() {
    stop();
}

// Creates the eventfd, then binds and listens on every address in turn. Threads start only after
// all of them succeed, so a failure leaves no thread running, and fail closes whatever was already
// bound.
bool HttpServer::start(const QList<Listen>& listens, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        listeners_.clear();
        wake_.reset();
        return false;
    };
    if (running_)
        return fail(QStringLiteral("already running"));
    // The eventfd is never read here, so once stop writes to it, it stays readable and every later
    // poll sees the stop.
    wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_.valid())
        return fail(QStringLiteral("eventfd: %1").arg(errnoText(errno)));

    for (const Listen& l : listens) {
        const QString where =
            QStringLiteral("%1: cannot listen on %2:%3").arg(l.role, l.address).arg(l.port);
        // Only addresses accepted by isLoopbackAddress are served. inet_pton then requires the
        // dotted IPv4 form.
        if (!isLoopbackAddress(l.address))
            return fail(where + QStringLiteral(": not a loopback address"));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(l.port);
        if (::inet_pton(AF_INET, l.address.toLatin1().constData(), &sa.sin_addr) != 1)
            return fail(where + QStringLiteral(": bad address"));
        UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd.valid())
            return fail(where + QStringLiteral(": ") + errnoText(errno));
        // SO_REUSEADDR lets a restart rebind a port whose old connections are still in TIME_WAIT;
        // a failure of this call is ignored.
        const int one = 1;
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
            ::listen(fd.get(), 64) != 0)
            return fail(where + QStringLiteral(": ") + errnoText(errno));
        // Reading the bound address back gives the real port when port 0 asked the kernel to
        // choose one; boundPort reports this value.
        sockaddr_in bound{};
        socklen_t len = sizeof bound;
        if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&bound), &len) != 0)
            return fail(where + QStringLiteral(": ") + errnoText(errno));
        auto listener = std::make_unique<Listener>();
        listener->role = l.role;
        listener->fd = std::move(fd);
        listener->port = ntohs(bound.sin_port);
        listeners_.push_back(std::move(listener));
    }
    // Set before the threads start. Each thread gets a raw Listener pointer, which stays valid
    // because listeners_ is cleared only after stop has joined the threads.
    running_ = true;
    for (auto& l : listeners_)
        l->thread = std::thread([this, raw = l.get()] { acceptLoop(raw); });
    return true;
}

// The order matters. First the eventfd is signalled, then the accept threads are joined so no
// connection can be added. The connection list is then taken under the lock and joined outside it.
// Descriptors close last, once no thread can poll them. A handler call that never returns keeps
// stop waiting.
void HttpServer::stop() {
    if (!running_)
        return;
    const eventfd_t one = 1;
    ::eventfd_write(wake_.get(), one);
    for (auto& l : listeners_)
        if (l->thread.joinable())
            l->thread.join();
    std::list<std::unique_ptr<Connection>> remaining;
    {
        std::lock_guard lock(connectionsMutex_);
        remaining.swap(connections_);
    }
    for (auto& c : remaining)
        if (c->thread.joinable())
            c->thread.join();
    listeners_.clear();
    wake_.reset();
    running_ = false;
}

// Linear search by role. After stop the list is empty, so every role reports 0.
quint16 HttpServer::boundPort(const QString& role) const {
    for (const auto& l : listeners_)
        if (l->role == role)
            return l->port;
    return 0;
}

// Joins and removes connections whose thread has finished serve. The join is brief because done is
// set as the thread's last step. Called on each accept so finished threads do not pile up.
void HttpServer::reapConnections() {
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpServer::acceptLoop(Listener* listener) {
    const int wakeFd = wake_.get();
    while (true) {
        // No time-out here: only a new connection, stop or a poll failure wakes this thread.
        const Wait w = waitFor(listener->fd.get(), POLLIN, wakeFd, -1);
        if (w == Wait::Stopped || w == Wait::Failed)
            return;
        UniqueFd client(
            ::accept4(listener->fd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        // EAGAIN and EINTR retry at once. Other errors wait 50 ms, and stop during that wait ends
        // the loop.
        if (!client.valid()) {
            // Out of descriptors and the like: back off instead of spinning.
            if (errno != EAGAIN && errno != EINTR && !pause(wakeFd, 50))
                return;
            continue;
        }
        reapConnections();
        std::lock_guard lock(connectionsMutex_);
        // When the limit is reached the loop continues, and client's destructor closes the socket
        // without an answer.
        if (connections_.size() >= kMaxConnections)
            continue; // refused by closing
        auto conn = std::make_unique<Connection>();
        Connection* raw = conn.get();
        connections_.push_back(std::move(conn));
        try {
            // The thread owns the socket through the moved UniqueFd and sets done only after serve
            // returns, which is the flag reapConnections checks. If the thread cannot be created,
            // the discarded lambda takes the socket with it.
            raw->thread =
                std::thread([this, raw, role = listener->role, fd = std::move(client)]() mutable {
                    serve(role, std::move(fd));
                    raw->done = true;
                });
        } catch (const std::system_error&) {
            // No thread to be had: this connection is dropped, the server goes on.
            connections_.pop_back();
        }
    }
}

// Read errors get a fixed plain-text reply, a handler exception becomes 500, and Closed sends
// nothing. HEAD is judged from the parsed method, so an error reply after a HEAD request line also
// goes out without a body.
void HttpServer::serve(const QString& role, UniqueFd fd) {
    const int wakeFd = wake_.get();
    Reader in(fd.get(), wakeFd);
    HttpRequest req;
    HttpResponse resp;
    switch (readRequest(in, fd.get(), wakeFd, req)) {
    case ReadResult::Closed:
        return;
    case ReadResult::Bad:
        resp = plain(400, "bad request\n");
        break;
    case ReadResult::TooLarge:
        resp = plain(413, "request body too large\n");
        break;
    case ReadResult::HeadTooLarge:
        resp = plain(431, "request head too large\n");
        break;
    case ReadResult::Ok:
        try {
            resp = handler_(role, req);
        } catch (...) {
            resp = plain(500, "internal error\n");
        }
        break;
    }
    deliver(fd.get(), wakeFd, resp, req.method == "HEAD");
}

} // namespace vcemu
