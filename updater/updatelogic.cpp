/*
 * Drives the update from the check to the restart of the client. FormShow runs the check on a
 * worker thread, and getfileinfo applies the reply back on the UI thread. A click, or the
 * one-second timer when the update is forced, leads to startupdateClick, which plans the files and
 * starts a DownloadRun. Its signals update the view, and its end installs or cleans up. Every path
 * ends in endApplication, which the ended_ flag lets run only once.
 */
#include "updater/updatelogic.h"

#include "client/platform/shell.h"
#include "updater/downloadrun.h"
#include "updater/installer.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace vc {

namespace {

const QString kFailed = QStringLiteral("更新失败: ");
const QString kCannotUpdate = QStringLiteral("无法更新，请稍后再试。");
const QString kNoData = QStringLiteral("更新数据未获取，请稍后再试。");
const QString kNewVersion = QStringLiteral("发现新版本: ");
const QString kOn = QStringLiteral("1");

} // namespace

// Gives the percentage with two decimals, for example position 512 of 2048 gives "25.00".
// onReceived only calls this when maximum is above zero.
QString progressText(const QString& currentfile, qint64 position, qint64 maximum) {
    const double percent = static_cast<double>(position) / static_cast<double>(maximum) * 100.0;
    return QStringLiteral("正在更新 %1: %2%").arg(currentfile).arg(percent, 0, 'f', 2);
}

UpdateLogic::UpdateLogic(UpdaterOptions options, UpdateView& view, Shell& shell, FileOps& files,
                         QObject* parent)
    : QObject(parent), options_(std::move(options)), view_(view), shell_(shell), files_(files) {
    updatetime1.setInterval(1000);
    connect(&updatetime1, &QTimer::timeout, this, &UpdateLogic::updatetime1Timer);
}

// The download run is dropped first. The check thread is then joined, because destroying a
// std::thread that is still joinable calls std::terminate.
UpdateLogic::~UpdateLogic() {
    run_.reset();
    if (check_.joinable())
        check_.join();
}

bool UpdateLogic::downloading() const {
    return run_ && run_->running();
}

void UpdateLogic::FormCreate() {
    programdir = QDir(options_.programdir).absolutePath() + QLatin1Char('/');
    view_.setTitle(QString());
    view_.setNotes(QString());
}

void UpdateLogic::FormShow() {
    // A second show does nothing, and so does a check whose thread has not yet been joined.
    if (checking_ || check_.joinable())
        return;
    checking_ = true;
    view_.setButtonsEnabled(false, false);
    // The host is copied into the lambda, so the worker thread reads no member. Its only link back
    // to the UI thread is the queued call.
    check_ = std::thread([this, host = options_.updateHost] {
        const QString reply = requestUpdateCheck(host);
        QMetaObject::invokeMethod(
            this,
            [this, reply] {
                // The join happens on the UI thread. Posting this call is the worker's last step,
                // so the join waits at most for that thread to return.
                if (check_.joinable())
                    check_.join();
                checking_ = false;
                getfileinfo(reply);
            },
            Qt::QueuedConnection);
    });
}

void UpdateLogic::getfileinfo(const QString& reply) {
    const UpdateInfo info = readUpdateReply(reply);
    // A reply without "id" leaves every field as it was, but the buttons are still enabled below.
    if (info.hasId) {
        updatefiles = info.updatefiles;
        updateset = info.updateset;
        if (updateset == kOn)
            view_.setNotes(info.notes);
        netversion = info.netversion;
        mainfile = info.mainfile;
        forceupdate = info.forceupdate;
    }
    view_.setButtonsEnabled(true, true);
    if (updateset == kOn)
        view_.setTitle(netversion.isEmpty() ? QString() : kNewVersion + netversion);
    // A forced update hides both buttons, and after the 1000 ms interval it starts by itself.
    if (forceupdate == kOn) {
        view_.setButtonsVisible(false);
        updatetime1.start();
    }
    emit checked();
}

void UpdateLogic::updatetime1Timer() {
    updatetime1.stop();
    if (forceupdate == kOn)
        startupdateClick();
}

QString UpdateLogic::clientPath() const {
    return targetInside(programdir, mainfile);
}

void UpdateLogic::startupdateClick() {
    // Ignores the call after the end, while a message is held before ending, during downloads, or
    // once a plan exists. This keeps the forced timer and a click from starting the update twice.
    if (ended_ || ending_ || downloading() || !plan_.isEmpty())
        return;
    if (updateset != kOn) {
        // An update that is switched off ends the updater without starting the client.
        endApplication(false);
        return;
    }
    const QString client = clientPath();
    // Without a client file to restart, only the message is shown and the window stays open.
    if (client.isEmpty() || !QFileInfo(client).isFile()) {
        view_.showProgressText(kCannotUpdate);
        return;
    }
    if (updatefiles.isEmpty()) {
        holdThenEnd(kNoData);
        return;
    }
    auto planned = planUpdate(programdir, updatefiles);
    if (const auto* refusal = std::get_if<PlanRefusal>(&planned)) {
        failAndEnd(refusal->reason);
        return;
    }
    // plan_ is kept for the whole run, so the indices that DownloadRun reports map to file names.
    plan_ = std::get<QList<PlannedFile>>(std::move(planned));
    view_.showProgressText(QString());
    view_.setButtonsEnabled(false, true); // "取消更新" stops the downloads
    view_.showProgressBar();
    view_.setProgress(0, 0);
    run_ = std::make_unique<DownloadRun>(options_.limits);
    connect(run_.get(), &DownloadRun::fileStarted, this, &UpdateLogic::onFileStarted);
    connect(run_.get(), &DownloadRun::received, this, &UpdateLogic::onReceived);
    connect(run_.get(), &DownloadRun::finished, this, &UpdateLogic::onDownloadsFinished);
    run_->start(plan_);
}

void UpdateLogic::onFileStarted(int index, qint64 announced) {
    if (index < 0 || index >= plan_.size())
        return;
    currentfile = plan_[index].filename;
    // An announced length of zero or less puts the bar into its busy state, and onReceived then
    // shows no percentage.
    maximum_ = announced;
    view_.setProgress(0, maximum_);
}

void UpdateLogic::onReceived(int, qint64 bytes) {
    view_.setProgress(bytes, maximum_);
    if (maximum_ > 0)
        view_.showProgressText(progressText(currentfile, bytes, maximum_));
}

void UpdateLogic::onDownloadsFinished(int status, int failedIndex, const QString& reason) {
    const auto outcome = static_cast<DownloadOutcome::Status>(status);
    // On a cancel the staged ".tmp" files go, and the client is started without installing
    // anything.
    if (outcome == DownloadOutcome::Status::Cancelled) {
        removeStaged(plan_, files_);
        endApplication(true);
        return;
    }
    if (outcome == DownloadOutcome::Status::Failed) {
        removeStaged(plan_, files_);
        const QString name = failedIndex >= 0 && failedIndex < plan_.size()
                                 ? plan_[failedIndex].filename
                                 : QString();
        // For example, a failure of "a.dll" with reason "timeout" shows "a.dll: timeout" after the
        // failure prefix.
        failAndEnd(name.isEmpty() ? reason : name + QStringLiteral(": ") + reason);
        return;
    }
    const InstallResult installed = installAll(plan_, files_);
    // The staged files are removed whether or not the install succeeded.
    removeStaged(plan_, files_);
    if (!installed.ok) {
        failAndEnd(installed.reason);
        return;
    }
    endApplication(true);
}

void UpdateLogic::cancelupdateClick() {
    if (ended_)
        return;
    if (downloading()) {
        // The transfer stops within a second; its end starts the client.
        run_->cancel();
        view_.setButtonsEnabled(false, false);
        return;
    }
    endApplication(true);
}

void UpdateLogic::failAndEnd(const QString& reason) {
    holdThenEnd(kFailed + reason);
}

void UpdateLogic::holdThenEnd(const QString& text) {
    // ending_ blocks startupdateClick while the text stays on screen for messageHoldMs, which
    // defaults to 3000 ms.
    ending_ = true;
    view_.showProgressText(text);
    view_.setButtonsEnabled(false, false);
    QTimer::singleShot(options_.messageHoldMs, this, [this] { endApplication(true); });
}

void UpdateLogic::endApplication(bool startClient) {
    // A hold timer that fires after a cancel has already ended the updater returns here.
    if (ended_)
        return;
    ended_ = true;
    updatetime1.stop();
    view_.endApplication();
    bool started = false;
    if (startClient) {
        // Only a program inside our own folder, whatever the service named.
        const QString client = clientPath();
        if (!client.isEmpty() && QFileInfo(client).isFile())
            started = shell_.openLocal(client);
    }
    emit finished(started);
}

} // namespace vc
