#include "client/widgets/fontwarmup.h"
#include "client/widgets/skin.h"
#include "client/widgets/webengineenv.h"

#include <QApplication>
#include <gtest/gtest.h>

// The web engine library mixes sized and unsized deletes inside itself, which
// AddressSanitizer reports as a type mismatch that is not ours to fix. Options
// given in ASAN_OPTIONS still apply on top of this.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}

// Window tests run on the offscreen platform with a real application object.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts, web engine and skin as the program sets them up.
    vc::FontWarmUp fonts;
    vc::prepareWebEngineEnvironment();
    QApplication app(argc, argv);
    vc::useSkinFont();
    fonts.wait();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
