#include "client/common/deployconfig.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vc::DeployConfig config;
    if (const auto error = vc::loadProgramConfig(QCoreApplication::applicationDirPath(), config)) {
        std::fprintf(stderr, "vcupdate: %s\n", qPrintable(error->toString()));
        return 2;
    }
    std::printf("vcupdate: configuration loaded; the update window is not built yet.\n");
    return 0;
}
