#pragma once

#include "updater/filedownload.h"
#include "updater/updateplan.h"

#include <QObject>
#include <atomic>
#include <thread>

namespace vc {

// Downloads every file of a plan to its ".tmp", in order, on a thread of its own
// so the window keeps painting and answering clicks. The signals arrive on the
// thread that owns the object; the first failure ends the run.
class DownloadRun : public QObject {
    Q_OBJECT
public:
    explicit DownloadRun(DownloadLimits limits, QObject* parent = nullptr);
    ~DownloadRun() override; // cancels and waits

    // False while a run is going.
    bool start(const QList<PlannedFile>& plan);
    void cancel();
    bool running() const { return thread_.joinable() && !done_; }

signals:
    // Before each file: its debug line is written, its bar starts at 0 of `announced`.
    void fileStarted(int index, qint64 announced);
    void received(int index, qint64 bytes);
    // Once per run: every file arrived (failedIndex -1), or the one that failed or
    // was cancelled.
    void finished(int status, int failedIndex, const QString& reason); // a DownloadOutcome::Status

private:
    void join();

    DownloadLimits limits_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace vc
