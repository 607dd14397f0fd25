/*
 * Exercises httpPostForm and httpGetText against real loopback sockets. A cpp-httplib server on
 * its own thread serves answered requests, a listener that never answers produces time-outs, and a
 * freed port gives refused connects. The Http fixture saves the process-wide HttpSettings in SetUp
 * and puts them back in TearDown. Several tests change the code page or reply cap, and later tests
 * would otherwise see the change. Handlers run on the server thread, so they copy the request
 * under a mutex that the test thread also takes before reading. POST failures show as reply.failed
 * with empty text, while GET failures show only as empty text.
 */
#include "client/common/codepage.h"
#include "client/service/http.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

using namespace vc;
using namespace std::chrono_literals;

// A cpp-httplib server on 127.0.0.1 with an ephemeral port, for one test.
class LocalServer {
public:
    // Binding before the thread starts fixes the port, so url() is valid at once. The loop waits
    // until listening has begun so the first request is not refused.
    LocalServer() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    // stop makes listen_after_bind return so the thread can be joined. A std::thread still
    // joinable at destruction would terminate the process.
    ~LocalServer() {
        server.stop();
        thread_.join();
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path));
    }

    // Public so each test registers its own handlers before sending.
    httplib::Server server;

private:
    int port_ = 0;
    std::thread thread_;
};

#ifdef _WIN32
using NativeSocket = SOCKET;
// Platform wrapper so SilentListener and closedPort share one close call.
void closeSocket(NativeSocket s) {
    ::closesocket(s);
}
#else
using NativeSocket = int;
void closeSocket(NativeSocket s) {
    ::close(s);
}
#endif

// A socket that listens but never accepts: the connect succeeds, no answer ever comes.
class SilentListener {
public:
    // Port 0 lets the system pick a free port, and getsockname reads back which one. With a
    // backlog of 4, connects complete without any accept, so the client sends and then waits.
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~SilentListener() { closeSocket(fd_); }
    // Copying is removed so only one object ever closes the descriptor.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return port_; }

private:
    NativeSocket fd_;
    int port_ = 0;
};

// A loopback port with nothing behind it.
int closedPort() {
    // Binds to a system-chosen port, reads it back and closes without listening, so a connect to
    // that port finds nothing there.
    const NativeSocket fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    closeSocket(fd);
    return ntohs(addr.sin_port);
}

// Builds the string from the explicit size, so every byte of an encoded body passes through,
// embedded zero bytes included.
std::string toStd(const QByteArray& bytes) {
    return std::string(bytes.constData(), bytes.size());
}

class Http : public ::testing::Test {
protected:
    void SetUp() override { saved_ = httpSettings(); }
    void TearDown() override { setHttpSettings(saved_); }

    LocalServer srv;

private:
    HttpSettings saved_;
};

TEST_F(Http, PostSendsFieldsInOrderWithFormHeaders) {
    std::mutex m;
    httplib::Request seen;
    srv.server.Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        seen = req;
        res.set_content("ok", "text/html");
    });
    // The fields cover a space, the reserved characters &, = and +, a non-ASCII character and an
    // empty value. The body check below therefore shows both the order and the percent-encoding.
    const HttpReply reply = httpPostForm(srv.url("/form"),
                                         {{"UserID", "ab c"},
                                          {"Upassword", "p&=1+"},
                                          {"checkcode", "1a2b3"},
                                          {"x", QStringLiteral("中")},
                                          {"empty", ""}},
                                         kPostReadTimeoutMs);
    EXPECT_FALSE(reply.failed);
    EXPECT_EQ(reply.text, QStringLiteral("ok"));

    std::lock_guard lock(m);
    // A space goes as %20 rather than +, the non-ASCII character as its UTF-8 bytes, and the empty
    // field still appears as empty=.
    EXPECT_EQ(seen.body, "UserID=ab%20c&Upassword=p%26%3D1%2B&checkcode=1a2b3&x=%E4%B8%AD&empty=");
    EXPECT_EQ(seen.version, "HTTP/1.1");
    EXPECT_EQ(seen.get_header_value("Accept"), "text/html, */*");
    EXPECT_EQ(seen.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(seen.get_header_value("User-Agent").empty());
    // No Expect header, so the body goes out with the headers instead of waiting for a 100
    // Continue.
    EXPECT_FALSE(seen.has_header("Expect"));
    // The server's decoding gives back the original value, so the encoding round-trips.
    EXPECT_EQ(seen.get_param_value("Upassword"), "p&=1+");
}

TEST_F(Http, GetSendsQueryAndUserAgent) {
    std::mutex m;
    httplib::Request seen;
    srv.server.Get("/list", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        seen = req;
        res.set_content("[line]", "text/plain");
    });
    // The doubled && in the query is sent as given, and the server still finds viewuser.
    EXPECT_EQ(httpGetText(srv.url("/list?viewstr=0a1b&&viewuser=bob")), QStringLiteral("[line]"));
    std::lock_guard lock(m);
    EXPECT_EQ(seen.method, "GET");
    // GET sends this fixed User-Agent; the POST test only requires one to be present.
    EXPECT_EQ(seen.get_header_value("User-Agent"), "iisuser_class");
    EXPECT_EQ(seen.get_param_value("viewuser"), "bob");
}

TEST_F(Http, DecodesBodyInConfiguredCodePage) {
    const QString text = QStringLiteral("线路列表 ok");
    // The server encodes in the code page named by the query.
    const auto reply = [&text](const httplib::Request& req, httplib::Response& res) {
        const QString cp = QString::fromStdString(req.get_param_value("cp"));
        res.set_content(toStd(encodeCodePage(text, cp)), "text/plain");
    };
    srv.server.Get("/t", reply);
    srv.server.Post("/t", reply);
    // For each code page the server encodes the same text, and the client, set to that code page,
    // must decode it back for GET and POST alike.
    for (const char* codePage : {"GBK", "UTF-8"}) {
        HttpSettings s = httpSettings();
        s.codePage = QString::fromLatin1(codePage);
        setHttpSettings(s);
        const QString url = srv.url("/t?cp=") + s.codePage;
        EXPECT_EQ(httpGetText(url), text) << codePage;
        // An empty field list still makes a complete POST.
        EXPECT_EQ(httpPostForm(url, {}, kPostReadTimeoutMs).text, text) << codePage;
    }
}

TEST_F(Http, EmptyAnswerIsNotAFailure) {
    srv.server.Post("/empty", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("", "text/plain");
    });
    const HttpReply reply = httpPostForm(srv.url("/empty"), {}, kPostReadTimeoutMs);
    // A zero-length 200 body is success with empty text, not a failure.
    EXPECT_FALSE(reply.failed);
    EXPECT_TRUE(reply.text.isEmpty());
}

TEST_F(Http, ErrorStatusFails) {
    const auto reply = [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.get_param_value("s"));
        res.set_content("error page", "text/html");
    };
    srv.server.Get("/err", reply);
    srv.server.Post("/err", reply);
    // Server and client error statuses both fail, and the error page's body is never returned as
    // text.
    for (int status : {500, 404, 400}) {
        const QString url = srv.url("/err?s=") + QString::number(status);
        const HttpReply post = httpPostForm(url, {}, kPostReadTimeoutMs);
        EXPECT_TRUE(post.failed) << status;
        EXPECT_TRUE(post.text.isEmpty()) << status;
        EXPECT_TRUE(httpGetText(url).isEmpty()) << status;
    }
}

// POST must not follow even a 307, which would resend the body. GET follows an http redirect but
// not one to a file URL. A redirect to itself ends with empty text.
TEST_F(Http, PostRefusesRedirectsGetFollowsOnlyHttp) {
    const std::string final = srv.url("/final").toStdString();
    srv.server.Post("/moved", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(final, 307);
    });
    srv.server.Post("/final", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("final", "text/plain");
    });
    srv.server.Get("/moved", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(final);
    });
    srv.server.Get("/final", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("final", "text/plain");
    });
    srv.server.Get("/tofile", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/hostname");
    });
    srv.server.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/loop");
    });

    const HttpReply post = httpPostForm(srv.url("/moved"), {}, kPostReadTimeoutMs);
    EXPECT_TRUE(post.failed);
    EXPECT_TRUE(post.text.isEmpty());
    EXPECT_EQ(httpGetText(srv.url("/moved")), QStringLiteral("final"));
    EXPECT_TRUE(httpGetText(srv.url("/tofile")).isEmpty());
    EXPECT_TRUE(httpGetText(srv.url("/loop")).isEmpty());
}

TEST_F(Http, ReplyAboveTheSizeCapFails) {
    HttpSettings s = httpSettings();
    // The cap is inclusive: exactly 1000 bytes pass and 1001 fail, as the first two checks show.
    s.maxReplyBytes = 1000;
    setHttpSettings(s);
    srv.server.Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
    });
    // No length announced, so only the running count can stop it.
    srv.server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        // The provider always writes another 4096-byte chunk, so the body only ends when the
        // client stops reading.
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            const std::string chunk(4096, 'y');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    EXPECT_EQ(httpGetText(srv.url("/sized?n=1000")).size(), 1000);
    EXPECT_TRUE(httpGetText(srv.url("/sized?n=1001")).isEmpty());
    EXPECT_TRUE(httpGetText(srv.url("/endless")).isEmpty());
}

// Plain TEST, since no served answer is needed here.
TEST(HttpFailures, SilentServerTimesOutAfterReadTimeout) {
    SilentListener silent;
    const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(silent.port());

    QElapsedTimer timer;
    timer.start();
    const HttpReply reply = httpPostForm(url, {{"a", "1"}}, kPostReadTimeoutMs);
    const qint64 postMs = timer.elapsed();
    EXPECT_TRUE(reply.failed);
    EXPECT_TRUE(reply.text.isEmpty());
    // At least 1900 ms shows the call waited out the read time-out instead of failing at once.
    // Under 8000 ms only checks that it returned.
    EXPECT_GE(postMs, 1900);
    EXPECT_LT(postMs, 8000);

    timer.restart();
    // The second argument of httpGetText is its time-out, 300 ms here, so the call must take at
    // least about 250 ms.
    EXPECT_TRUE(httpGetText(url, 300).isEmpty());
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_LT(timer.elapsed(), 8000);
}

// Once connected, the read time-out bounds the whole exchange: a server that keeps
// sending a byte now and then cannot stretch it.
TEST_F(Http, ReadTimeOutBoundsTheWholeExchangeHoweverTheBodyDrips) {
    const auto drip = [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(8, "text/plain",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                     // Each byte waits 100 ms, so the eight-byte body takes about
                                     // 800 ms in all.
                                     std::this_thread::sleep_for(100ms);
                                     // offset counts bytes already sent, so the bytes read a to h.
                                     const char c = static_cast<char>('a' + offset);
                                     return sink.write(&c, 1);
                                 });
    };
    srv.server.Get("/drip", drip);
    srv.server.Post("/drip", drip);

    // 8 bytes 100 ms apart: within 3 s they arrive, within 400 ms they do not,
    // although no single gap comes near either.
    EXPECT_EQ(httpGetText(srv.url("/drip"), 3000), QStringLiteral("abcdefgh"));
    const HttpReply whole = httpPostForm(srv.url("/drip"), {}, 3000);
    EXPECT_FALSE(whole.failed);
    EXPECT_EQ(whole.text, QStringLiteral("abcdefgh"));

    QElapsedTimer timer;
    timer.start();
    // 400 ms is below the 800 ms body although every gap is only 100 ms, so only a bound on the
    // whole exchange can cut it.
    EXPECT_TRUE(httpGetText(srv.url("/drip"), 400).isEmpty());
    const HttpReply cut = httpPostForm(srv.url("/drip"), {}, 400);
    EXPECT_TRUE(cut.failed);
    EXPECT_TRUE(cut.text.isEmpty());
    EXPECT_LT(timer.elapsed(), 4000); // sanity only: two requests of 400 ms each
}

TEST(HttpFailures, RefusedAndNonHttpAddressesFail) {
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
    // Besides the refused port, the addresses are not http, lack a scheme, lack a host or are
    // empty. All must fail for POST and GET alike.
    const QString addresses[] = {refused,
                                 QStringLiteral("https://127.0.0.1:1/x"),
                                 QStringLiteral("ftp://127.0.0.1:1/x"),
                                 QStringLiteral("file:///etc/hostname"),
                                 QStringLiteral("127.0.0.1:1/x"),
                                 QStringLiteral("http:///x"),
                                 QString()};
    for (const QString& address : addresses) {
        const HttpReply reply = httpPostForm(address, {{"a", "1"}}, kPostReadTimeoutMs);
        EXPECT_TRUE(reply.failed) << qPrintable(address);
        EXPECT_TRUE(reply.text.isEmpty()) << qPrintable(address);
        EXPECT_TRUE(httpGetText(address, 500).isEmpty()) << qPrintable(address);
    }
}

TEST_F(Http, ConcurrentRequestsKeepTheirOwnReplies) {
    srv.server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_param_value("n"), "text/plain");
    });
    // Atomic because all eight threads update it.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Eight threads of five posts each, every value unique (t*100+i: thread 3's third post sends
    // 302). A reply handed to the wrong caller therefore shows as a mismatch.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                const QString n = QString::number(t * 100 + i);
                const HttpReply r = httpPostForm(srv.url("/echo"), {{"n", n}}, kPostReadTimeoutMs);
                if (r.failed || r.text != n)
                    ++wrong;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
