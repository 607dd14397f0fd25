// Start-up figures of vcwin against the demo scenario: from starting the
// process to the login window on screen, and from the login click to the main
// window on screen. The client runs offscreen with remembered demo credentials
// and presses its login button itself (VCWIN_TIMING=login).
//
//   startup_bench [runs] [scenario.json]

#include "client/common/secretbox.h"
#include "client/login/rememberedvalues.h"
#include "client/platform/linux/fileregistry.h"
#include "emulator/emulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

QString findScenario(const QStringList& args) {
    if (args.size() > 2)
        return args[2];
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 5; ++up) {
        const QString candidate = dir.filePath(QStringLiteral("emulator/demo.json"));
        if (QFileInfo::exists(candidate))
            return candidate;
        if (!dir.cdUp())
            break;
    }
    return {};
}

bool writeConfig(const QString& path, const vcemu::Emulator& emu, const QString& store) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString text =
        QStringLiteral("[hosts]\nseed = %1\nbackupseed = %2\npassword = %3\n"
                       "accountsite = %1\ngame = %4\nupdate = %5\n"
                       "[platform]\nregistry = linux\nshell = sim\n"
                       "storeroot = %6\n")
            .arg(emu.authority(QStringLiteral("seed")), emu.authority(QStringLiteral("backupseed")),
                 emu.authority(QStringLiteral("password")), emu.authority(QStringLiteral("game")),
                 emu.authority(QStringLiteral("update")), store);
    return file.write(text.toUtf8()) > 0;
}

struct Run {
    qint64 toLoginExternal = -1; // from QProcess::start to the line
    qint64 toLoginInternal = -1; // from the client's main()
    qint64 clickToMain = -1;
};

std::optional<Run> runOnce(const QString& program, const QProcessEnvironment& env) {
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    proc.setStandardErrorFile(QProcess::nullDevice());
    Run run;
    QElapsedTimer clock;
    clock.start();
    proc.start(program, {});
    if (!proc.waitForStarted(10000))
        return std::nullopt;
    QElapsedTimer budget;
    budget.start();
    while (run.clickToMain < 0 && budget.elapsed() < 60000) {
        if (!proc.canReadLine() && !proc.waitForReadyRead(1000)) {
            if (proc.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (proc.canReadLine()) {
            const QList<QByteArray> parts = proc.readLine().trimmed().split(' ');
            if (parts.size() != 3 || parts[0] != "vcwin-timing")
                continue;
            if (parts[1] == "login-shown") {
                run.toLoginExternal = clock.elapsed();
                run.toLoginInternal = parts[2].toLongLong();
            } else if (parts[1] == "main-shown") {
                run.clickToMain = parts[2].toLongLong();
            }
        }
    }
    proc.terminate();
    if (!proc.waitForFinished(5000)) {
        proc.kill();
        proc.waitForFinished(5000);
    }
    if (run.toLoginExternal < 0 || run.clickToMain < 0)
        return std::nullopt;
    return run;
}

qint64 median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("vcwin");
    const QString scenario = findScenario(args);
    if (!QFileInfo(program).isExecutable() || scenario.isEmpty()) {
        std::fprintf(stderr, "startup_bench: needs vcwin beside it and emulator/demo.json\n");
        return 2;
    }

    vcemu::Emulator emu;
    QString error;
    if (!emu.loadScenarioFile(scenario, &error)) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
        return 2;
    }
    emu.useEphemeralPorts();
    if (!emu.start(&error)) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
        return 2;
    }

    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("store"));
    const QString conf = dir.filePath(QStringLiteral("vcwin.conf"));
    if (!writeConfig(conf, emu, store)) {
        std::fprintf(stderr, "startup_bench: cannot write %s\n", qPrintable(conf));
        return 2;
    }
    {
        vc::FileRegistry registry(store);
        vc::SecretBox secrets(store);
        vc::RememberedStore(registry, secrets)
            .saveAtLogin({true, true, 0, QStringLiteral("demo"), QStringLiteral("demo1234")});
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VCWIN_CONF"), conf);
    env.insert(QStringLiteral("VCWIN_TIMING"), QStringLiteral("login"));

    std::vector<qint64> external, internal, toMain;
    for (int i = 0; i < runs; ++i) {
        const auto run = runOnce(program, env);
        if (!run) {
            std::fprintf(stderr, "startup_bench: run %d gave no figures\n", i + 1);
            return 1;
        }
        external.push_back(run->toLoginExternal);
        internal.push_back(run->toLoginInternal);
        toMain.push_back(run->clickToMain);
    }
    std::printf("vcwin start to login window shown: %lld ms (median of %d; %lld ms after main())\n",
                static_cast<long long>(median(external)), runs,
                static_cast<long long>(median(internal)));
    std::printf("vcwin login click to main window shown: %lld ms (median of %d)\n",
                static_cast<long long>(median(toMain)), runs);
    emu.stop();
    return 0;
}
