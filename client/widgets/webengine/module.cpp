// The entry points the program looks up when it loads the web engine module.
#include "client/widgets/webengine/engineview.h"
#include "client/widgets/webengine/webprofiledata.h"

#include <QCoreApplication>
#include <QOpenGLContext>

// Qt's own (exported by QtGui; the engine's start-up routine calls it too).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// The engine draws through a GL context shared with the windows'. Qt makes one
// at start when asked; the program does not ask, so that its first window does
// not wait for GL, and the context is made here before the engine starts.
void shareGlContext() {
    if (QOpenGLContext::globalShareContext() || !QCoreApplication::instance())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    // As Qt does: set even when no GL is to be had, the engine then draws without.
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace

extern "C" Q_DECL_EXPORT vc::WebView* vcMakeWebView(QWidget* parent) {
    shareGlContext();
    return new vc::EngineView(parent);
}

extern "C" Q_DECL_EXPORT vc::BrowserData* vcMakeBrowserData() {
    shareGlContext();
    return new vc::WebProfileData();
}
