/*
 * Reads the deployment configuration: an INI-like text of [section] heads and key = value lines.
 * Each key is looked up as "section.key" in a fixed table of setters, each of which validates its
 * value and writes one DeployConfig field. Parsing works on a copy and writes it back only when
 * every line and the final cross-check pass, so a failed parse leaves the caller's config as it
 * was. The load functions choose the file, require UTF-8, and hand the text to the parser.
 * storeRootFor and backendChoiceFor then turn the parsed names into the values the platform layer
 * takes.
 */
#include "client/common/deployconfig.h"

#include "client/common/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <functional>
#include <map>

namespace vc {

// A line of 0 means the whole file is at fault, so that form leaves the line number out.
QString ConfigError::toString() const {
    if (line > 0)
        return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
    return QStringLiteral("%1: %2").arg(file, message);
}

namespace {

using Setter = std::function<std::optional<QString>(const QString&, DeployConfig&)>;

Setter hostPort(HostPort DeployConfig::*field, bool mayBeEmpty = false) {
    return [field, mayBeEmpty](const QString& v, DeployConfig& c) -> std::optional<QString> {
        // Only fields registered with mayBeEmpty accept an empty value, which resets them to an
        // empty host and port 0.
        if (v.isEmpty() && mayBeEmpty) {
            c.*field = HostPort{};
            return std::nullopt;
        }
        const int colon = v.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0)
            return QStringLiteral("expected host:port, got \"%1\"").arg(v);
        bool ok = false;
        const int port = v.mid(colon + 1).toInt(&ok);
        // A missing or non-numeric port such as "host:" also ends here and is reported as out of
        // range.
        if (!ok || port < 1 || port > 65535)
            return QStringLiteral("port out of range in \"%1\"").arg(v);
        c.*field = HostPort{v.left(colon), port};
        return std::nullopt;
    };
}

Setter text(QString DeployConfig::*field, bool mayBeEmpty = false) {
    return [field, mayBeEmpty](const QString& v, DeployConfig& c) -> std::optional<QString> {
        if (v.isEmpty() && !mayBeEmpty)
            return QStringLiteral("value must not be empty");
        c.*field = v;
        return std::nullopt;
    };
}

Setter backend(QString DeployConfig::*field, QStringList allowed) {
    return [field, allowed](const QString& v, DeployConfig& c) -> std::optional<QString> {
        // The match is exact and case-sensitive, so "Sim" is rejected.
        if (!allowed.contains(v))
            return QStringLiteral("backend must be one of %1")
                .arg(allowed.join(QStringLiteral(", ")));
        c.*field = v;
        return std::nullopt;
    };
}

Setter seconds(int DeployConfig::*field) {
    return [field](const QString& v, DeployConfig& c) -> std::optional<QString> {
        bool ok = false;
        const int n = v.toInt(&ok);
        // Negative, non-numeric and larger values are rejected; both 0 and 86400 are accepted.
        if (!ok || n < 0 || n > 86400)
            return QStringLiteral("expected seconds from 0 to 86400, got \"%1\"").arg(v);
        c.*field = n;
        return std::nullopt;
    };
}

Setter codePage() {
    return [](const QString& v, DeployConfig& c) -> std::optional<QString> {
        // The check uses the platform's own converters, so the same name can pass on one system
        // and fail on another.
        if (!codePageSupported(v))
            return QStringLiteral("unknown code page \"%1\"").arg(v);
        c.codePage = v;
        return std::nullopt;
    };
}

const std::map<QString, Setter>& setters() {
    // Built once, on first use; all keys are lower-case because the parser lowers both the section
    // and the key before the lookup.
    static const std::map<QString, Setter> table = [] {
        const QStringList both{QStringLiteral("sim"), QString(kNativeBackend)};
#ifdef _WIN32
        const QStringList& rasChoices = both;
#else
        // No dial-up backend on Linux: the simulated one stands in.
        const QStringList rasChoices{QStringLiteral("sim")};
#endif
        std::map<QString, Setter> t;
        t[QStringLiteral("hosts.seed")] = hostPort(&DeployConfig::seed);
        t[QStringLiteral("hosts.backupseed")] = hostPort(&DeployConfig::backupSeed);
        t[QStringLiteral("hosts.password")] = hostPort(&DeployConfig::password);
        t[QStringLiteral("hosts.accountsite")] = hostPort(&DeployConfig::accountSite);
        t[QStringLiteral("hosts.game")] = hostPort(&DeployConfig::game);
        t[QStringLiteral("hosts.update")] = hostPort(&DeployConfig::update);
        // Of the host keys only tunnels accepts an empty value.
        t[QStringLiteral("hosts.tunnels")] = hostPort(&DeployConfig::tunnels, true);
        t[QStringLiteral("codes.salt1")] = text(&DeployConfig::salt1);
        t[QStringLiteral("codes.salt2")] = text(&DeployConfig::salt2);
        t[QStringLiteral("codes.salt3")] = text(&DeployConfig::salt3);
        t[QStringLiteral("codes.salt4")] = text(&DeployConfig::salt4);
        t[QStringLiteral("codes.salt5")] = text(&DeployConfig::salt5);
        t[QStringLiteral("codes.seedcheckcode")] = text(&DeployConfig::seedCheckCode);
        t[QStringLiteral("codes.overlimittoken")] = text(&DeployConfig::overLimitToken);
        t[QStringLiteral("codes.accountmarker")] = text(&DeployConfig::accountMarker);
        t[QStringLiteral("codes.separatora")] = text(&DeployConfig::separatorA);
        t[QStringLiteral("codes.separatorb")] = text(&DeployConfig::separatorB);
        t[QStringLiteral("codes.realmprefix")] = text(&DeployConfig::realmPrefix, true);
        t[QStringLiteral("text.codepage")] = codePage();
        t[QStringLiteral("platform.registry")] = backend(&DeployConfig::registryBackend, both);
        t[QStringLiteral("platform.routes")] = backend(&DeployConfig::routeBackend, both);
        t[QStringLiteral("platform.ras")] = backend(&DeployConfig::rasBackend, rasChoices);
        t[QStringLiteral("platform.icmp")] = backend(&DeployConfig::icmpBackend, both);
        t[QStringLiteral("platform.services")] = backend(&DeployConfig::serviceBackend, both);
        t[QStringLiteral("platform.hotkey")] = backend(&DeployConfig::hotkeyBackend, both);
        t[QStringLiteral("platform.shell")] = backend(&DeployConfig::shellBackend, both);
        t[QStringLiteral("platform.browser")] = backend(&DeployConfig::browserBackend, both);
        t[QStringLiteral("platform.identity")] = backend(&DeployConfig::identityBackend, both);
        t[QStringLiteral("platform.storeroot")] = text(&DeployConfig::storeRoot, true);
        t[QStringLiteral("demo.statuscheck")] = seconds(&DeployConfig::demoStatuscheckSeconds);
        t[QStringLiteral("demo.datecheck")] = seconds(&DeployConfig::demoDatecheckSeconds);
        return t;
    }();
    return table;
}

} // namespace

std::optional<ConfigError> parseDeployConfig(const QString& text, const QString& fileName,
                                             DeployConfig& out) {
    // Starting from out's current values means keys the file omits keep whatever the caller had,
    // such as the compiled defaults.
    DeployConfig c = out;
    QString section;
    // Records the line of the last platform.routes key so the cross-check error can point at it;
    // it stays 0 when routes came from the defaults, and the error then prints no line.
    int routesLine = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // trimmed also strips indentation and the carriage return of CRLF line endings.
        const QString line = lines[i].trimmed();
        const int lineNo = i + 1;
        // Only whole-line comments count: a ';' or '#' after a value stays part of the value.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return ConfigError{fileName, lineNo, QStringLiteral("unclosed section head")};
            // Section names are trimmed and lower-cased, so "[ Hosts ]" matches hosts; a key
            // before any section head is looked up as ".key", which no setter has.
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        // The split is at the first '=', so a value may itself contain '='.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            return ConfigError{fileName, lineNo, QStringLiteral("expected key = value")};
        // A key given twice is simply set twice, and the later value wins.
        const QString key = section + QLatin1Char('.') + line.left(eq).trimmed().toLower();
        const auto it = setters().find(key);
        if (it == setters().end())
            return ConfigError{fileName, lineNo, QStringLiteral("unknown key \"%1\"").arg(key)};
        if (auto problem = it->second(line.mid(eq + 1).trimmed(), c))
            return ConfigError{fileName, lineNo, *problem};
        if (key == QLatin1String("platform.routes"))
            routesLine = lineNo;
    }
    // Real routes pointed at a tunnel adapter that exists only in memory would send
    // the game's traffic nowhere, and the local-network block would delete the
    // machine's default route.
    if (c.routeBackend == kNativeBackend && c.rasBackend == QLatin1String("sim"))
        return ConfigError{fileName, routesLine,
                           QStringLiteral("routes = %1 needs a real dial-up backend; the "
                                          "simulated one (ras = sim) only works with routes = sim")
                               .arg(kNativeBackend)};
    out = c;
    return std::nullopt;
}

QString deployConfigPath(const QString& programDir) {
    const QString env = qEnvironmentVariable("VCWIN_CONF");
    if (!env.isEmpty())
        return env;
    return programDir + QStringLiteral("/vcwin.conf");
}

std::optional<ConfigError> loadDeployConfig(const QString& path, bool mustExist,
                                            DeployConfig& out) {
    // Existence is checked first so that a missing file can be told apart from one that cannot be
    // opened.
    QFile f(path);
    if (!f.exists()) {
        if (mustExist)
            return ConfigError{path, 0, QStringLiteral("file not found")};
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly))
        return ConfigError{path, 0, QStringLiteral("cannot read: %1").arg(f.errorString())};
    const QByteArray bytes = f.readAll();
    const QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 is caught by round-tripping: fromUtf8 replaces bad sequences, so re-encoding
    // no longer matches the original bytes.
    if (text.toUtf8() != bytes)
        return ConfigError{path, 0, QStringLiteral("not UTF-8 text")};
    return parseDeployConfig(text, path, out);
}

std::optional<ConfigError> loadProgramConfig(const QString& programDir, DeployConfig& out) {
    return loadDeployConfig(deployConfigPath(programDir), qEnvironmentVariableIsSet("VCWIN_CONF"),
                            out);
}

QString storeRootFor(const DeployConfig& config) {
    if (!config.storeRoot.isEmpty())
        return config.storeRoot;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/store");
}

BackendChoice backendChoiceFor(const DeployConfig& config) {
    const auto pick = [](const QString& name) {
        // Any name other than the native one maps to Sim; the setters have already limited each
        // name to sim or the native one.
        return name == kNativeBackend ? Backend::Native : Backend::Sim;
    };
    BackendChoice c;
    c.registry = pick(config.registryBackend);
    c.routes = pick(config.routeBackend);
    c.ras = pick(config.rasBackend);
    c.icmp = pick(config.icmpBackend);
    c.services = pick(config.serviceBackend);
    c.hotKey = pick(config.hotkeyBackend);
    c.shell = pick(config.shellBackend);
    c.identity = pick(config.identityBackend);
    c.browser = pick(config.browserBackend);
    c.storeRoot = storeRootFor(config);
    return c;
}

} // namespace vc
