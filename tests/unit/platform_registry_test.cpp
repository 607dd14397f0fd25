/*
 * Tests the registry seam in two layers. A typed contract runs the same cases against the
 * in-memory SimRegistry and the file-backed FileRegistry, then FileRegistry-only cases check its
 * files on disk. FileRegistry keeps one JSON file per hive with a .bak and a .lock file beside it.
 * Damaged files are set aside under a .corrupt- name while the backup is read instead, and a .tmp-
 * file left by an interrupted write is removed by the next instance. FileLock is checked
 * separately against a forked holder.
 */
#include "client/platform/filelock.h"
#include "client/platform/linux/fileregistry.h"
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using vc::Hive;
using vc::RegValue;

// Backslash-separated key path used by most cases.
const QString kKey = QStringLiteral("Software\\velocorclient");

// The same behaviour is asked of the in-memory and the file-backed registry.
struct SimFactory {
    // Each call builds a fresh SimMachine, so no state carries over between tests.
    std::unique_ptr<vc::Registry> make() {
        return std::make_unique<vc::SimRegistry>(std::make_shared<vc::SimMachine>());
    }
};
struct FileFactory {
    // The temporary folder lives as long as the factory. The store is a /store subfolder that does
    // not exist yet; it appears once the registry writes.
    QTemporaryDir dir;
    std::unique_ptr<vc::Registry> make() {
        return std::make_unique<vc::FileRegistry>(dir.path() + QStringLiteral("/store"));
    }
};

template <typename Factory> class RegistryContract : public ::testing::Test {
protected:
    // Declared before reg so it is built first (make() needs its folder) and destroyed after the
    // registry.
    Factory factory;
    std::unique_ptr<vc::Registry> reg = factory.make();
};
using Backends = ::testing::Types<SimFactory, FileFactory>;
TYPED_TEST_SUITE(RegistryContract, Backends);

TYPED_TEST(RegistryContract, RoundTripsTextAndIntegerPerHive) {
    auto& r = *this->reg;
    ASSERT_TRUE(r.createKey(Hive::CurrentUser, kKey));
    // Text with non-Latin characters, quotes and CR LF, and the largest 32-bit integer, must both
    // come back exactly.
    EXPECT_TRUE(r.writeValue(Hive::CurrentUser, kKey, QStringLiteral("loginuser"),
                             RegValue::ofText(QStringLiteral("张三 \"x\"\r\n"))));
    EXPECT_TRUE(r.writeValue(Hive::CurrentUser, kKey, QStringLiteral("big"),
                             RegValue::ofInteger(4294967295u)));
    EXPECT_EQ(r.readValue(Hive::CurrentUser, kKey, QStringLiteral("loginuser")),
              RegValue::ofText(QStringLiteral("张三 \"x\"\r\n")));
    EXPECT_EQ(r.readValue(Hive::CurrentUser, kKey, QStringLiteral("big")),
              RegValue::ofInteger(4294967295u));
    // Overwrite changes the kind too.
    EXPECT_TRUE(
        r.writeValue(Hive::CurrentUser, kKey, QStringLiteral("big"), RegValue::ofText(QString())));
    EXPECT_EQ(r.readValue(Hive::CurrentUser, kKey, QStringLiteral("big")),
              RegValue::ofText(QString()));
    // The other hive is separate.
    EXPECT_FALSE(r.readValue(Hive::LocalMachine, kKey, QStringLiteral("loginuser")));
    // Deleting succeeds once; a second delete of the same name reports false.
    EXPECT_TRUE(r.deleteValue(Hive::CurrentUser, kKey, QStringLiteral("big")));
    EXPECT_FALSE(r.deleteValue(Hive::CurrentUser, kKey, QStringLiteral("big")));
    EXPECT_EQ(r.valueNames(Hive::CurrentUser, kKey), QStringList{QStringLiteral("loginuser")});
}

TYPED_TEST(RegistryContract, NamesCompareCaseInsensitivelyAndKeepFirstSpelling) {
    auto& r = *this->reg;
    // Leading and trailing backslashes are ignored, and creating Abc\\Def also creates Abc.
    ASSERT_TRUE(r.createKey(Hive::LocalMachine, QStringLiteral("\\Abc\\Def\\")));
    EXPECT_TRUE(r.keyExists(Hive::LocalMachine, QStringLiteral("ABC\\dEF")));
    EXPECT_TRUE(r.keyExists(Hive::LocalMachine, QStringLiteral("abc")));
    ASSERT_TRUE(r.createKey(Hive::LocalMachine, QStringLiteral("ABC\\DEF\\Ghi")));
    EXPECT_TRUE(r.writeValue(Hive::LocalMachine, QStringLiteral("abc\\def\\ghi"),
                             QStringLiteral("ProhibitIpSec"), RegValue::ofInteger(0)));
    // A differently spelt name overwrites the data but keeps the first spelling, ProhibitIpSec, as
    // the listed name.
    EXPECT_TRUE(r.writeValue(Hive::LocalMachine, QStringLiteral("Abc\\Def\\Ghi"),
                             QStringLiteral("PROHIBITIPSEC"), RegValue::ofInteger(1)));
    EXPECT_EQ(r.readValue(Hive::LocalMachine, QStringLiteral("aBc\\dEf\\gHi"),
                          QStringLiteral("prohibitipsec")),
              RegValue::ofInteger(1));
    EXPECT_EQ(r.valueNames(Hive::LocalMachine, QStringLiteral("abc\\def\\ghi")),
              QStringList{QStringLiteral("ProhibitIpSec")});
}

TYPED_TEST(RegistryContract, MissingKeyFailsWritesAndReadsNothing) {
    auto& r = *this->reg;
    EXPECT_FALSE(r.keyExists(Hive::CurrentUser, QStringLiteral("No\\Such")));
    // writeValue never creates a missing key.
    EXPECT_FALSE(r.writeValue(Hive::CurrentUser, QStringLiteral("No\\Such"), QStringLiteral("v"),
                              RegValue::ofInteger(1)));
    EXPECT_FALSE(r.keyExists(Hive::CurrentUser, QStringLiteral("No\\Such")));
    EXPECT_FALSE(r.readValue(Hive::CurrentUser, QStringLiteral("No\\Such"), QStringLiteral("v")));
    EXPECT_FALSE(r.deleteValue(Hive::CurrentUser, QStringLiteral("No\\Such"), QStringLiteral("v")));
    EXPECT_TRUE(r.valueNames(Hive::CurrentUser, QStringLiteral("No\\Such")).isEmpty());
    // A single 256-character key name is refused.
    EXPECT_FALSE(r.createKey(Hive::CurrentUser, QString(256, QLatin1Char('k'))));
}

class FileRegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members initialize in declaration order, so root is set before reg is built on it.
    QString root = dir.path() + QStringLiteral("/store");
    vc::FileRegistry reg{root};

    QStringList filesInRoot() const {
        return QDir(root).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QStringList corruptCopies(Hive hive) const {
        // Matches the hive file's name followed by .corrupt-, sorted by name. A later test relies
        // on this order being time order.
        return QDir(root).entryList({QFileInfo(reg.hiveFile(hive)).fileName() + "*.corrupt-*"},
                                    QDir::Files, QDir::Name);
    }
    QStringList strays() const { return QDir(root).entryList({"*.tmp-*"}, QDir::Files); }
    // Overwrites the hive file behind the registry's back to simulate damage. A failed ASSERT here
    // returns only from this helper.
    void writeHive(Hive hive, const QByteArray& bytes) {
        QFile f(reg.hiveFile(hive));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(FileRegistryTest, SecondInstanceSeesWritesAndFilesArePrivate) {
    // A second instance on the same root reads the first one's write and vice versa, so neither
    // serves a stale copy.
    vc::FileRegistry other(root);
    ASSERT_TRUE(reg.createKey(Hive::CurrentUser, kKey));
    ASSERT_TRUE(reg.writeValue(Hive::CurrentUser, kKey, QStringLiteral("a"),
                               RegValue::ofText(QStringLiteral("1"))));
    EXPECT_EQ(other.readValue(Hive::CurrentUser, kKey, QStringLiteral("A")),
              RegValue::ofText(QStringLiteral("1")));
    ASSERT_TRUE(other.writeValue(Hive::CurrentUser, kKey, QStringLiteral("a"),
                                 RegValue::ofText(QStringLiteral("2"))));
    EXPECT_EQ(reg.readValue(Hive::CurrentUser, kKey, QStringLiteral("a")),
              RegValue::ofText(QStringLiteral("2")));
    // No temporary file is left behind.
    EXPECT_EQ(filesInRoot(),
              (QStringList{QStringLiteral("hkcu.json"), QStringLiteral("hkcu.json.bak"),
                           QStringLiteral("hkcu.json.lock")}));
    // The store may hold remembered credentials.
    const auto perms = QFileInfo(reg.hiveFile(Hive::CurrentUser)).permissions();
    // The owner can read and write; group and others get no read or write access.
    EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther));
}

TEST_F(FileRegistryTest, CorruptOrForeignStoreWithoutBackupReadsAsEmptyAndIsSetAside) {
    // Each fails to load for a different reason: unparsable text, a non-object root, a negative
    // integer value, two sibling keys differing only in case, an unknown value kind, and raw
    // binary bytes.
    const QByteArray bad[] = {
        "{not json",
        "[]",
        R"({"name":"","values":[],"keys":[{"name":"A","values":[{"name":"v","kind":"integer","data":-1}],"keys":[]}]})",
        R"({"name":"","values":[],"keys":[{"name":"A","values":[],"keys":[]},{"name":"a","values":[],"keys":[]}]})",
        R"({"name":"","values":[{"name":"v","kind":"blob","data":"x"}],"keys":[]})",
        QByteArray("\x00\xff\xfe", 3),
    };
    for (const QByteArray& bytes : bad) {
        // A fresh root per case means there is no backup to fall back on and no earlier set-aside
        // copy.
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root));
        writeHive(Hive::CurrentUser, bytes);
        EXPECT_FALSE(reg.keyExists(Hive::CurrentUser, QStringLiteral("A"))) << bytes.constData();
        EXPECT_TRUE(reg.valueNames(Hive::CurrentUser, QString()).isEmpty());
        // A write still works after the content is discarded, and the original bytes survive in
        // exactly one set-aside copy.
        ASSERT_TRUE(reg.createKey(Hive::CurrentUser, QStringLiteral("B")));
        EXPECT_TRUE(reg.keyExists(Hive::CurrentUser, QStringLiteral("b")));
        const QStringList aside = corruptCopies(Hive::CurrentUser);
        ASSERT_EQ(aside.size(), 1);
        QFile copy(QDir(root).filePath(aside.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), bytes);
    }
}

// Each damage of either hive file costs at most the last write: the backup the
// last write kept is read instead, at once and after a restart.
TEST_F(FileRegistryTest, DamagedStoreLosesAtMostTheLastWrite) {
    // Each hive is filled one value per write, so the backup kept by the last write holds all
    // names but the last.
    const struct {
        Hive hive;
        QStringList names;
    } hives[] = {
        {Hive::CurrentUser,
         {QStringLiteral("savepassword"), QStringLiteral("readmyagree"), QStringLiteral("savelang"),
          QStringLiteral("username"), QStringLiteral("password")}},
        {Hive::LocalMachine,
         {QStringLiteral("AREACombobox2"), QStringLiteral("IPCombobox2"), QStringLiteral("acltime"),
          QStringLiteral("redialtime")}},
    };
    // Each damage replaces the whole file, whether with half its bytes, nothing, random noise or
    // valid JSON of the wrong shape.
    const struct {
        const char* what;
        std::function<QByteArray(const QByteArray&)> damage;
    } damages[] = {
        {"truncated", [](const QByteArray& good) { return good.left(good.size() / 2); }},
        {"empty", [](const QByteArray&) { return QByteArray(); }},
        {"random",
         [](const QByteArray& good) {
             QByteArray noise(good.size(), '\0');
             for (char& c : noise)
                 c = static_cast<char>(QRandomGenerator::global()->bounded(256));
             return noise;
         }},
        {"wrong shape", [](const QByteArray&) { return QByteArray(R"({"keys":{"a":1}})"); }},
    };
    for (const auto& h : hives) {
        for (const auto& d : damages) {
            QDir(root).removeRecursively();
            const QString file = reg.hiveFile(h.hive);
            // createKey succeeds right after the root is removed, so the folder is made again on
            // write.
            ASSERT_TRUE(reg.createKey(h.hive, kKey));
            for (const QString& name : h.names)
                ASSERT_TRUE(reg.writeValue(h.hive, kKey, name, RegValue::ofText(name + u'!')));
            QFile good(file);
            ASSERT_TRUE(good.open(QIODevice::ReadOnly));
            // The damage is derived from the good file after all writes, so the truncated case
            // keeps the first half of those bytes.
            const QByteArray damaged = d.damage(good.readAll());
            good.close();
            writeHive(h.hive, damaged);

            // Expected survivors are all names but the last, e.g. 4 of the 5 CurrentUser names and
            // 3 of the 4 LocalMachine names.
            const QStringList kept = h.names.first(h.names.size() - 1);
            const QString label = QFileInfo(file).fileName() + u' ' + QLatin1String(d.what);
            EXPECT_EQ(reg.valueNames(h.hive, kKey), kept) << qPrintable(label);
            // A fresh instance must recover the same state from disk alone.
            vc::FileRegistry restarted(root);
            EXPECT_EQ(restarted.valueNames(h.hive, kKey), kept) << qPrintable(label);
            for (const QString& name : kept)
                EXPECT_EQ(restarted.readValue(h.hive, kKey, name), RegValue::ofText(name + u'!'));
            // Set aside as it was, and the file in place is good again.
            ASSERT_EQ(corruptCopies(h.hive).size(), 1) << qPrintable(label);
            QFile aside(QDir(root).filePath(corruptCopies(h.hive).first()));
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), damaged) << qPrintable(label);
            // A write through one instance after recovery is visible through the other, so the
            // hive file in place is usable again.
            ASSERT_TRUE(restarted.writeValue(h.hive, kKey, QStringLiteral("after"),
                                             RegValue::ofInteger(1)));
            EXPECT_EQ(reg.valueNames(h.hive, kKey), kept + QStringList{QStringLiteral("after")});
            std::printf("[ store    ] %s: %lld of %lld values kept (the last write lost)\n",
                        qPrintable(label), static_cast<long long>(kept.size()),
                        static_cast<long long>(h.names.size()));
        }
    }
}

TEST_F(FileRegistryTest, DamagedCopiesAreKeptDatedAndFew) {
    ASSERT_TRUE(reg.createKey(Hive::CurrentUser, kKey));
    // Two more damages than copies kept, so pruning must drop the oldest two.
    constexpr int kDamages = vc::FileRegistry::kKeptCorruptCopies + 2;
    // Each round writes a good value, damages the file and opens a new instance on it, leaving one
    // more damaged file to be set aside.
    for (int i = 0; i < kDamages; ++i) {
        ASSERT_TRUE(reg.writeValue(Hive::CurrentUser, kKey, QStringLiteral("n"),
                                   RegValue::ofInteger(std::uint32_t(i))));
        writeHive(Hive::CurrentUser, "damage " + QByteArray::number(i));
        vc::FileRegistry restarted(root);
    }
    const QStringList copies = corruptCopies(Hive::CurrentUser);
    ASSERT_EQ(copies.size(), vc::FileRegistry::kKeptCorruptCopies);
    // The newest are kept, in time order.
    for (int i = 0; i < copies.size(); ++i) {
        QFile copy(QDir(root).filePath(copies[i]));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // Sorted names run oldest first: with K copies kept, the survivors are damage 2 through
        // damage K+1, e.g. damage 2, 3 and 4 when K is 3.
        EXPECT_EQ(copy.readAll(), "damage " + QByteArray::number(kDamages - copies.size() + i));
    }
}

// A writer killed at each point of a write: the next start removes what it left
// and reads either the state before that write or the one after it.
TEST_F(FileRegistryTest, KillAtAStoreRenameLeavesNoStrayAndLosesAtMostThatWrite) {
    using Step = vc::FileRegistry::WriteStep;
    // written says whether the new value survives: a kill after the backup or before the rename
    // loses it, and a kill after the rename keeps it.
    const struct {
        Step step;
        const char* what;
        bool written;
    } cases[] = {
        {Step::BackupWritten, "after the backup", false},
        {Step::TempWritten, "before the rename", false},
        {Step::Renamed, "after the rename", true},
    };
    for (const auto& c : cases) {
        QDir(root).removeRecursively();
        ASSERT_TRUE(reg.createKey(Hive::CurrentUser, kKey));
        ASSERT_TRUE(
            reg.writeValue(Hive::CurrentUser, kKey, QStringLiteral("old"), RegValue::ofInteger(1)));
        // The writer runs in a forked child so that it really dies. SIGKILL runs no destructors or
        // cleanup, leaving the files exactly as that step left them.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The hook is called as each write step is reached and kills the child at the chosen
            // one.
            vc::FileRegistry doomed(root, [&c](Step step) {
                if (step == c.step)
                    ::raise(SIGKILL);
            });
            doomed.writeValue(Hive::CurrentUser, kKey, QStringLiteral("new"),
                              RegValue::ofInteger(2));
            ::_exit(0); // not reached: the step always comes
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Confirms the child died in the hook rather than finishing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.what;
        // Only a kill between writing the temporary file and renaming it leaves a .tmp- file.
        if (c.step == Step::TempWritten) {
            EXPECT_EQ(strays().size(), 1) << c.what; // the write was caught mid-way
        }

        // Constructing an instance alone removes the stray, as the check right after shows.
        vc::FileRegistry next(root);
        EXPECT_TRUE(strays().isEmpty()) << c.what;
        // The old value survives in every case.
        EXPECT_EQ(next.readValue(Hive::CurrentUser, kKey, QStringLiteral("old")),
                  RegValue::ofInteger(1))
            << c.what;
        EXPECT_EQ(next.readValue(Hive::CurrentUser, kKey, QStringLiteral("new")).has_value(),
                  c.written)
            << c.what;
    }
}

TEST_F(FileRegistryTest, StoreThatCannotBeOpenedReadsAsMissingAndIsNeverReplaced) {
    // A folder in place of the hive file cannot be opened, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(reg.hiveFile(Hive::CurrentUser) + QStringLiteral("/x")));
    EXPECT_FALSE(reg.keyExists(Hive::CurrentUser, kKey));
    // The write fails instead of replacing the folder. Unlike a file with bad content, it is not
    // set aside.
    EXPECT_FALSE(reg.createKey(Hive::CurrentUser, kKey));
    EXPECT_TRUE(QFileInfo(reg.hiveFile(Hive::CurrentUser) + QStringLiteral("/x")).isDir());
    EXPECT_TRUE(corruptCopies(Hive::CurrentUser).isEmpty());
}

TEST_F(FileRegistryTest, ConcurrentWritersLoseNothing) {
    ASSERT_TRUE(reg.createKey(Hive::LocalMachine, kKey));
    constexpr int kPerWriter = 25;
    // Each thread writes 25 names under its own prefix through its own instance on the same root.
    // Any lost read-modify-write would show as fewer than 50 names.
    auto writer = [this](QChar prefix) {
        vc::FileRegistry own(root);
        for (int i = 0; i < kPerWriter; ++i)
            own.writeValue(Hive::LocalMachine, kKey, QString(prefix) + QString::number(i),
                           RegValue::ofInteger(std::uint32_t(i)));
    };
    std::thread a(writer, QLatin1Char('a'));
    std::thread b(writer, QLatin1Char('b'));
    a.join();
    b.join();
    EXPECT_EQ(reg.valueNames(Hive::LocalMachine, kKey).size(), 2 * kPerWriter);
    // Only the hive, its backup and its lock remain; neither thread leaves a temporary file.
    EXPECT_EQ(filesInRoot(),
              (QStringList{QStringLiteral("hklm.json"), QStringLiteral("hklm.json.bak"),
                           QStringLiteral("hklm.json.lock")}));
}

// The store's and the change journal's lock: another process holding it keeps
// it, and one that was killed holding it leaves it free at once.
TEST(FileLockTest, HeldByAnotherProcessUntilItDies) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.lock"));
    // The pipe makes the parent wait until the child has tried the lock and reported the result.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The lock is held for the child's whole life, since the child pauses until it is killed.
        const vc::FileLock lock(path, 0);
        const char byte = lock.locked() ? 1 : 0;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &byte, 1);
        ::pause(); // until killed, without letting go
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 1);
    // Neither a call with 0 nor one with 30 as its second argument gets the lock while the holder
    // lives.
    EXPECT_FALSE(vc::FileLock(path, 0).locked());
    EXPECT_FALSE(vc::FileLock(path, 30).locked());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // Once the holder is killed and reaped, the lock is free at once.
    EXPECT_TRUE(vc::FileLock(path, 0).locked());
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
