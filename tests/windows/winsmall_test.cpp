// The hot key, the shell, browser data and identity under Wine.
#include "client/platform/win/winbrowserdata.h"
#include "client/platform/win/winhandle.h"
#include "client/platform/win/winhotkey.h"
#include "client/platform/win/winidentity.h"
#include "client/platform/win/winregistry.h"
#include "client/platform/win/winshell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <wininet.h>

namespace {

TEST(WinHotKey, RegistersKnownKeysAndDeliversPressesOnTheEventLoop) {
    vc::WinHotKey keys;
    // The backend's window handle must exist: the test posts WM_HOTKEY to it directly instead of
    // pressing a key.
    ASSERT_NE(keys.nativeWindow(), 0u);
    int pressed = 0;
    keys.setHandler([&](int id) { pressed = id; });
    // F1 is refused, yet the lower-case "f9" below is accepted.
    EXPECT_FALSE(keys.registerKey(1, QStringLiteral("F1"))) << "only the settings' keys";
    EXPECT_FALSE(keys.registerKey(1, QString()));
    ASSERT_TRUE(keys.registerKey(7, QStringLiteral("f9")));
    ASSERT_TRUE(keys.registerKey(7, QStringLiteral("Home"))) << "re-registering an id moves it";

    auto* window = reinterpret_cast<HWND>(keys.nativeWindow());
    // wParam carries the id that the handler must receive.
    ASSERT_TRUE(PostMessageW(window, WM_HOTKEY, 7, 0));
    QElapsedTimer waited;
    waited.start();
    // The press only reaches the handler while Qt processes events, so events are pumped in 50 ms
    // slices for up to 10 s.
    while (pressed == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(pressed, 7);
    keys.unregisterKey(7);
}

TEST(WinShell, OnlyCheckedTargetsReachTheShell) {
    QStringList opened;
    // The injected opener records each target and reports success instead of launching anything,
    // so the test sees exactly what reaches the shell.
    vc::WinShell shell([&](const QString& target) {
        opened << target;
        return true;
    });
    // A real file with a space and non-ASCII characters in its name, ending in .exe, gives
    // openLocal an existing program to accept.
    QTemporaryFile local(QDir::tempPath() + QStringLiteral("/vcwin 游戏XXXXXX.exe"));
    ASSERT_TRUE(local.open());

    struct Case {
        const char* what;
        bool address;
        QString target;
        bool accepted;
    };
    // Each case picks openAddress or openLocal and says whether the target may reach the opener.
    // Accepted are http and https addresses with a host and no raw space, and existing files that
    // are not folders.
    const Case cases[] = {
        {"http address", true, QStringLiteral("http://127.0.0.1/pay?u=%E5%8A%A0"), true},
        {"unencoded space", true, QStringLiteral("http://127.0.0.1/pay?u=a b"), false},
        {"https address", true, QStringLiteral("HTTPS://example.invalid/"), true},
        {"program as address", true, QStringLiteral("C:\\windows\\system32\\cmd.exe"), false},
        {"file address", true, QStringLiteral("file:///C:/windows/system32/cmd.exe"), false},
        {"script address", true, QStringLiteral("javascript:alert(1)"), false},
        {"no host", true, QStringLiteral("http:///x"), false},
        {"local program", false, local.fileName(), true},
        {"missing program", false, local.fileName() + QStringLiteral(".gone"), false},
        {"address as local", false, QStringLiteral("https://example.invalid/a.exe"), false},
        {"folder", false, QDir::tempPath(), false},
    };
    for (const Case& c : cases) {
        opened.clear();
        const bool ok = c.address ? shell.openAddress(c.target) : shell.openLocal(c.target);
        EXPECT_EQ(ok, c.accepted) << c.what;
        // A refused target must never reach the opener; an accepted one reaches it exactly once.
        EXPECT_EQ(opened.size(), c.accepted ? 1 : 0) << c.what;
    }
    // The host is passed on in punycode and the path percent-encoded as UTF-8.
    ASSERT_TRUE(shell.openAddress(QStringLiteral("https://例子.invalid/路")));
    EXPECT_EQ(opened.last(), QLatin1String("https://xn--fsqu00a.invalid/%E8%B7%AF"));
    ASSERT_TRUE(shell.openLocal(local.fileName()));
    // The temporary file's name is built with forward slashes, but the shell must receive
    // backslashes only.
    EXPECT_TRUE(opened.last().contains(QLatin1Char('\\')));
    EXPECT_FALSE(opened.last().contains(QLatin1Char('/')));
}

TEST(WinBrowserData, WalksAndClearsTheUrlCache) {
    vc::WinRegistry registry;
    vc::WinBrowserData browser(registry);
    EXPECT_FALSE(browser.engineVersion().isEmpty()) << "Wine names an Internet Explorer version";
    EXPECT_FALSE(browser.cookieFolder().isEmpty());
    EXPECT_TRUE(browser.endSession());

    const std::wstring url = L"http://vcwin.invalid/cached";
    wchar_t file[MAX_PATH] = {};
    // Creates and commits a real cache entry through WinINet so that cacheEntries has something to
    // find. Zero times are given for expiry and modification.
    ASSERT_TRUE(CreateUrlCacheEntryW(url.c_str(), 0, L"txt", file, 0));
    FILETIME none{};
    ASSERT_TRUE(CommitUrlCacheEntryW(url.c_str(), file, none, none, NORMAL_CACHE_ENTRY, nullptr, 0,
                                     nullptr, nullptr));
    const QString entry = vc::win::fromWide(url.c_str());
    EXPECT_TRUE(browser.cacheEntries().contains(entry));
    EXPECT_TRUE(browser.deleteCacheEntry(entry));
    EXPECT_FALSE(browser.cacheEntries().contains(entry));
    // Deleting an entry that is gone, or an empty URL, reports failure.
    EXPECT_FALSE(browser.deleteCacheEntry(entry));
    EXPECT_FALSE(browser.deleteCacheEntry(QString()));
}

TEST(WinIdentity, ReadsTheMachinesIdentifiers) {
    const QString name = vc::win::computerName();
    EXPECT_FALSE(name.isEmpty());
    // 15 characters is the NetBIOS limit on computer names.
    EXPECT_LE(name.size(), 15);
    // User SIDs under the NT authority begin with S-1-5-.
    EXPECT_TRUE(vc::win::currentUserSid().startsWith(QLatin1String("S-1-5-")))
        << vc::win::currentUserSid().toStdString();
    EXPECT_TRUE(vc::win::is64BitWindows());
    vc::WinRegistry registry;
    const QString product = vc::win::productName(registry);
    // A 64-bit system's product name ends in " (64)", and there must be a name before that suffix.
    EXPECT_TRUE(product.endsWith(QLatin1String(" (64)")));
    EXPECT_GT(product.size(), 5) << "Wine names its product";
}

} // namespace
