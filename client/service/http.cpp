#include "client/service/http.h"

#include "client/service/curlsupport.h"
#include "client/service/replyreader.h"

#include <QUrl>
#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <optional>

namespace vc {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_settingsMutex;
HttpSettings g_settings;

struct CurlMultiDeleter {
    void operator()(CURLM* m) const { curlApi()->multi_cleanup(m); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

struct CurlSlistDeleter {
    void operator()(curl_slist* l) const { curlApi()->slist_free_all(l); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// Keeps an easy handle attached to its multi handle for the length of one transfer.
class MultiAttachment {
public:
    MultiAttachment(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
        attached_ = curlApi()->multi_add_handle(multi_, easy_) == CURLM_OK;
    }
    ~MultiAttachment() {
        if (attached_)
            curlApi()->multi_remove_handle(multi_, easy_);
    }
    MultiAttachment(const MultiAttachment&) = delete;
    MultiAttachment& operator=(const MultiAttachment&) = delete;
    bool attached() const { return attached_; }

private:
    CURLM* multi_;
    CURL* easy_;
    bool attached_ = false;
};

// State the callbacks share with the transfer loop; all on the requesting thread.
struct Transfer {
    explicit Transfer(qint64 maxBytes) : reply(maxBytes) {}
    ReplyReader reply;
    std::optional<Clock::time_point> connectedAt;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Any short count makes libcurl fail the transfer.
    return t->reply.bodyData(QByteArrayView(data, static_cast<qsizetype>(n))) ? n : 0;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    return t->reply.headerLine(QByteArrayView(data, static_cast<qsizetype>(n))) ? n : 0;
}

// Called once a connection stands, right before each request (also after a
// redirect): the first call starts the read time-out.
int onConnected(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->connectedAt)
        t->connectedAt = Clock::now();
    return CURL_PREREQFUNC_OK;
}

struct Request {
    QString address;
    int readTimeoutMs = kPostReadTimeoutMs;
    bool post = false;
    QByteArray postBody;
};

// Runs one request on a fresh handle. A per-request multi handle drives it so the
// loop can wake exactly when the allowed silence runs out.
HttpReply perform(const Request& req) {
    const HttpReply failed{QString(), true};
    const CurlApi* curl = curlApi();
    if (!req.address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) || !curl)
        return failed;
    const HttpSettings settings = httpSettings();
    const int readTimeoutMs = std::max(1, req.readTimeoutMs);

    CurlEasy easy(curl->easy_init());
    CurlMulti multi(curl->multi_init());
    if (!easy || !multi)
        return failed;
    CURL* h = easy.get();

    Transfer t(settings.maxReplyBytes);

    const QByteArray url = req.address.toUtf8();
    curl->easy_setopt(h, CURLOPT_URL, url.constData());
    curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl->easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl->easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Service traffic never goes through a proxy taken from the environment.
    curl->easy_setopt(h, CURLOPT_PROXY, "");
    curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                      static_cast<long>(std::max(1, settings.connectTimeoutCapMs)));
    curl->easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(httpTotalTimeoutMs(readTimeoutMs)));
    curl->easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                      static_cast<curl_off_t>(std::max<qint64>(0, settings.maxReplyBytes)));
    curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl->easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl->easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl->easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl->easy_setopt(h, CURLOPT_PREREQFUNCTION, onConnected);
    curl->easy_setopt(h, CURLOPT_PREREQDATA, &t);

    CurlSlist headers;
    auto addHeader = [&headers, curl](const char* line) {
        curl_slist* grown = curl->slist_append(headers.get(), line);
        if (grown) {
            (void)headers.release();
            headers.reset(grown);
        }
        return grown != nullptr;
    };
    if (req.post) {
        if (!addHeader("Accept: text/html, */*") ||
            !addHeader("Content-Type: application/x-www-form-urlencoded") || !addHeader("Expect:"))
            return failed;
        curl->easy_setopt(h, CURLOPT_USERAGENT, "vcwin/" VC_VERSION);
        curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(req.postBody.size()));
        curl->easy_setopt(h, CURLOPT_COPYPOSTFIELDS, req.postBody.constData());
        curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    } else {
        curl->easy_setopt(h, CURLOPT_USERAGENT, "iisuser_class");
        curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl->easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    }
    curl->easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    MultiAttachment attachment(multi.get(), h);
    if (!attachment.attached())
        return failed;

    // Once connected, the whole rest of the exchange (sending, waiting, every byte
    // of the body, redirects) must fit in the read time-out, however the server
    // paces it: the caller's thread waits at most the connect time plus that.
    const auto readTimeout = std::chrono::milliseconds(readTimeoutMs);
    int running = 1;
    while (true) {
        if (curl->multi_perform(multi.get(), &running) != CURLM_OK)
            return failed;
        if (running == 0)
            break;
        int waitMs = 1000;
        if (t.connectedAt) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                                  *t.connectedAt + readTimeout - Clock::now())
                                  .count();
            if (left <= 0)
                return failed;
            waitMs = static_cast<int>(std::min<std::chrono::milliseconds::rep>(waitMs, left));
        }
        // libcurl shortens the wait for its own connect and total time-outs.
        if (curl->multi_poll(multi.get(), nullptr, 0, waitMs, nullptr) != CURLM_OK)
            return failed;
    }

    int queued = 0;
    CURLcode result = CURLE_FAILED_INIT;
    while (CURLMsg* msg = curl->multi_info_read(multi.get(), &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == h)
            result = msg->data.result;
    }
    // Redirects that were not followed and error statuses both count as failure.
    return t.reply.finish(result == CURLE_OK, settings.codePage);
}

} // namespace

void setHttpSettings(const HttpSettings& settings) {
    std::lock_guard lock(g_settingsMutex);
    g_settings = settings;
}

HttpSettings httpSettings() {
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

qint64 httpTotalTimeoutMs(int readTimeoutMs) {
    return static_cast<qint64>(std::max(1, httpSettings().connectTimeoutCapMs)) +
           static_cast<qint64>(std::max(1, readTimeoutMs));
}

HttpReply httpPostForm(const QString& address, const QList<FormField>& fields, int readTimeoutMs) {
    Request req;
    req.address = address;
    req.readTimeoutMs = readTimeoutMs;
    req.post = true;
    for (const FormField& f : fields) {
        if (!req.postBody.isEmpty())
            req.postBody += '&';
        req.postBody += percentEncode(f.name).toLatin1();
        req.postBody += '=';
        req.postBody += percentEncode(f.value).toLatin1();
    }
    return perform(req);
}

QString httpGetText(const QString& address) {
    return httpGetText(address, kGetReadTimeoutMs);
}

QString httpGetText(const QString& address, int readTimeoutMs) {
    return httpGet(address, readTimeoutMs).text;
}

HttpReply httpGet(const QString& address, int readTimeoutMs) {
    Request req;
    req.address = address;
    req.readTimeoutMs = readTimeoutMs;
    return perform(req);
}

QString percentEncode(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace vc
