/*
 * Runs a DownloadRun plan on a std::thread. Each file is fetched in order through downloadToFile
 * with the shared cancel flag, and its progress callbacks become fileStarted and received signals
 * that carry the file's index. Exactly one finished signal ends each run, either at the first
 * failure or after the last file.
 */
#include "updater/downloadrun.h"

#include <QDebug>

namespace vc {

DownloadRun::DownloadRun(DownloadLimits limits, QObject* parent)
    : QObject(parent), limits_(limits) {}

DownloadRun::~DownloadRun() {
    // Cancelling before joining lets the current download stop early instead of running to its
    // end.
    cancel();
    join();
}

void DownloadRun::join() {
    if (thread_.joinable())
        thread_.join();
}

void DownloadRun::cancel() {
    cancel_ = true;
}

bool DownloadRun::start(const QList<PlannedFile>& plan) {
    if (running())
        return false;
    // A finished thread is still joinable. It must be joined before thread_ is assigned again, or
    // std::terminate is called.
    join();
    cancel_ = false;
    done_ = false;
    // The plan is captured by value, so the caller's list may change or go away while the thread
    // runs.
    thread_ = std::thread([this, plan] {
        for (int i = 0; i < plan.size(); ++i) {
            const PlannedFile& f = plan[i];
            // The one debug line per file.
            qDebug().noquote() << QStringLiteral("fileurl: ") + f.url +
                                      QStringLiteral("filename: ") + f.filename;
            const DownloadProgress progress{
                [this, i](qint64 announced) { emit fileStarted(i, announced); },
                [this, i](qint64 bytes) { emit received(i, bytes); }};
            const DownloadOutcome outcome =
                downloadToFile(f.url, f.staged, f.sha256, limits_, cancel_, progress);
            if (outcome.status != DownloadOutcome::Status::Ok) {
                // done_ is set before the emit, so running() is already false when a receiver
                // handles finished.
                done_ = true;
                emit finished(static_cast<int>(outcome.status), i, outcome.reason);
                return;
            }
        }
        done_ = true;
        emit finished(static_cast<int>(DownloadOutcome::Status::Ok), -1, QString());
    });
    return true;
}

} // namespace vc
