/*
 * Downloads one file with libcurl in two requests: a HEAD for the announced length, then a GET
 * that streams the body into the staged file and, when a digest is expected, into a SHA-256
 * stream. Each request shares a Transfer record with curl's write and progress callbacks, which
 * enforce the size bound, the silence limit and cancellation by aborting the transfer. perform
 * turns a request's result into an outcome and failureText into the shown message. downloadToFile
 * then checks the length and digest and syncs the file to disk before it reports success.
 */
#include "updater/filedownload.h"

#include "client/service/curlsupport.h"
#include "updater/sha256stream.h"

#include <QFile>
#include <chrono>
#include <optional>
#include <unistd.h>

namespace vc {

namespace {

using Clock = std::chrono::steady_clock;

// What the callbacks share with the request, all on the downloading thread.
struct Transfer {
    QFile* file = nullptr; // null for HEAD
    Sha256Stream* hash = nullptr;
    qint64 maxBytes = 0;
    // Bytes written to the file so far; it stays 0 during HEAD.
    qint64 received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    bool silent = false;
    bool cancelled = false;
    int silenceMs = 0;
    const std::atomic<bool>* cancel = nullptr;
    const DownloadProgress* progress = nullptr;
    // -1 so the first progress call counts as new data and restarts the silence clock.
    curl_off_t lastSeen = -1;
    Clock::time_point lastByte = Clock::now();
    // Starts at the clock's epoch, so the first report passes the 50 ms gap.
    Clock::time_point lastReport{};
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // HEAD has no file: any bytes are accepted and dropped, so its maxBytes of 0 is never checked.
    if (!t->file)
        return n;
    // Checked before writing, so the file never holds more than maxBytes. With maxBytes 100 and 90
    // received, a 20-byte chunk is refused whole.
    if (t->received + static_cast<qint64>(n) > t->maxBytes) {
        t->tooLarge = true;
        return 0; // a short count fails the transfer
    }
    if (t->file->write(data, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
        t->writeFailed = true;
        return 0;
    }
    if (t->hash)
        t->hash->add(data, n);
    t->received += static_cast<qint64>(n);
    return n;
}

// Called at least once a second, also while nothing arrives.
int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    const auto now = Clock::now();
    // Cancel is checked first, so a transfer that is both cancelled and silent reports Cancelled.
    // A nonzero return makes curl abort the transfer.
    if (t->cancel->load()) {
        t->cancelled = true;
        return 1;
    }
    // Silence means dlnow has not changed. With silenceMs 30000, a count stuck at 1000 bytes for
    // 30 s aborts the transfer as silent.
    if (dlnow != t->lastSeen) {
        t->lastSeen = dlnow;
        t->lastByte = now;
    } else if (now - t->lastByte >= std::chrono::milliseconds(t->silenceMs)) {
        t->silent = true;
        return 1;
    }
    // A few reports a second are enough for the bar; the last one comes from the caller.
    if (t->file && t->progress->received && now - t->lastReport >= std::chrono::milliseconds(50)) {
        t->lastReport = now;
        t->progress->received(t->received);
    }
    return 0;
}

CurlEasy makeRequest(const QByteArray& url, Transfer& t, const DownloadLimits& limits) {
    const CurlApi& curl = *curlApi(); // checked by the caller
    CurlEasy easy(curl.easy_init());
    if (!easy)
        return easy;
    CURL* h = easy.get();
    curl.easy_setopt(h, CURLOPT_URL, url.constData());
    // Only http and https are allowed, for the first request and for every redirect target.
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    // An empty proxy string turns proxies off, including any set in the environment.
    curl.easy_setopt(h, CURLOPT_PROXY, "");
    // Keeps curl from using signals for its timeouts, which matters on a thread other than the
    // main one.
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Fewer, larger writes on a fast link.
    curl.easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
    // An HTTP status of 400 or above fails the request with CURLE_HTTP_RETURNED_ERROR, so an error
    // page never lands in the file.
    curl.easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl.easy_setopt(h, CURLOPT_USERAGENT, "vcupdate/" VC_VERSION);
    curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    // curl refuses a body whose announced size exceeds the bound with CURLE_FILESIZE_EXCEEDED,
    // which failureText treats like tooLarge.
    curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl.easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    // The progress callback runs only with NOPROGRESS off; without it neither cancel nor silence
    // would ever be seen.
    curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    return easy;
}

// Why a request failed, in the words the window shows.
QString failureText(const Transfer& t, CURLcode code, CURL* h) {
    // The callback flags come first, because curl reports those aborts only as a generic write or
    // callback error.
    if (t.silent)
        return QStringLiteral("%1 秒内没有收到数据").arg(t.silenceMs / 1000.0, 0, 'g', 3);
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return QStringLiteral("文件超过大小上限 (%1 字节)").arg(t.maxBytes);
    if (t.writeFailed)
        return QStringLiteral("无法写入文件");
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curlApi()->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        return QStringLiteral("服务器回答 HTTP %1").arg(status);
    }
    switch (code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return QStringLiteral("连接中断，文件不完整");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("无法解析下载服务器的地址");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("无法连接下载服务器");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("连接超时");
    default:
        return QString::fromUtf8(curlApi()->easy_strerror(code));
    }
}

const QString kNoStart = QStringLiteral("无法初始化下载");

// Runs one request: HEAD (with `length`) or GET. An outcome when it ends the
// download (cancelled or failed), nothing when it went through.
std::optional<DownloadOutcome> perform(const QByteArray& url, Transfer& t,
                                       const DownloadLimits& limits, curl_off_t* length) {
    DownloadOutcome stop;
    CurlEasy easy = makeRequest(url, t, limits);
    if (!easy) {
        stop.reason = kNoStart;
        return stop;
    }
    // NOBODY turns the request into a HEAD.
    if (length)
        curlApi()->easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
    const CURLcode code = curlApi()->easy_perform(easy.get());
    // The byte count is kept even for a failure, so the caller sees how far the transfer got.
    stop.bytes = t.received;
    // Tested before the code, since aborting from the progress callback also gives a code that is
    // not CURLE_OK.
    if (t.cancelled) {
        stop.status = DownloadOutcome::Status::Cancelled;
        return stop;
    }
    if (code != CURLE_OK) {
        stop.reason = failureText(t, code, easy.get());
        return stop;
    }
    if (length)
        curlApi()->easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, length);
    return std::nullopt;
}

} // namespace

DownloadOutcome downloadToFile(const QString& url, const QString& staged, const QString& sha256,
                               const DownloadLimits& limits, const std::atomic<bool>& cancel,
                               const DownloadProgress& progress) {
    using Status = DownloadOutcome::Status;
    DownloadOutcome out;
    QFile file(staged);
    // Truncating means a leftover from an earlier run never mixes with the new body.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out.reason = QStringLiteral("无法创建 %1 (%2)").arg(staged, file.errorString());
        return out;
    }
    // Checked once here, so makeRequest can dereference curlApi() without a check.
    if (!curlApi()) {
        out.reason = kNoStart;
        return out;
    }
    const QByteArray address = url.toUtf8();

    // HEAD: the length for the bar, 0 when the server does not say.
    Transfer head;
    head.silenceMs = limits.silenceMs;
    head.cancel = &cancel;
    head.progress = &progress;
    curl_off_t length = -1;
    if (auto stop = perform(address, head, limits, &length))
        return *stop;
    // -1 or 0 becomes 0, meaning unknown, and then the completeness check after the GET is
    // skipped.
    const qint64 announced = length > 0 ? static_cast<qint64>(length) : 0;
    // Refused before the GET, so an oversized file is never fetched.
    if (announced > limits.maxBytes) {
        out.reason = QStringLiteral("文件超过大小上限 (%1 字节)").arg(limits.maxBytes);
        return out;
    }
    if (progress.started)
        progress.started(announced);

    Sha256Stream hash;
    // Copies silenceMs, cancel and progress from the HEAD, then resets what the HEAD may have
    // changed.
    Transfer get = head;
    get.silent = false;
    get.file = &file;
    // With no expected digest nothing is hashed, and the digest check is skipped.
    get.hash = sha256.isEmpty() ? nullptr : &hash;
    get.maxBytes = limits.maxBytes;
    get.lastSeen = -1;
    // Restarting the silence clock keeps the time spent on the HEAD from counting against the GET.
    get.lastByte = Clock::now();
    if (auto stop = perform(address, get, limits, nullptr))
        return *stop;
    out.bytes = get.received;
    if (progress.received)
        progress.received(get.received);
    // For example, 1000 bytes announced and 900 received fails here.
    if (announced > 0 && get.received != announced) {
        out.reason = QStringLiteral("文件不完整 (收到 %1 字节，应为 %2 字节)")
                         .arg(get.received)
                         .arg(announced);
        return out;
    }
    // Compared as strings, so the expected digest must match the case that hex() produces.
    if (!sha256.isEmpty() && hash.hex() != sha256) {
        out.reason = QStringLiteral("sha256 校验不符");
        return out;
    }
    // On disk before it replaces anything.
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        out.reason = QStringLiteral("无法写入文件");
        return out;
    }
    out.status = Status::Ok;
    return out;
}

} // namespace vc
