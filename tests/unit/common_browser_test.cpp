/*
 * Tests the browser helpers against FakeBrowser, which returns preset values and records each
 * endSession and cache deletion in calls, together with an in-memory registry. setBrowserEmulation
 * chooses a registry value from the engine's major version, deleteFiles removes the files that
 * match a wildcard in one folder, and the cookie and cache clearers call into the browser in a
 * fixed order.
 */
#include "client/common/browserhelpers.h"
#include "client/platform/browserdata.h"
#include "client/platform/linux/linuxidentity.h"
#include "tests/support/memregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class FakeBrowser : public vc::BrowserData {
public:
    QString version;
    QString folder;
    QStringList cache;
    // Entries named here make deleteCacheEntry report failure.
    QStringList undeletable;
    QStringList calls;

    QString engineVersion() const override { return version; }
    QString cookieFolder() const override { return folder; }
    bool endSession() override {
        calls.append(QStringLiteral("endSession"));
        return true;
    }
    QStringList cacheEntries() const override { return cache; }
    bool deleteCacheEntry(const QString& entry) override {
        calls.append(QStringLiteral("delete ") + entry);
        return !undeletable.contains(entry);
    }
};

// The key path depends on whether is64BitWindows reports a 64-bit system, so the test looks where
// setBrowserEmulation writes.
const QString kKey =
    vc::is64BitWindows()
        ? QStringLiteral("SOFTWARE\\Wow6432Node\\Microsoft\\Internet "
                         "Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION")
        : QStringLiteral(
              "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_"
              "EMULATION");

TEST(BrowserEmulation, ValueByMajorVersion) {
    const struct {
        const char* version;
        std::optional<std::uint32_t> written;
        bool unreadable;
    } cases[] = {
        {"11.1.19041.0", 11000u, false}, {"10.0", 10000u, false},
        {"9.0.8112", 9000u, false},      {"8.0", 8000u, false},
        {"7.0", 7000u, false},           {"6.0.2900", 7000u, false},
        {"12.0", std::nullopt, false},   {"118.0.5993.220", std::nullopt, false},
        {"11", std::nullopt, true},      {"", std::nullopt, true},
        {"abc.1", std::nullopt, true},   {".11", std::nullopt, true},
    };
    // Major versions 7 to 11 map to that number times 1000, 6 is raised to 7000, and 12 or more
    // writes nothing; a version without a numeric leading part followed by a dot is reported as
    // unreadable. The key is created in every case.
    for (const auto& c : cases) {
        vctest::MemRegistry reg;
        FakeBrowser browser;
        browser.version = QString::fromLatin1(c.version);
        // Because the flag starts as the opposite of the expected value, the test proves that the
        // call sets it.
        bool unreadable = !c.unreadable;
        EXPECT_TRUE(vc::setBrowserEmulation(reg, browser, vc::LinuxIdentity(),
                                            QStringLiteral("/opt/vc/vcwin.exe"), &unreadable))
            << c.version;
        EXPECT_EQ(unreadable, c.unreadable) << c.version;
        EXPECT_TRUE(reg.keyExists(vc::Hive::LocalMachine, kKey)) << c.version;
        // The value is named after the file-name part of the executable path.
        const auto value = reg.readValue(vc::Hive::LocalMachine, kKey, QStringLiteral("vcwin.exe"));
        if (c.written)
            EXPECT_EQ(value, vc::RegValue::ofInteger(*c.written)) << c.version;
        else
            EXPECT_FALSE(value) << c.version;
        EXPECT_EQ(reg.valueNames(vc::Hive::LocalMachine, kKey).size(), c.written ? 1 : 0);
    }
}

TEST(BrowserEmulation, RefusedKeyStillReportsTrue) {
    vctest::MemRegistry reg;
    // With key creation refused, nothing is written, yet the call still returns true.
    reg.refuseCreate = true;
    FakeBrowser browser;
    browser.version = QStringLiteral("11.0");
    EXPECT_TRUE(
        vc::setBrowserEmulation(reg, browser, vc::LinuxIdentity(), QStringLiteral("vcwin")));
    EXPECT_FALSE(reg.keyExists(vc::Hive::LocalMachine, kKey));
}

// Creates an empty file, failing the current test if it cannot be opened.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
}

TEST(DeleteFiles, MatchesInOneFolderOnly) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QDir dir(tmp.path());
    // The names cover letter case, a hidden file, another extension and a bare name "txt" without
    // a dot.
    for (const char* name : {"a.txt", "B.TXT", ".hidden.txt", "keep.dat", "txt"})
        touch(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("sub.txt")));
    touch(dir.filePath(QStringLiteral("sub.txt/inner.txt")));

    // Matching ignores case and includes hidden files but only removes files: the folder sub.txt
    // and its content stay.
    EXPECT_TRUE(vc::deleteFiles(tmp.path() + QStringLiteral("/*.txt")));
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("keep.dat"), QStringLiteral("sub.txt"),
                           QStringLiteral("txt")}));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("sub.txt/inner.txt"))));

    EXPECT_TRUE(vc::deleteFiles(tmp.path() + QStringLiteral("/*.none"))); // nothing to do
    EXPECT_FALSE(vc::deleteFiles(QStringLiteral("*.dat")));               // no folder
    EXPECT_FALSE(vc::deleteFiles(tmp.path() + QStringLiteral("/missing/*.dat")));
    // A path ending in a slash has no pattern and is refused.
    EXPECT_FALSE(vc::deleteFiles(tmp.path() + QLatin1Char('/')));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("keep.dat"))));
}

TEST(DeleteFiles, ReportsAFileThatStays) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root deletes from read-only folders";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    touch(tmp.filePath(QStringLiteral("x.txt")));
    // Dropping write permission on the folder keeps x.txt from being deleted; the permission is
    // restored afterwards so the temporary folder can be removed.
    QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(vc::deleteFiles(tmp.path() + QStringLiteral("/*.txt")));
    QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ClearBrowser, CookiesAfterSessionEnd) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    touch(tmp.filePath(QStringLiteral("c1.txt")));
    touch(tmp.filePath(QStringLiteral("index.dat")));
    FakeBrowser browser;
    browser.folder = tmp.path();
    // The session is ended first, then only the .txt files in the cookie folder go, so index.dat
    // stays.
    vc::clearIeCookies(browser);
    EXPECT_EQ(browser.calls, QStringList{QStringLiteral("endSession")});
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("c1.txt"))));
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("index.dat"))));

    // With no cookie folder set, only the session is ended.
    FakeBrowser noFolder;
    vc::clearIeCookies(noFolder);
    EXPECT_EQ(noFolder.calls, QStringList{QStringLiteral("endSession")});
}

TEST(ClearBrowser, CacheTriesEveryEntry) {
    FakeBrowser browser;
    browser.cache = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    browser.undeletable = {QStringLiteral("a")};
    // A failure on "a" does not stop the loop, and every entry is tried in order.
    vc::clearIeCache(browser);
    EXPECT_EQ(browser.calls, (QStringList{QStringLiteral("delete a"), QStringLiteral("delete b"),
                                          QStringLiteral("delete c")}));
}

} // namespace
