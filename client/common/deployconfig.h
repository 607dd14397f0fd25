#pragma once

#include "client/platform/platform.h"

#include <QString>
#include <optional>

namespace vc {

struct HostPort {
    QString host;
    int port = 0;
    // "host:port", the form the address templates take.
    QString authority() const { return host + QLatin1Char(':') + QString::number(port); }
};

// What the service agreed with this build: fixed hosts, shared salts and tokens,
// and the choice of platform backends. Defaults match the demo scenario of vcemu.
// How the configuration names the backends of the system the program is built for.
#ifdef _WIN32
inline constexpr QLatin1StringView kNativeBackend{"windows"};
#else
inline constexpr QLatin1StringView kNativeBackend{"linux"};
#endif

struct DeployConfig {
    QString version = QStringLiteral(VC_VERSION);

    HostPort seed{QStringLiteral("127.0.0.1"), 8000};
    HostPort backupSeed{QStringLiteral("127.0.0.2"), 7000};
    HostPort password{QStringLiteral("127.0.0.9"), 8000};
    HostPort accountSite{QStringLiteral("127.0.0.1"), 8000};
    HostPort game{QStringLiteral("127.0.0.10"), 8000};
    HostPort update{QStringLiteral("127.0.0.11"), 8000};
    // Where the simulated dial-up service asks an emulator to play the tunnel
    // servers; empty (the default) answers dials on the machine and sends nothing.
    HostPort tunnels;

    QString salt1 = QStringLiteral("qvxa");
    QString salt2 = QStringLiteral("mrlkp");
    QString salt3 = QStringLiteral("tobnesw");
    QString salt4 = QStringLiteral("hyzcdui");
    QString salt5 = QStringLiteral("482");
    QString seedCheckCode = QStringLiteral("538164");
    QString overLimitToken = QStringLiteral("7d3f0c9a51e24b68a0c4f1e2d3b4a596");
    QString accountMarker = QStringLiteral("a6c1e0f94b2d4c7e8f10a2b3c4d5e6f7");
    QString separatorA = QStringLiteral("3e9b1f7c2a4d4e6b8c0d1e2f3a4b5c6d");
    QString separatorB = QStringLiteral("c5a7e9f1b3d54f7a9c1e3f5a7b9d1f3e");
    QString realmPrefix = QStringLiteral("tessaro0");

    QString codePage = QStringLiteral("GBK");

    // "sim" or the build's own system (kNativeBackend) per seam.
    QString registryBackend = QString(kNativeBackend);
    QString routeBackend = QStringLiteral("sim");
    QString rasBackend = QStringLiteral("sim");
    QString icmpBackend = QString(kNativeBackend);
    QString serviceBackend = QStringLiteral("sim");
    QString hotkeyBackend = QString(kNativeBackend);
    QString shellBackend = QString(kNativeBackend);
    QString browserBackend = QString(kNativeBackend);
    QString identityBackend = QString(kNativeBackend);
    // Root of the file store behind the registry; empty = the user's data folder.
    QString storeRoot;

    // Shorter session report and date check periods in seconds, for trying them
    // out in the demo; 0 (the default) keeps 218 s and 900 s.
    int demoStatuscheckSeconds = 0;
    int demoDatecheckSeconds = 0;
};

struct ConfigError {
    QString file;
    int line = 0; // 0 when the whole file is at fault
    QString message;
    // "file:line: message", for the one line the programs print before they stop.
    QString toString() const;
};

// Parses the text of a configuration file. Unknown sections or keys, lines that
// are neither a section, a key or a comment, and values of the wrong form are errors.
std::optional<ConfigError> parseDeployConfig(const QString& text, const QString& fileName,
                                             DeployConfig& out);

// VCWIN_CONF when set, else vcwin.conf beside the program. A missing default file
// leaves the compiled defaults; a missing file named by VCWIN_CONF is an error.
QString deployConfigPath(const QString& programDir);
std::optional<ConfigError> loadDeployConfig(const QString& path, bool mustExist, DeployConfig& out);
// Both of the above, as every program does at start.
std::optional<ConfigError> loadProgramConfig(const QString& programDir, DeployConfig& out);

// The file store of the registry: DeployConfig::storeRoot, or "store" in the
// user's application data folder when that is empty.
QString storeRootFor(const DeployConfig& config);

// The backends the configuration names: "linux" is the system's own, anything
// else the simulated one.
BackendChoice backendChoiceFor(const DeployConfig& config);

} // namespace vc
