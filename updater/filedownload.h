#pragma once

#include <QString>
#include <atomic>
#include <functional>

namespace vc {

struct DownloadLimits {
    qint64 maxBytes = qint64(1) << 30; // a larger body is cut off and refused
    int silenceMs = 30000;             // longest wait for the next byte
    int connectTimeoutMs = 21000;
};

struct DownloadOutcome {
    enum class Status { Ok, Failed, Cancelled };
    Status status = Status::Failed;
    QString reason; // for a failure, shown after "更新失败: "
    qint64 bytes = 0;
};

// Progress of the current file: the length HEAD announced (0 when unknown) once
// before the body, then the bytes received so far. Called on the downloading thread.
struct DownloadProgress {
    std::function<void(qint64 announced)> started;
    std::function<void(qint64 received)> received;
};

// Fetches `url` into `staged` (created or truncated first): HEAD for the length,
// then GET. The body must match the announced length when there was one, stay
// under the bound and, when `sha256` is given, have that digest. Blocks; `cancel`
// stops it within about a second.
DownloadOutcome downloadToFile(const QString& url, const QString& staged, const QString& sha256,
                               const DownloadLimits& limits, const std::atomic<bool>& cancel,
                               const DownloadProgress& progress);

} // namespace vc
