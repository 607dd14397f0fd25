#ifdef VC_UPDATER_WINDOW
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <gtest/gtest.h>

// The logic tests need an event loop; the window tests a GUI application on the
// offscreen platform.
int main(int argc, char** argv) {
#ifdef VC_UPDATER_WINDOW
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
