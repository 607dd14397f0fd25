#pragma once

#include "updater/filedownload.h"
#include "updater/updateplan.h"
#include "updater/updatereply.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <thread>

namespace vc {

class DownloadRun;
class FileOps;
class Shell;

// What the logic asks of the window `updatemain`.
class UpdateView {
public:
    virtual ~UpdateView() = default;
    virtual void setTitle(const QString& text) = 0;         // titlelabel
    virtual void setNotes(const QString& text) = 0;         // contentlabel
    virtual void showProgressText(const QString& text) = 0; // ProgressLabel1, shown
    virtual void showProgressBar() = 0;                     // ProgressBar1
    virtual void setProgress(qint64 position, qint64 maximum) = 0;
    virtual void setButtonsVisible(bool visible) = 0; // startupdate and cancelupdate
    virtual void setButtonsEnabled(bool start, bool cancel) = 0;
    virtual void endApplication() = 0;
};

struct UpdaterOptions {
    QString programdir; // the updater's folder
    QString updateHost; // "host:port" of the update host
    DownloadLimits limits;
    // How long a failure stays on screen before the updater ends and starts the client.
    int messageHoldMs = 3000;
};

// The brain of `updatemain`: the update check, the forced countdown, the downloads
// and the put-in-place. Everything but the check and the transfers runs on the UI
// thread; those report back to it.
class UpdateLogic : public QObject {
    Q_OBJECT
public:
    UpdateLogic(UpdaterOptions options, UpdateView& view, Shell& shell, FileOps& files,
                QObject* parent = nullptr);
    ~UpdateLogic() override;

    void FormCreate();
    // Starts the update check; the window stays usable while it runs.
    void FormShow();
    void startupdateClick();
    void cancelupdateClick();
    void updatetime1Timer();
    // Applies a check's reply (what the check thread hands back).
    void getfileinfo(const QString& reply);

    QTimer updatetime1;

    QString programdir;
    QList<UpdateEntry> updatefiles;
    QString updateset;
    QString netversion;
    QString mainfile;
    QString forceupdate;
    QString currentfile;

    bool checking() const { return checking_; }
    bool downloading() const;
    bool ended() const { return ended_; }

signals:
    void checked();
    // The updater asked the application to end; `clientStarted` when it opened the client.
    void finished(bool clientStarted);

private:
    void onFileStarted(int index, qint64 announced);
    void onReceived(int index, qint64 bytes);
    void onDownloadsFinished(int status, int failedIndex, const QString& reason);
    // Shows "更新失败: " + reason, then ends and starts the client.
    void failAndEnd(const QString& reason);
    void holdThenEnd(const QString& text);
    void endApplication(bool startClient);
    QString clientPath() const;

    UpdaterOptions options_;
    UpdateView& view_;
    Shell& shell_;
    FileOps& files_;
    std::thread check_;
    bool checking_ = false;
    bool ending_ = false;
    bool ended_ = false;
    QList<PlannedFile> plan_;
    std::unique_ptr<DownloadRun> run_;
    qint64 maximum_ = 0;
};

// "正在更新 %s: %.2f%%" of one file.
QString progressText(const QString& currentfile, qint64 position, qint64 maximum);

} // namespace vc
