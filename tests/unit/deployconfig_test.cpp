/*
 * Checks the deployment-config parser and loader through their results. parseDeployConfig takes
 * the text and a file name used in messages, and fills a DeployConfig in place. It returns a
 * result that is false on success, or an error carrying a line number and a message prefixed
 * "file:line: ". The error cases show that a failed parse leaves fields set earlier as they were.
 * loadDeployConfig reads a file, and its second argument decides whether a missing file is an
 * error.
 */
#include "client/common/deployconfig.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(DeployConfig, EmptyTextKeepsDefaults) {
    vc::DeployConfig c;
    EXPECT_FALSE(vc::parseDeployConfig(QString(), QStringLiteral("x.conf"), c));
    EXPECT_EQ(c.seedCheckCode, QStringLiteral("538164"));
    EXPECT_EQ(c.seed.authority(), QStringLiteral("127.0.0.1:8000"));
    EXPECT_EQ(c.codePage, QStringLiteral("GBK"));
}

// Section and key names match in any case ("[Hosts]", "Seed"), lines starting with ";" are
// skipped, and "host:port" is split into a host string and a numeric port.
TEST(DeployConfig, ReadsValuesCaseInsensitiveKeys) {
    vc::DeployConfig c;
    const auto err =
        vc::parseDeployConfig(QStringLiteral("; comment\n[Hosts]\nSeed = 10.1.2.3:9000\n"
                                             "[codes]\nsalt5=123\n[platform]\nregistry=sim\n"),
                              QStringLiteral("x.conf"), c);
    ASSERT_FALSE(err) << qPrintable(err->toString());
    EXPECT_EQ(c.seed.host, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(c.seed.port, 9000);
    EXPECT_EQ(c.salt5, QStringLiteral("123"));
    EXPECT_EQ(c.registryBackend, QStringLiteral("sim"));
}

TEST(DeployConfig, ErrorsNameFileAndLineAndLeaveConfigUntouched) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"[hosts]\nseed=nohost\n", 2},
        {"[hosts]\nseed=h:70000\n", 2},
        {"\n\n[codes]\nbogus=1\n", 4},
        {"[codes]\njust text\n", 2},
        {"[codes\n", 1},
        {"[platform]\nras=linux\n", 2},
        {"[text]\ncodepage=NOT-A-CODEPAGE\n", 2},
        {"[codes]\nsalt1=\n", 2},
        // Real routes with the simulated dial-up service would steer traffic nowhere.
        {"[platform]\nicmp=sim\nroutes = linux\n", 3},
        {"[hosts]\ntunnels=nohost\n", 2},
        {"[demo]\ndatecheck=-1\n", 2},
        {"[demo]\nstatuscheck=soon\n", 2},
    };
    for (const auto& tc : cases) {
        vc::DeployConfig c;
        // Set before parsing so the last check shows a failing text writes nothing, even in the
        // case whose bad line is salt1 itself.
        c.salt1 = QStringLiteral("keep");
        const auto err =
            vc::parseDeployConfig(QString::fromUtf8(tc.text), QStringLiteral("f.conf"), c);
        ASSERT_TRUE(err) << tc.text;
        EXPECT_EQ(err->line, tc.line) << tc.text;
        EXPECT_TRUE(err->toString().startsWith(QStringLiteral("f.conf:%1: ").arg(tc.line)))
            << tc.text;
        EXPECT_EQ(c.salt1, QStringLiteral("keep"));
    }
}

// tunnels has no default host, and an empty value clears it again without an error, unlike the
// empty salt1 that the previous test rejects.
TEST(DeployConfig, TunnelServersAreNamedOnlyWhereConfigured) {
    vc::DeployConfig c;
    EXPECT_TRUE(c.tunnels.host.isEmpty());
    ASSERT_FALSE(vc::parseDeployConfig(QStringLiteral("[hosts]\ntunnels = 127.0.0.1:8000\n"),
                                       QStringLiteral("x.conf"), c));
    EXPECT_EQ(c.tunnels.authority(), QStringLiteral("127.0.0.1:8000"));
    ASSERT_FALSE(
        vc::parseDeployConfig(QStringLiteral("[hosts]\ntunnels =\n"), QStringLiteral("x.conf"), c));
    EXPECT_TRUE(c.tunnels.host.isEmpty());
}

TEST(DeployConfig, TheDemoConfigurationLoadsAsItStands) {
    vc::DeployConfig c;
    // VC_SOURCE_DIR is a string macro joined to the relative path by literal concatenation.
    const QString path = QStringLiteral(VC_SOURCE_DIR "/emulator/demo.conf");
#ifdef _WIN32
    // The demo names Linux's backends; a Windows machine names its own.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Plain text replacement, so only values written with a space after "=" are switched.
    const QString text = QString::fromUtf8(file.readAll())
                             .replace(QStringLiteral("= linux"), QStringLiteral("= windows"));
    const auto err = vc::parseDeployConfig(text, path, c);
#else
    // Passing true makes a missing demo file fail the test instead of quietly leaving the
    // defaults.
    const auto err = vc::loadDeployConfig(path, true, c);
#endif
    ASSERT_FALSE(err) << qPrintable(err->toString());
    EXPECT_EQ(c.tunnels.authority(), QStringLiteral("127.0.0.1:8000"));
    EXPECT_TRUE(c.storeRoot.isEmpty());
    // Only the demo shortens the session checks; the compiled default keeps them.
    EXPECT_EQ(c.demoStatuscheckSeconds, 20);
    EXPECT_EQ(c.demoDatecheckSeconds, 30);
    EXPECT_EQ(vc::DeployConfig{}.demoDatecheckSeconds, 0);
}

// With false an absent file is no error and the defaults stand; with true the error text names the
// path.
TEST(DeployConfig, MissingFileIsAnErrorOnlyWhenNamed) {
    vc::DeployConfig c;
    EXPECT_FALSE(vc::loadDeployConfig(QStringLiteral("/nonexistent/vcwin.conf"), false, c));
    const auto err = vc::loadDeployConfig(QStringLiteral("/nonexistent/vcwin.conf"), true, c);
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->toString().contains(QStringLiteral("/nonexistent/vcwin.conf")));
}

} // namespace
