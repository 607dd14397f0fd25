#include "client/widgets/webview.h"
#include "tests/support/waitfor.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The engine is a module beside the program: if the program stopped exporting
// what the module takes from it, every page would quietly stay blank.
TEST(WebView, TheEngineModuleLoadsAndRunsPagesAndScripts) {
    QWidget window;
    vc::WebView* view = vc::makeWebView(&window);
    ASSERT_STREQ(view->metaObject()->className(), "vc::EngineView");

    bool loaded = false;
    QObject::connect(view, &vc::WebView::loadFinished, view, [&loaded](bool ok) { loaded = ok; });
    view->setHtml(QStringLiteral("<p id='vccheck'>2022</p>"));
    ASSERT_TRUE(vctest::waitFor([&] { return loaded; }, 30000));

    QVariant value;
    view->runJavaScript(QStringLiteral("document.getElementById('vccheck').textContent"),
                        [&value](const QVariant& v) { value = v; });
    ASSERT_TRUE(vctest::waitFor([&] { return value.isValid(); }, 10000));
    EXPECT_EQ(value.toString(), QStringLiteral("2022"));

    // A script whose view is gone by the time it answers reports nothing.
    bool answered = false;
    view->runJavaScript(QStringLiteral("1"), [&answered](const QVariant&) { answered = true; });
    delete view;
    vctest::waitFor([] { return false; }, 300);
    EXPECT_FALSE(answered);
}

} // namespace
