#include "client/app/clientcontext.h"
#include "client/app/routinghooks.h"
#include "client/app/ui/frmmain.h"
#include "client/app/ui/webengineenv.h"
#include "client/app/ui/webprofiledata.h"
#include "client/app/updaterlookup.h"
#include "client/common/deployconfig.h"
#include "client/login/ui/frmlogin.h"
#include "client/tunnel/emulatorlink.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

// Hints show at once and follow each other without a pause.
class HintStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 0;
        if (hint == SH_ToolTip_FallAsleepDelay)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// VCWIN_TIMING=1 prints when the windows appear; VCWIN_TIMING=login also presses
// the login button once the banner is on its way, as a user would (the remembered
// values fill the boxes).
void watchStartup(vc::Tfrmmain& frmmain, const QElapsedTimer& sinceStart) {
    const QByteArray mode = qgetenv("VCWIN_TIMING");
    if (mode.isEmpty())
        return;
    auto clicked = std::make_shared<QElapsedTimer>();
    frmmain.onLoginCreated = [&sinceStart, mode, clicked](vc::Tfrmlogin& login) {
        QObject::connect(login.btn_login, &QPushButton::pressed, [clicked] { clicked->start(); });
        QTimer::singleShot(0, &login, [&sinceStart] {
            std::printf("vcwin-timing login-shown %lld\n",
                        static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
        });
        if (mode == "login")
            QObject::connect(
                &login, &vc::Tfrmlogin::bannerNavigated, &login,
                [&login] { login.btn_login->click(); }, Qt::QueuedConnection);
    };
    QObject::connect(&frmmain, &vc::Tfrmmain::shown, &frmmain, [clicked] {
        if (!clicked->isValid())
            return;
        std::printf("vcwin-timing main-shown %lld\n", static_cast<long long>(clicked->elapsed()));
        std::fflush(stdout);
    });
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    vc::prepareWebEngineEnvironment();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The main window ends the process itself; hiding it to the tray must not.
    app.setQuitOnLastWindowClosed(false);
    app.setStyle(new HintStyle);

    const QString programDir = QCoreApplication::applicationDirPath();
    vc::ClientContext ctx;
    if (const auto error = vc::loadProgramConfig(programDir, ctx.config)) {
        std::fprintf(stderr, "vcwin: %s\n", qPrintable(error->toString()));
        return 2;
    }
    ctx.platform = vc::makePlatform(ctx.config);
    if (ctx.config.browserBackend == QLatin1String("linux"))
        ctx.platform->browser = std::make_unique<vc::WebProfileData>();
    ctx.secrets = std::make_unique<vc::SecretBox>(vc::storeRootFor(ctx.config));
    ctx.app.programdir = QDir(programDir).absolutePath() + QLatin1Char('/');
    ctx.updaterPath = [programDir] { return vc::findUpdater(QDir::currentPath(), programDir); };

    // The tunnel's client address arrives with the dial-up connection.
    const auto tunnelAddress = [&ctx] {
        return ctx.tunnelClientAddress ? ctx.tunnelClientAddress() : QString();
    };
    ctx.dns = std::make_unique<vc::DnsManager>(*ctx.platform->registry, *ctx.platform->routes,
                                               ctx.app, tunnelAddress);
    ctx.routing = std::make_unique<vc::RouteManager>(*ctx.platform->routes, *ctx.dns, ctx.mysession,
                                                     tunnelAddress);
    // The simulated dial-up service dials the emulator's tunnel servers.
    std::unique_ptr<vc::EmulatorLink> emulatorLink;
    if (ctx.platform->machine && ctx.config.rasBackend != QLatin1String("linux"))
        emulatorLink = std::make_unique<vc::EmulatorLink>(ctx.platform->machine, ctx.config);

    vc::Tfrmmain frmmain(ctx);
    vc::attachRouting(frmmain.lifecycle().hooks(), *ctx.routing, *ctx.dns);
    watchStartup(frmmain, sinceStart);
    // Without a login the window has closed and the process has ended.
    if (!frmmain.FormCreate())
        return 0;
    // After the login, so the hot key never acts while no one is logged in.
    frmmain.loadSettings();
    frmmain.show();
    return app.exec();
}
