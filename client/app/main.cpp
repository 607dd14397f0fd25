#include "client/common/deployconfig.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vc::DeployConfig config;
    if (const auto error = vc::loadProgramConfig(QCoreApplication::applicationDirPath(), config)) {
        std::fprintf(stderr, "vcwin: %s\n", qPrintable(error->toString()));
        return 2;
    }
    std::printf("vcwin %s: configuration loaded; the windows are not built yet.\n",
                qPrintable(config.version));
    return 0;
}
