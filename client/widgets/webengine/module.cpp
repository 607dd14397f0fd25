// The entry points the program looks up when it loads the web engine module.
#include "client/widgets/webengine/engineview.h"
#include "client/widgets/webengine/glshare.h"
#include "client/widgets/webengine/webprofiledata.h"

extern "C" Q_DECL_EXPORT vc::WebView* vcMakeWebView(QWidget* parent) {
    vc::shareGlContext();
    return new vc::EngineView(parent);
}

// May be called on any thread; the profile is touched on the window thread only.
extern "C" Q_DECL_EXPORT vc::BrowserData* vcMakeBrowserData() {
    return new vc::WebProfileData();
}
