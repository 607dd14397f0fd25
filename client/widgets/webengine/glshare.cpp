#include "client/widgets/webengine/glshare.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QThread>

// Qt's own (exported by QtGui; the engine's start-up routine calls it too).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace vc {

void shareGlContext() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(app);
    context->setFormat(QSurfaceFormat::defaultFormat());
    // As Qt does: set even when no GL is to be had, the engine then draws without.
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace vc
