// How long the window thread stalls during a login against a slow service: the
// demo scenario with every request of the login (configuration check, user check,
// line list) answered after 1.8 s. The client is the one the program assembles
// (simulated machine), its main window shows the login window, and the demo
// account logs in once the banner is on its way, as a user would. A 2 ms timer
// stands for the window's paints and clicks: the longest gap between two of its
// ticks, less its interval, is the stall.
//
//   login_stall_bench [runs] [delay ms]   (default: 5 runs, 1800 ms)
//
// Runs on the platform QT_QPA_PLATFORM names (offscreen without a display).

#include "bench/benchstats.h"
#include "client/app/clientassembly.h"
#include "client/app/ui/mainwindow.h"
#include "client/login/ui/loginwindow.h"
#include "client/widgets/skin.h"
#include "client/widgets/webengineenv.h"
#include "emulator/emulator.h"
#include "tests/support/simconfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kTickMs = 2;

const char* const kSlowPaths[] = {
    "/api/pc/int/mainnetcheckvcnet2112.php",
    "/api/pc/int/usercheckvcnet2112.php",
    "/api/pc/int/linelistvcnet2112.php",
};

struct Run {
    bool loggedIn = false;
    double loginMs = 0; // click to the login window closed
    double stallMs = 0; // longest gap between ticks during it, less the interval
    int ticks = 0;
};

vc::HostPort hostPort(const vcemu::Emulator& emu, const char* role) {
    const QStringList parts = emu.authority(QString::fromLatin1(role)).split(QLatin1Char(':'));
    return {parts.value(0), parts.value(1).toInt()};
}

Run loginOnce(const vcemu::Emulator& emu) {
    QTemporaryDir dir;
    vc::ClientSetup setup;
    setup.config = vctest::simConfig(dir.path());
    setup.config.seed = hostPort(emu, "seed");
    setup.config.backupSeed = hostPort(emu, "backupseed");
    setup.programDir = dir.path();
    setup.programFile = dir.path() + QStringLiteral("/vcwin");
    vc::ClientAssembly client(std::move(setup));
    vc::Tfrmmain frmmain(client);
    frmmain.onEndProcess = [](int) {};

    Run run;
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            longest = std::max(longest, now - last);
        last = now;
        ++run.ticks;
    });
    frmmain.onLoginCreated = [&](vc::Tfrmlogin& login) {
        QObject::connect(
            &login, &vc::Tfrmlogin::bannerNavigated, &login,
            [&] {
                login.edt_user->setText(QStringLiteral("demo"));
                login.edt_pass->setText(QStringLiteral("demo1234"));
                login.myagree->setChecked(true);
                clock.start();
                tick.start(kTickMs);
                login.btn_login->click();
            },
            Qt::QueuedConnection);
        // The window's last moment: the login has ended.
        QObject::connect(&login, &QDialog::finished, [&] {
            tick.stop();
            run.loginMs = double(clock.nsecsElapsed()) / 1e6;
        });
    };
    run.loggedIn = frmmain.FormCreate();
    run.stallMs = std::max(0.0, double(longest) / 1e6 - kTickMs);
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vc::prepareWebEngineEnvironment();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    vc::useSkinFont();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int delayMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1800;

    vcemu::Emulator emu;
    QString error;
    if (!emu.loadScenarioFile(QStringLiteral(VC_SOURCE_DIR "/emulator/demo.json"), &error)) {
        std::fprintf(stderr, "login_stall_bench: %s\n", qPrintable(error));
        return 1;
    }
    emu.useEphemeralPorts();
    if (!emu.start(&error)) {
        std::fprintf(stderr, "login_stall_bench: %s\n", qPrintable(error));
        return 1;
    }
    vcemu::Fault slow;
    slow.delayMs = delayMs;
    for (const char* path : kSlowPaths)
        emu.setFault(QString::fromLatin1(path), slow);

    std::vector<double> stalls;
    std::vector<double> logins;
    for (int i = 0; i < runs; ++i) {
        const Run run = loginOnce(emu);
        if (!run.loggedIn) {
            std::fprintf(stderr, "login_stall_bench: run %d did not log in\n", i + 1);
            return 1;
        }
        std::printf("run %d: login %.0f ms, longest stall %.1f ms over %d ticks\n", i + 1,
                    run.loginMs, run.stallMs, run.ticks);
        std::fflush(stdout);
        stalls.push_back(run.stallMs);
        logins.push_back(run.loginMs);
    }
    std::printf("login against a service answering each request after %d ms (%s platform):\n",
                delayMs, qPrintable(QGuiApplication::platformName()));
    std::printf("  click to login window closed: %s\n", benchstats::text(logins, "ms").c_str());
    std::printf("  longest stall of the window thread: %s\n",
                benchstats::text(stalls, "ms", 1).c_str());
    emu.stop();
    return 0;
}
