/*
 * Drives UpdateLogic end to end against the fixture's emulated update host. RecordingView captures
 * what the window would show, and the fixture's shell records which programs get opened. Each test
 * starts the host with a JSON script describing the offer and per-file faults, runs FormCreate and
 * FormShow, and waits for the check to finish. It then clicks start or cancel and waits for
 * ended(). Assertions compare snapshots of the program folder, the host's request log, the
 * progress texts and whether the client was launched. InUseOps and ReadOnlyFolder create failures
 * the host cannot.
 */
#include "update_fixture.h"

#include <QCryptographicHash>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using namespace updatetest;

// What the window would show, in order.
class RecordingView : public vc::UpdateView {
public:
    QString title, notes;
    QStringList texts;
    // Every maximum passed to setProgress is kept, so a test can tell whether any nonzero total
    // was ever reported.
    QList<qint64> maxima;
    // Start as true, like a window whose buttons are shown and enabled before the logic touches
    // them.
    bool barShown = false, buttonsVisible = true, startEnabled = true, cancelEnabled = true;
    // Counts endApplication calls, so a flow that ends twice shows up as 2.
    int ends = 0;

    void setTitle(const QString& t) override { title = t; }
    void setNotes(const QString& t) override { notes = t; }
    void showProgressText(const QString& t) override { texts << t; }
    void showProgressBar() override { barShown = true; }
    void setProgress(qint64, qint64 maximum) override { maxima << maximum; }
    void setButtonsVisible(bool v) override { buttonsVisible = v; }
    void setButtonsEnabled(bool start, bool cancel) override {
        startEnabled = start;
        cancelEnabled = cancel;
    }
    void endApplication() override { ++ends; }
};

class UpdateFlow : public UpdateFixture {
protected:
    // The window's life up to the check's answer.
    vc::UpdateLogic& show(const QString& updateJson, vc::FileOps* ops = nullptr) {
        startHost(updateJson);
        // The given FileOps is used when one is passed, else the fixture's files.
        logic = std::make_unique<vc::UpdateLogic>(options(), view, shell, ops ? *ops : files);
        logic->FormCreate();
        logic->FormShow();
        // EXPECT is used rather than ASSERT, because ASSERT cannot appear in a function that
        // returns a value.
        EXPECT_TRUE(waitFor([&] { return !logic->checking(); }));
        return *logic;
    }
    void runToEnd() {
        ASSERT_TRUE(waitFor([&] { return logic->ended(); }));
    }
    // The client counts as started when the shell was asked to open clientPath().
    bool clientStarted() const { return shell.opened().contains(clientPath()); }

    RecordingView view;
    std::unique_ptr<vc::UpdateLogic> logic;
};

// The empty middle note is expected to come out as a blank line between the two paragraphs, joined
// with CRLF.
const char* kOffer = R"({"netversion": "2.1.13", "mainfile": "vcwin",
    "notes": ["第一段", "", "第二段"],
    "files": [{"filename": "vcwin", "text": "new client"},
              {"filename": "lang/zh.ini", "text": "new language"}]})";

TEST_F(UpdateFlow, TheCheckAsksTheUpdateHostAndShowsTheOffer) {
    show(QString::fromUtf8(kOffer));
    const auto checks = emulator.requests(kUpdateCheck);
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks[0].method, QStringLiteral("POST"));
    // The check is a form-encoded POST carrying userid and checkcode.
    EXPECT_EQ(checks[0].body, QByteArray("userid=aa&checkcode=aa"));
    EXPECT_TRUE(checks[0].notes.isEmpty()) << checks[0].notes.join(';').toStdString();
    EXPECT_EQ(view.title, QStringLiteral("发现新版本: 2.1.13"));
    EXPECT_EQ(view.notes, QStringLiteral("第一段\r\n\r\n第二段"));
    EXPECT_TRUE(view.buttonsVisible);
    EXPECT_TRUE(view.startEnabled && view.cancelEnabled);
    // Without forceupdate the countdown timer stays off, and the user must click to start.
    EXPECT_FALSE(logic->updatetime1.isActive());
    EXPECT_EQ(logic->updatefiles.size(), 2);
    // An entry given only as text still carries a 64-character digest, the hex length of SHA-256.
    EXPECT_EQ(logic->updatefiles[0].sha256.size(), 64);
}

TEST_F(UpdateFlow, ForcedUpdateFetchesBothFilesInOrderAndStartsTheClient) {
    // The second file drips: slow, but never silent for long.
    show(QStringLiteral(R"({"netversion": "2.1.13", "mainfile": "vcwin", "forceupdate": "1",
        "notes": ["x"], "files": [{"filename": "vcwin", "size": 300000},
        {"filename": "lang/zh.ini", "text": "new language", "fault": "drip", "drip": 20}]})"));
    // forceupdate "1" hides the buttons and arms updatetime1 at one second, so the update runs
    // without a click.
    EXPECT_FALSE(view.buttonsVisible);
    EXPECT_TRUE(logic->updatetime1.isActive());
    EXPECT_EQ(logic->updatetime1.interval(), 1000);
    runToEnd();

    const auto gets = fileRequests(QStringLiteral("GET"));
    ASSERT_EQ(gets.size(), 2);
    EXPECT_TRUE(gets[0].path.startsWith(QStringLiteral("/vcupdate/files/0/")));
    EXPECT_TRUE(gets[1].path.startsWith(QStringLiteral("/vcupdate/files/1/")));
    // Each file gets one HEAD and one GET, and the GET paths follow list order by index.
    EXPECT_EQ(fileRequests(QStringLiteral("HEAD")).size(), 2);

    const auto after = snapshot(programdir);
    EXPECT_EQ(after.at("vcwin").size(), 300000);
    EXPECT_EQ(after.at("lang/zh.ini"), "new language");
    EXPECT_EQ(after.size(), 3u) << "no .tmp or backup left";
    EXPECT_TRUE(view.texts.contains(QStringLiteral("正在更新 vcwin: 100.00%")));
    EXPECT_TRUE(view.texts.contains(QStringLiteral("正在更新 lang/zh.ini: 100.00%")));
    EXPECT_TRUE(clientStarted());
    EXPECT_EQ(view.ends, 1);
}

TEST_F(UpdateFlow, NoOfferEndsWithoutTheClient) {
    // updateset "0" leaves no offer, so start ends the flow with no download and no launch.
    show(QStringLiteral(R"({"updateset": "0", "mainfile": "vcwin", "notes": ["a"],
        "files": [{"filename": "vcwin", "text": "new"}]})"));
    EXPECT_TRUE(view.notes.isEmpty());
    EXPECT_TRUE(view.title.isEmpty());
    logic->startupdateClick();
    EXPECT_TRUE(logic->ended());
    EXPECT_TRUE(shell.opened().isEmpty());
    EXPECT_TRUE(fileRequests(QStringLiteral("GET")).isEmpty());
}

TEST_F(UpdateFlow, AReplyWithoutIdLeavesNothingToStart) {
    // With the id field left out of the reply, no title is shown, and as the note on cancel says,
    // mainfile is never read, so nothing is launched.
    show(QStringLiteral(R"({"mainfile": "vcwin", "omit": ["id"], "notes": ["a"],
        "files": [{"filename": "vcwin", "text": "new"}]})"));
    EXPECT_TRUE(view.title.isEmpty());
    EXPECT_TRUE(view.startEnabled && view.cancelEnabled);
    logic->cancelupdateClick(); // `mainfile` was never read
    EXPECT_TRUE(logic->ended());
    EXPECT_TRUE(shell.opened().isEmpty());
}

TEST_F(UpdateFlow, GarbageOrNoAnswerIsLikeNoOffer) {
    // A body that is not JSON leaves updatefiles empty, and the flow then behaves as it does with
    // no offer.
    show(QStringLiteral(R"({"body": "<html>\u0001\u00ff{{{"})"));
    EXPECT_TRUE(logic->updatefiles.isEmpty());
    logic->startupdateClick();
    EXPECT_TRUE(logic->ended());
    EXPECT_TRUE(shell.opened().isEmpty());
}

TEST_F(UpdateFlow, UnknownLengthFillsNoProgressText) {
    // With no length from the host, every progress maximum is 0 and no percentage text appears,
    // yet the file is written and the client starts.
    show(QStringLiteral(R"({"mainfile": "vcwin", "notes": [],
        "files": [{"filename": "vcwin", "text": "new client", "fault": "nolength"}]})"));
    logic->startupdateClick();
    runToEnd();
    EXPECT_TRUE(
        std::all_of(view.maxima.begin(), view.maxima.end(), [](qint64 m) { return m == 0; }));
    for (const QString& t : view.texts)
        EXPECT_FALSE(t.startsWith(QStringLiteral("正在更新"))) << t.toStdString();
    EXPECT_EQ(snapshot(programdir).at("vcwin"), "new client");
    EXPECT_TRUE(clientStarted());
}

TEST_F(UpdateFlow, MissingClientFileKeepsTheWindowOpen) {
    show(QStringLiteral(R"({"mainfile": "vcwin2", "notes": [],
        "files": [{"filename": "vcwin", "text": "new"}]})"));
    // mainfile names a file not in the list, so start refuses before any fetch and the window
    // stays open.
    logic->startupdateClick();
    EXPECT_EQ(view.texts.value(0), QStringLiteral("无法更新，请稍后再试。"));
    EXPECT_FALSE(logic->ended());
    EXPECT_TRUE(fileRequests(QStringLiteral("GET")).isEmpty());
}

TEST_F(UpdateFlow, EmptyFileListSaysSoAndStartsTheClient) {
    // An empty list shows a message but still goes on to start the client.
    show(QStringLiteral(R"({"mainfile": "vcwin", "notes": [], "files": []})"));
    logic->startupdateClick();
    EXPECT_EQ(view.texts.value(0), QStringLiteral("更新数据未获取，请稍后再试。"));
    runToEnd();
    EXPECT_TRUE(clientStarted());
}

// Five files; the third goes wrong in each way. The old install stays as it was,
// byte for byte, the later files are never fetched, and the client starts.
TEST_F(UpdateFlow, AFailedThirdFileLeavesTheOldInstallIntact) {
    struct Case {
        const char* name;
        QString third;
        const char* says;
        // The default limit is 1 << 30 bytes. The "too large" case lowers it to 100000, so its
        // 150000-byte file is refused.
        qint64 maxBytes = qint64(1) << 30;
    };
    const QList<Case> cases{
        {"404", R"({"filename": "c", "text": "ccc", "fault": "404"})", "HTTP 404"},
        {"closed mid-body", R"({"filename": "c", "size": 100000, "fault": "close"})", "连接中断"},
        {"silence", R"({"filename": "c", "size": 100000, "fault": "silence"})", "没有收到数据"},
        {"wrong digest", R"({"filename": "c", "text": "ccc", "fault": "baddigest"})", "sha256"},
        {"too large", R"({"filename": "c", "size": 150000})", "大小上限", 100000},
        {"folder that does not exist", R"({"filename": "nofolder/c", "text": "ccc"})", "无法创建"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is restarted with a cleared log and the view is reset, so requests and texts
        // from earlier cases do not count.
        emulator.stop();
        emulator.clearRequests();
        // Launches pile up across cases, so the count before this case is kept to check for
        // exactly one more.
        const qsizetype started = shell.opened().size();
        view = RecordingView();
        // a and d hold old content. a is fetched before the third file fails, so an equal snapshot
        // shows that its replacement did not stay.
        writeFile(programdir + "a", "old a");
        writeFile(programdir + "d", "old d");
        const auto before = snapshot(programdir);
        startHost(QStringLiteral(R"({"mainfile": "vcwin", "notes": [], "files": [
            {"filename": "vcwin", "text": "new client"}, {"filename": "a", "size": 70000},
            %1, {"filename": "d", "text": "new d"}, {"filename": "e", "text": "new e"}]})")
                      .arg(c.third));
        vc::UpdaterOptions o = options();
        o.limits.maxBytes = c.maxBytes;
        logic = std::make_unique<vc::UpdateLogic>(o, view, shell, files);
        logic->FormCreate();
        logic->FormShow();
        ASSERT_TRUE(waitFor([&] { return !logic->checking(); }));
        logic->startupdateClick();
        runToEnd();

        EXPECT_EQ(snapshot(programdir), before);
        ASSERT_FALSE(view.texts.isEmpty());
        EXPECT_TRUE(view.texts.last().startsWith(QStringLiteral("更新失败: ")));
        EXPECT_TRUE(view.texts.last().contains(QString::fromUtf8(c.says)))
            << view.texts.last().toStdString();
        for (const auto& r : fileRequests(QStringLiteral("GET")))
            EXPECT_FALSE(r.path.startsWith(QStringLiteral("/vcupdate/files/3/")));
        EXPECT_EQ(shell.opened().size(), started + 1);
        // Even after a failure, the one new launch must be the client.
        EXPECT_EQ(shell.opened().value(started), clientPath());
    }
}

TEST_F(UpdateFlow, UnsafeEntriesAreRefusedBeforeAnythingIsFetched) {
    // A parent-relative name, an absolute name and two non-HTTP URLs. Each must fail the whole
    // update before even the valid vcwin entry is requested.
    const QStringList entries{
        R"({"filename": "../vcwin", "text": "x"})",
        R"({"filename": "/tmp/vcwin", "text": "x"})",
        R"({"filename": "b", "fileurl": "ftp://127.0.0.1/b"})",
        R"({"filename": "b", "fileurl": "file:///etc/passwd"})",
    };
    for (const QString& bad : entries) {
        SCOPED_TRACE(bad.toStdString());
        emulator.stop();
        emulator.clearRequests();
        view = RecordingView();
        const auto before = snapshot(programdir);
        show(QStringLiteral(R"({"mainfile": "vcwin", "notes": [], "files": [
            {"filename": "vcwin", "text": "new"}, %1]})")
                 .arg(bad));
        logic->startupdateClick();
        runToEnd();
        EXPECT_TRUE(view.texts.value(0).startsWith(QStringLiteral("更新失败: ")));
        EXPECT_TRUE(fileRequests(QStringLiteral("GET")).isEmpty());
        EXPECT_TRUE(fileRequests(QStringLiteral("HEAD")).isEmpty());
        EXPECT_EQ(snapshot(programdir), before);
    }
}

// The second file cannot be moved into place, as a file in use on some systems.
class InUseOps : public vc::RealFileOps {
public:
    // Any rename whose source or destination is this path fails; other renames go through to
    // RealFileOps.
    QString busy;
    bool rename(const QString& from, const QString& to) override {
        if (from == busy || to == busy)
            return false;
        return vc::RealFileOps::rename(from, to);
    }
};

TEST_F(UpdateFlow, AFileInUseRollsBackTheOnesAlreadyReplaced) {
    InUseOps ops;
    // vcwin is replaced first, so this failure on the second file must undo that earlier
    // replacement.
    ops.busy = programdir + "lang/zh.ini";
    const auto before = snapshot(programdir);
    show(QStringLiteral(R"({"mainfile": "vcwin", "notes": [], "files": [
        {"filename": "vcwin", "text": "new client"},
        {"filename": "lang/zh.ini", "text": "new language"}]})"),
         &ops);
    logic->startupdateClick();
    runToEnd();
    EXPECT_EQ(snapshot(programdir), before);
    EXPECT_TRUE(view.texts.last().contains(QStringLiteral("无法替换 lang/zh.ini")));
    EXPECT_TRUE(view.texts.last().contains(QStringLiteral("已恢复原有文件")));
    EXPECT_TRUE(clientStarted());
}

TEST_F(UpdateFlow, ATargetThatIsAFolderCannotBeReplaced) {
    // plugins exists as a folder with a subfolder inside, so writing a file under that name must
    // fail and leave the folder in place.
    QDir(programdir).mkpath(QStringLiteral("plugins/sub"));
    const auto before = snapshot(programdir);
    show(QStringLiteral(R"({"mainfile": "vcwin", "notes": [], "files": [
        {"filename": "vcwin", "text": "new client"}, {"filename": "plugins", "text": "x"}]})"));
    logic->startupdateClick();
    runToEnd();
    EXPECT_EQ(snapshot(programdir), before);
    EXPECT_TRUE(QFileInfo(programdir + "plugins").isDir());
    EXPECT_TRUE(view.texts.last().startsWith(QStringLiteral("更新失败: ")));
}

TEST_F(UpdateFlow, CancelDuringADownloadStopsItAndStartsTheClient) {
    const auto before = snapshot(programdir);
    show(QStringLiteral(R"({"mainfile": "vcwin", "notes": [], "files": [
        {"filename": "vcwin", "text": "new client"},
        {"filename": "lang/zh.ini", "size": 4000, "fault": "drip", "drip": 5}]})"));
    logic->startupdateClick();
    // Waits until the first file is finished and the second exists as a .tmp, so cancel hits a
    // live transfer. The drip keeps that transfer running long enough.
    ASSERT_TRUE(waitFor([&] {
        return view.texts.contains(QStringLiteral("正在更新 vcwin: 100.00%")) &&
               QFile::exists(programdir + "lang/zh.ini.tmp");
    }));
    EXPECT_FALSE(view.startEnabled);
    EXPECT_TRUE(view.cancelEnabled);
    logic->cancelupdateClick();
    runToEnd();
    // The finished first file is undone too, and no .tmp remains.
    EXPECT_EQ(snapshot(programdir), before);
    EXPECT_TRUE(clientStarted());
}

// Makes a folder read-only for everyone, root too (whom permission bits do not
// stop): the immutable flag where the file system has one, else the mode bits.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(path) {
        // Mode bits do not stop root, so for root only the immutable flag is tried. usable() stays
        // false if setting the flag fails.
        if (::geteuid() == 0) {
            immutable_ = setFlag(true);
            return;
        }
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
        usable_ = true;
    }
    ~ReadOnlyFolder() {
        if (immutable_)
            setFlag(false);
        // Gives the owner read, write and execute whichever branch ran, so the folder is writable
        // again.
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool usable() const { return usable_ || immutable_; }

private:
    // Reads the inode flags, sets or clears FS_IMMUTABLE_FL and writes them back. A failed open or
    // a failed ioctl, such as on a file system without the flag, returns false.
    bool setFlag(bool on) {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    QString path_;
    bool usable_ = false;
    bool immutable_ = false;
};

TEST_F(UpdateFlow, AReadOnlyFolderFailsWithoutHarm) {
    const auto before = snapshot(programdir);
    {
        // The inner scope destroys readOnly before the final snapshot, so the folder is writable
        // again when checked. GTEST_SKIP returns from the test body, which still runs the
        // destructor.
        ReadOnlyFolder readOnly(programdir);
        if (!readOnly.usable())
            GTEST_SKIP() << "no way to make a folder read-only for root here";
        show(QStringLiteral(R"({"mainfile": "vcwin", "notes": [],
            "files": [{"filename": "vcwin", "text": "new client"}]})"));
        logic->startupdateClick();
        runToEnd();
    }
    EXPECT_EQ(snapshot(programdir), before);
    // The update is expected to fail at creation, before anything in the folder could change.
    EXPECT_TRUE(view.texts.last().contains(QStringLiteral("无法创建")));
    EXPECT_TRUE(clientStarted());
}

} // namespace
