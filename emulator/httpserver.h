#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vcemu {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Owns one file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent
    QByteArray path;   // target up to "?"
    QByteArray query;  // after "?", undecoded
    QByteArray version;
    HeaderList headers; // in the order sent
    QByteArray body;    // chunked bodies are joined

    // First header of that name, compared without case.
    QByteArray header(const QByteArray& name) const;
};

struct HttpResponse {
    int status = 200;
    HeaderList headers; // Content-Length and Connection are added when sent
    QByteArray body;

    // How the reply travels.
    int delayMs = 0;
    int dripIntervalMs = 0;
    qint64 closeAfterBytes = -1;
    bool hang = false;
    bool noLength = false;        // no Content-Length: the body ends with the connection
    qint64 silentAfterBytes = -1; // >= 0: that many body bytes, then silence
};

// A small HTTP/1.1 server, one connection per request ("Connection: close").
// Written for the emulator rather than taken from a library because tests need
// the raw header order and exact control over how a reply breaks, and stop() must
// stay prompt while a reply hangs or drips: every wait also watches a stop signal.
class HttpServer {
public:
    // Runs on the connection's thread, once per request.
    using Handler = std::function<HttpResponse(const QString& role, const HttpRequest&)>;
    struct Listen {
        QString role;
        QString address;
        quint16 port = 0;
    };

    explicit HttpServer(Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds every address before serving any, so a taken port fails the whole
    // start. start() and stop() are called from one thread.
    bool start(const QList<Listen>& listens, QString* error);
    void stop();
    bool isRunning() const { return running_; }
    // Bound port of a role; 0 when not listening.
    quint16 boundPort(const QString& role) const;

private:
    struct Listener {
        QString role;
        UniqueFd fd;
        quint16 port = 0;
        std::thread thread;
    };
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop(Listener* listener);
    void serve(const QString& role, UniqueFd fd);
    void reapConnections();

    Handler handler_;
    UniqueFd wake_; // becomes readable when stop begins
    std::atomic<bool> running_{false};
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::mutex connectionsMutex_;
    std::list<std::unique_ptr<Connection>> connections_;
};

} // namespace vcemu
