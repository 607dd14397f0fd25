#include "client/widgets/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace vc {

namespace {
QPointer<QTranslator> g_installed;
} // namespace

bool followInterfaceLanguage(int langindex) {
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed);
        delete g_installed;
    }
    if (langindex == 2)
        return true;
    auto* translator = new QTranslator(app);
    const QString file =
        langindex == 3 ? QStringLiteral("qtbase_zh_TW") : QStringLiteral("qtbase_zh_CN");
    if (!translator->load(file, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    g_installed = translator;
    return true;
}

} // namespace vc
