/*
 * Command-line entry point. It reads the scenario path, loads the scenario into an Emulator and
 * starts it. It then prints each role with its authority, followed by "ready", on standard output,
 * and stops after SIGINT or SIGTERM. The exit status is 2 for usage or scenario errors, 1 when
 * start fails, and 0 after a signal.
 */
#include "emulator/emulator.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

// Flushes after each line so a process reading the output pipe sees "ready" at once rather than
// when a buffer fills.
void say(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

int usage() {
    say(stderr, QStringLiteral("usage: vcemu --scenario FILE\n"
                               "Serves the scenario on loopback until SIGINT or SIGTERM."));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QString scenarioPath;
    // Both "--scenario FILE" and "--scenario=FILE" are accepted, and a later one replaces an
    // earlier one. Any other argument, or a trailing --scenario with no value, prints usage.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--scenario") && i + 1 < argc)
            scenarioPath = QString::fromLocal8Bit(argv[++i]);
        else if (arg.startsWith(QLatin1String("--scenario=")))
            scenarioPath = arg.mid(11);
        else
            return usage();
    }
    if (scenarioPath.isEmpty())
        return usage();

    // Blocked before any thread starts, so every thread inherits the mask and
    // the signals wait for sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    vcemu::Emulator emulator;
    QString error;
    if (!emulator.loadScenarioFile(scenarioPath, &error)) {
        say(stderr, QStringLiteral("vcemu: cannot use the scenario: %1").arg(error));
        return 2;
    }
    if (!emulator.start(&error)) {
        say(stderr, QStringLiteral("vcemu: %1").arg(error));
        return 1;
    }
    for (const QString& role : emulator.roles())
        say(stdout, QStringLiteral("%1 %2").arg(role, emulator.authority(role)));
    say(stdout, QStringLiteral("ready"));

    int signal = 0;
    // Takes one signal of the set, whether already pending or yet to arrive. Because the signals
    // are blocked, no default action ends the process first, so stop always runs.
    sigwait(&stopSignals, &signal);
    emulator.stop();
    return 0;
}
