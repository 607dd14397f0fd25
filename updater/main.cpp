/*
 * Starts the updater: loads the deployment settings found beside the program, hands their code
 * page to the HTTP layer, picks the shell backend, and shows the update window centred on the
 * primary screen until the event loop ends.
 */
#include "client/common/deployconfig.h"
#include "client/platform/linux/linuxshell.h"
#include "client/platform/sim/simshell.h"
#include "client/service/http.h"
#include "updater/installer.h"
#include "updater/updatemain.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Velocor加速器更新"));
    const QString programDir = QCoreApplication::applicationDirPath();
    vc::DeployConfig config;
    // A config that cannot be loaded ends the process with exit code 2, before any window is
    // created.
    if (const auto error = vc::loadProgramConfig(programDir, config)) {
        std::fprintf(stderr, "vcupdate: %s\n", qPrintable(error->toString()));
        return 2;
    }
    vc::HttpSettings http = vc::httpSettings();
    http.codePage = config.codePage;
    vc::setHttpSettings(http);

    std::unique_ptr<vc::Shell> shell;
    // Only the exact value "linux" selects the real shell; any other value, an empty one included,
    // gets the simulated shell.
    if (config.shellBackend == QLatin1String("linux"))
        shell = std::make_unique<vc::LinuxShell>();
    else
        shell = std::make_unique<vc::SimShell>();
    vc::RealFileOps files;

    vc::UpdaterOptions options;
    options.programdir = programDir;
    options.updateHost = config.update.authority();
    vc::Tupdatemain updatemain(options, *shell, files);
    updatemain.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, updatemain.size(),
                                               app.primaryScreen()->availableGeometry()));
    updatemain.show();
    return app.exec();
}
