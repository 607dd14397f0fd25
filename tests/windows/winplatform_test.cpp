// The factory's Windows branch, the identity seam and the key store under Wine.
#include "client/common/deployconfig.h"
#include "client/platform/factory/makeplatform.h"
#include "client/platform/win/iphelperroutetable.h"
#include "client/platform/win/winbrowserdata.h"
#include "client/platform/win/winhotkey.h"
#include "client/platform/win/winicmp.h"
#include "client/platform/win/winidentity.h"
#include "client/platform/win/winkeystore.h"
#include "client/platform/win/winras.h"
#include "client/platform/win/winregistry.h"
#include "client/platform/win/winservicecontrol.h"
#include "client/platform/win/winshell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tells whether the object held by p is a T or a type derived from T; an empty pointer gives
// false.
template <typename T, typename U> bool is(const std::unique_ptr<U>& p) {
    return dynamic_cast<T*>(p.get()) != nullptr;
}

TEST(WinPlatform, NativeChoicesGetTheWindowsBackends) {
    QTemporaryDir dir;
    vc::BackendChoice c;
    // The chained assignment sets every listed choice to Native.
    c.registry = c.routes = c.ras = c.icmp = c.services = c.hotKey = c.shell = c.identity =
        c.browser = vc::Backend::Native;
    // The key store is rooted in a temporary folder.
    c.storeRoot = dir.path();
    const auto p = vc::makePlatform(c);
    EXPECT_TRUE(is<vc::WinRegistry>(p->registry));
    EXPECT_TRUE(is<vc::WinKeyStore>(p->keys));
    EXPECT_TRUE(is<vc::IpHelperRouteTable>(p->routes));
    EXPECT_TRUE(is<vc::WinIcmp>(p->icmp));
    EXPECT_TRUE(is<vc::WinHotKey>(p->hotKey));
    EXPECT_TRUE(is<vc::WinServiceControl>(p->services));
    // No choice field is set for processes, yet the Windows process list is still expected.
    EXPECT_TRUE(is<vc::WinProcessList>(p->processes));
    EXPECT_TRUE(is<vc::WinShell>(p->shell));
    EXPECT_TRUE(is<vc::WinIdentity>(p->identity));
    EXPECT_TRUE(is<vc::WinRas>(p->ras));
    EXPECT_TRUE(is<vc::WinBrowserData>(p->browser));

    // A default BackendChoice does not give the Windows registry.
    const vc::BackendChoice sim;
    EXPECT_FALSE(is<vc::WinRegistry>(vc::makePlatform(sim)->registry));
}

// What the program does at start: the deployment file names the backends.
TEST(WinPlatform, TheConfigurationNamesTheWindowsBackends) {
    QTemporaryDir dir;
    vc::DeployConfig c;
    // The parser returns an error only on failure, so an empty result means the text was accepted.
    const auto err = vc::parseDeployConfig(
        QStringLiteral("[platform]\nroutes = windows\nras = windows\nservices = windows\n"
                       "storeroot = %1\n")
            .arg(dir.path()),
        QStringLiteral("vcwin.conf"), c);
    ASSERT_FALSE(err) << qPrintable(err->toString());
    const auto p = vc::makePlatform(vc::backendChoiceFor(c));
    // The defaults are the Windows backends wherever one exists.
    EXPECT_TRUE(is<vc::WinRegistry>(p->registry));
    EXPECT_TRUE(is<vc::WinIcmp>(p->icmp));
    EXPECT_TRUE(is<vc::WinBrowserData>(p->browser));
    EXPECT_TRUE(is<vc::IpHelperRouteTable>(p->routes));
    EXPECT_TRUE(is<vc::WinRas>(p->ras));
    EXPECT_TRUE(is<vc::WinServiceControl>(p->services));

    // Real routes need the real dial-up service, and Linux names mean nothing here.
    for (const char* text : {"[platform]\nroutes = windows\n", "[platform]\nregistry = linux\n"}) {
        vc::DeployConfig bad;
        EXPECT_TRUE(vc::parseDeployConfig(QString::fromLatin1(text), QStringLiteral("f"), bad))
            << text;
    }
}

TEST(WinIdentity, TheSeamResolvesAndNamesTheMachine) {
    const vc::WinIdentity id;
    const vc::HostAddress local = id.hostAddress(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(local.found);
    EXPECT_EQ(local.address, QStringLiteral("127.0.0.1"));
    // An empty host name resolves to nothing.
    EXPECT_FALSE(id.hostAddress(QString()).found);
    EXPECT_FALSE(id.computerName().isEmpty());
    // The SID of a local account begins with S-1-5-.
    EXPECT_TRUE(id.userSid().startsWith(QLatin1String("S-1-5-")));
    EXPECT_TRUE(id.is64Bit());
    EXPECT_TRUE(id.osProductName().endsWith(QLatin1String(" (64)")));
}

TEST(WinKeyStore, TheFirstKeyWinsAndIsSealedOnDisk) {
    QTemporaryDir dir;
    vc::WinKeyStore store(dir.path() + QStringLiteral("/store"));
    // read takes the key length; nothing has been stored yet, so it returns empty.
    EXPECT_TRUE(store.read(32).isEmpty()) << "none stored yet";
    const QByteArray first(32, 'a');
    EXPECT_EQ(store.create(first), first);
    EXPECT_EQ(store.read(32), first);
    // A stored key is returned only when its length matches the length asked for.
    EXPECT_TRUE(store.read(16).isEmpty()) << "a key of another size is none";
    EXPECT_EQ(store.create(QByteArray(32, 'b')), first) << "the stored key wins";

    QFile file(store.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw file bytes must not contain the key.
    EXPECT_FALSE(file.readAll().contains(first)) << "the key is never on disk in the clear";
    file.close();

    // A damaged file reads as no key and is replaced by the next one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("damaged");
    file.close();
    EXPECT_TRUE(store.read(32).isEmpty());
    const QByteArray second(32, 'c');
    EXPECT_EQ(store.create(second), second);
    EXPECT_EQ(store.read(32), second);
    // No file matching *.tmp.* may remain in the store folder after a write.
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/store"))
                    .entryList({QStringLiteral("*.tmp.*")}, QDir::Files)
                    .isEmpty())
        << "no temp file is left behind";

    // A store with an empty path cannot keep a key, so create returns empty.
    vc::WinKeyStore nowhere{QString()};
    EXPECT_TRUE(nowhere.create(first).isEmpty());
}

} // namespace
