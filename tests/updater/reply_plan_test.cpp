/*
 * Exercises the updater's reply reader, its install planner and its installer. The reply tests
 * feed JSON text to readUpdateReply and check which UpdateInfo fields get filled, showing that
 * keys are read in a fixed order and that reading stops at the first missing required key. The
 * plan tests check that targetInside accepts only names that resolve below the program folder, and
 * that planUpdate refuses the whole list when any entry is bad. The install tests run installAll
 * over real files in a temporary folder, with RefusingOps making chosen renames fail. They then
 * check that the old files come back and that no backups remain.
 */
#include "updater/installer.h"
#include "updater/updateplan.h"
#include "updater/updatereply.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using vc::readUpdateReply;

TEST(UpdateReply, ReadsKeysInOrderAndStopsAtAMissingRequiredOne) {
    // One well-formed file list, pasted in through %1, so the cases differ only in the keys around
    // it.
    const QString files =
        QStringLiteral(R"("data":[{"filename":"vcwin","fileurl":"http://h/a","sha256":"AB"}])");
    // The expected result of one reply; an empty string means the reader never reached that key.
    struct Case {
        const char* name;
        QString json;
        bool hasId;
        int files;
        QString updateset, notes, netversion, mainfile, forceupdate;
    };
    // The cases trace the stopping rule. With no id, nothing is read, even though data follows.
    // With no data, hasId stays true but nothing after it is read. With updateset "1" and no
    // data2, updateset is kept but netversion "9" is never reached. With updateset 0, data2 is not
    // needed and the numbers 0, 2 and 1 come back as the text "0", "2" and "1". Non-JSON and empty
    // text both give a blank result.
    const QList<Case> cases{
        {"everything",
         QStringLiteral(R"({"id":"1",%1,"updateset":"1","data2":[{"info":"a"}],)"
                        R"("netversion":"2.1.13","mainfile":"vcwin","forceupdate":"1"})")
             .arg(files),
         true, 1, "1", "a", "2.1.13", "vcwin", "1"},
        {"no id: nothing read",
         QStringLiteral(R"({%1,"updateset":"1","mainfile":"vcwin"})").arg(files), false, 0, "", "",
         "", "", ""},
        {"no data: nothing after id", QStringLiteral(R"({"id":1,"updateset":"1","mainfile":"m"})"),
         true, 0, "", "", "", "", ""},
        {"data not an array", QStringLiteral(R"({"id":1,"data":"x","mainfile":"m"})"), true, 0, "",
         "", "", "", ""},
        {"offer without data2 ends before netversion",
         QStringLiteral(R"({"id":"1",%1,"updateset":"1","netversion":"9","mainfile":"m"})")
             .arg(files),
         true, 1, "1", "", "", "", ""},
        {"no offer: data2 not needed, numbers as text",
         QStringLiteral(R"({"id":"1",%1,"updateset":0,"netversion":2,"forceupdate":1})").arg(files),
         true, 1, "0", "", "2", "", "1"},
        {"garbage", QStringLiteral("<html>502</html>"), false, 0, "", "", "", "", ""},
        {"empty", QString(), false, 0, "", "", "", "", ""},
    };
    // SCOPED_TRACE adds the case name to any failure inside the loop, so a failed expectation says
    // which reply caused it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vc::UpdateInfo info = readUpdateReply(c.json);
        EXPECT_EQ(info.hasId, c.hasId);
        EXPECT_EQ(info.updatefiles.size(), c.files);
        EXPECT_EQ(info.updateset, c.updateset);
        EXPECT_EQ(info.notes, c.notes);
        EXPECT_EQ(info.netversion, c.netversion);
        EXPECT_EQ(info.mainfile, c.mainfile);
        EXPECT_EQ(info.forceupdate, c.forceupdate);
    }
    // The contents of one file entry are checked once, on the case that reads every key.
    const vc::UpdateInfo full = readUpdateReply(cases[0].json);
    EXPECT_EQ(full.updatefiles[0].filename, QStringLiteral("vcwin"));
    EXPECT_EQ(full.updatefiles[0].fileurl, QStringLiteral("http://h/a"));
    EXPECT_EQ(full.updatefiles[0].sha256, QStringLiteral("AB"));
}

// joinNotes puts CRLF CRLF between paragraphs and drops empty ones, except that an empty first
// paragraph still adds a leading separator. For example, {"", "a", "b"} gives sep+"a"+sep+"b",
// while {"", ""} gives an empty string.
TEST(UpdateReply, NotesSkipEmptyParagraphsButKeepALeadingSeparator) {
    const QString sep = QStringLiteral("\r\n\r\n");
    EXPECT_EQ(vc::joinNotes({"第一段", "", "第二段"}), QStringLiteral("第一段") + sep + "第二段");
    EXPECT_EQ(vc::joinNotes({"", "a", "b"}), sep + "a" + sep + "b");
    EXPECT_EQ(vc::joinNotes({"", ""}), QString());
    // Elements without an `info` key or that are not objects count as empty.
    const vc::UpdateInfo info = readUpdateReply(QStringLiteral(
        R"({"id":"1","data":[],"updateset":"1","data2":[{"info":"a"},{},7,{"info":"b"}]})"));
    // The {} and 7 elements count as empty, so only "a" and "b" are joined.
    EXPECT_EQ(info.notes, QStringLiteral("a") + sep + "b");
}

// targetInside returns an absolute path below root, or an empty string when it refuses the name.
TEST(UpdatePlan, NamesMustStayInsideTheProgramFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    QDir(root).mkdir(QStringLiteral("lang"));
    // The link "out" points to a folder outside root, so the "out/escape" case checks a name that
    // looks inside but goes through a link.
    QFile::link(QStringLiteral("/tmp"), root + QStringLiteral("/out"));
    struct Case {
        const char* name;
        bool inside;
    };
    // Backslashes act as separators, and a folder that does not exist yet ("new/file") is fine.
    // Any ".." is refused, even when it lands back inside ("lang/../vcwin"). Drive and UNC paths
    // are refused, and so are names that denote a folder ("lang/", ".").
    const QList<Case> cases{
        {"vcwin", true},
        {"lang/zh.ini", true},
        {"lang\\en.ini", true},
        {"new/file", true},
        {"", false},
        {"/etc/passwd", false},
        {"../vcwin", false},
        {"lang/../../x", false},
        {"lang/../vcwin", false},
        {"..\\x", false},
        {"C:\\Windows\\x", false},
        {"\\\\server\\x", false},
        {"out/escape", false},
        {"lang/", false},
        {".", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = vc::targetInside(root, QString::fromUtf8(c.name));
        EXPECT_EQ(!target.isEmpty(), c.inside) << target.toStdString();
        if (c.inside) {
            // An accepted target is always root, a slash and the rest of the name.
            EXPECT_TRUE(target.startsWith(root + QLatin1Char('/')));
        }
    }
    // The backslash in the name becomes a forward slash in the returned path.
    EXPECT_EQ(vc::targetInside(root, QStringLiteral("lang\\en.ini")),
              root + QStringLiteral("/lang/en.ini"));
}

TEST(UpdatePlan, OneBadEntryRefusesTheWholeUpdate) {
    QTemporaryDir dir;
    const auto entry = [](const char* name, const char* url) {
        return vc::UpdateEntry{QString::fromUtf8(name), QString::fromUtf8(url), QString()};
    };
    const vc::UpdateEntry good = entry("vcwin", "http://127.0.0.1:1/a");
    // Each list pairs the good entry with one bad one: a name going up, an ftp URL, a file URL, a
    // URL without a host, an empty URL, and "./vcwin", which lands on the same target as the good
    // entry.
    const QList<QList<vc::UpdateEntry>> refused{
        {good, entry("../x", "http://127.0.0.1:1/b")},
        {good, entry("b", "ftp://127.0.0.1/b")},
        {good, entry("b", "file:///etc/passwd")},
        {good, entry("b", "http:///nohost")},
        {good, entry("b", "")},
        {good, entry("./vcwin", "http://127.0.0.1:1/c")}, // the same file twice
    };
    for (const auto& entries : refused) {
        SCOPED_TRACE(entries[1].filename.toStdString() + " " + entries[1].fileurl.toStdString());
        EXPECT_TRUE(std::holds_alternative<vc::PlanRefusal>(vc::planUpdate(dir.path(), entries)));
    }
    // An upper-case "HTTPS" scheme is accepted, so the scheme check ignores case.
    const auto plan = vc::planUpdate(dir.path(), {good, entry("b", "HTTPS://example.invalid/b")});
    ASSERT_TRUE((std::holds_alternative<QList<vc::PlannedFile>>(plan)));
    const auto& files = std::get<QList<vc::PlannedFile>>(plan);
    // Each file is staged next to its target, under the target's name plus ".tmp".
    EXPECT_EQ(files[0].staged, files[0].target + QStringLiteral(".tmp"));
}

// Real files; the rename of one chosen target fails as for a file in use.
class RefusingOps : public vc::RealFileOps {
public:
    // A rename into this path fails, unless it comes from a backup file, so that restoring d can
    // still succeed.
    QString refuseTarget;
    bool refuseRestore = false;
    bool rename(const QString& from, const QString& to) override {
        if (to == refuseTarget && !from.endsWith(QStringLiteral(".vcupdate-old")))
            return false;
        // With refuseRestore set, every rename out of a backup fails as well, so the old files
        // cannot be put back.
        if (refuseRestore && from.endsWith(QStringLiteral(".vcupdate-old")))
            return false;
        return vc::RealFileOps::rename(from, to);
    }
};

// Returns "<missing>" for a file that cannot be opened, so an absent file compares unequal to any
// expected contents.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(UpdateInstall, AFailedReplacementPutsTheOldFilesBack) {
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    QList<vc::PlannedFile> plan;
    for (const char* name : {"a", "b", "c", "d"}) {
        const QString target = root + QString::fromLatin1(name);
        // Each planned file has a name, a target and a staged copy; the fields left in braces stay
        // empty.
        plan.append({name, {}, target, target + ".tmp", {}});
        if (QByteArray(name) != "c") // "c" is new in this version
            write(target, QByteArray("old ") + name);
        write(target + ".tmp", QByteArray("new ") + name);
    }
    RefusingOps ops;
    // Only d's replacement fails, so the files replaced before it must be rolled back.
    ops.refuseTarget = root + "d";
    const vc::InstallResult failed = vc::installAll(plan, ops);
    EXPECT_FALSE(failed.ok);
    // When the replacement fails, the reason must say that the original files were restored.
    EXPECT_TRUE(failed.reason.contains(QStringLiteral("已恢复原有文件")))
        << failed.reason.toStdString();
    EXPECT_EQ(readAll(root + "a"), "old a");
    EXPECT_EQ(readAll(root + "b"), "old b");
    // c had no old version, so rolling back removes it rather than leaving the new copy.
    EXPECT_FALSE(QFile::exists(root + "c"));
    EXPECT_EQ(readAll(root + "d"), "old d");
    // No backup file may remain for any file that had an old version.
    for (const char* name : {"a", "b", "d"})
        EXPECT_FALSE(QFile::exists(vc::backupPath(root + name)));

    // When the old version cannot come back the message does not claim it did.
    ops.refuseRestore = true;
    // The same plan is run again with restores blocked; the reason must now say that restoring
    // failed.
    EXPECT_TRUE(vc::installAll(plan, ops).reason.contains(QStringLiteral("未能恢复")));
}

// A backup left by an earlier run does not stop the install, and the new file keeps the old one's
// permissions.
TEST(UpdateInstall, AllInPlaceLeavesNoBackups) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/vcwin";
    write(target, "old");
    // The owner execute bit is set here so the check below can see whether it survives the
    // replacement.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    write(vc::backupPath(target), "left by an earlier run");
    write(target + ".tmp", "new");
    vc::RealFileOps ops;
    ASSERT_TRUE(vc::installAll({{"vcwin", {}, target, target + ".tmp", {}}}, ops).ok);
    EXPECT_EQ(readAll(target), "new");
    EXPECT_TRUE(QFile::permissions(target).testFlag(QFile::ExeOwner)); // still a program
    EXPECT_FALSE(QFile::exists(vc::backupPath(target)));
    EXPECT_FALSE(QFile::exists(target + ".tmp"));
}

} // namespace
