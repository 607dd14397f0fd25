#include "client/app/clientassembly.h"
#include "client/app/ui/mainwindow.h"
#include "client/login/ui/loginwindow.h"
#include "client/platform/factory/makeplatform.h"
#include "client/widgets/fontwarmup.h"
#include "client/widgets/qttranslation.h"
#include "client/widgets/skin.h"
#include "client/widgets/webengineenv.h"
#include "client/widgets/webview.h"

#include <QApplication>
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
    vc::FontWarmUp fonts;
    vc::prepareWebEngineEnvironment();
    QApplication app(argc, argv);
    // The main window ends the process itself; hiding it to the tray must not.
    app.setQuitOnLastWindowClosed(false);
    app.setStyle(new HintStyle);
    vc::useSkinFont();

    const QString programDir = QCoreApplication::applicationDirPath();
    vc::ClientSetup setup;
    if (const auto error = vc::loadProgramConfig(programDir, setup.config)) {
        std::fprintf(stderr, "vcwin: %s\n", qPrintable(error->toString()));
        return 2;
    }
    setup.platform = vc::makePlatform(vc::backendChoiceFor(setup.config));
    if (setup.config.browserBackend == vc::kNativeBackend)
        setup.platform->browser = vc::makeWebBrowserData();
    setup.programDir = programDir;
    setup.programFile = QCoreApplication::applicationFilePath();
    vc::ClientAssembly client(std::move(setup));
    // Until the login window applies a language, Qt's own texts are Chinese too.
    vc::followInterfaceLanguage(client.app().langindex);

    // The login window is the first to show text.
    fonts.wait();
    vc::Tfrmmain frmmain(client);
    watchStartup(frmmain, sinceStart);
    // Without a login the window has closed and the process has ended.
    if (!frmmain.FormCreate())
        return 0;
    // After the login, so the hot key never acts while no one is logged in.
    frmmain.loadSettings();
    frmmain.show();
    return app.exec();
}
