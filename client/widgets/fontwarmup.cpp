#include "client/widgets/fontwarmup.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

namespace vc {

namespace {

// The skin's narrow face comes in an OpenType and a Type 1 cut with the same
// outlines; fontconfig may hand out either, and FreeType opens the Type 1 cut
// ten times slower (about 0.7 ms on the window thread before the first frame).
constexpr unsigned char kPreferOpenType[] =
    "<fontconfig><selectfont><rejectfont><pattern>"
    "<patelt name=\"family\"><string>Nimbus Sans Narrow</string></patelt>"
    "<patelt name=\"fontformat\"><string>Type 1</string></patelt>"
    "</pattern></rejectfont></selectfont></fontconfig>";

template <class Fn> Fn entry(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

// fontconfig's entry points, looked up instead of linked: Qt's font database
// brings the library in with the GUI library, and where Qt uses another font
// source there is nothing to do.
struct Fontconfig {
    int (*init)() = entry<int (*)()>("FcInit");
    void* (*loadConfig)() = entry<void* (*)()>("FcInitLoadConfig");
    int (*parse)(void*, const unsigned char*, int) =
        entry<int (*)(void*, const unsigned char*, int)>("FcConfigParseAndLoadFromMemory");
    int (*buildFonts)(void*) = entry<int (*)(void*)>("FcConfigBuildFonts");
    int (*setCurrent)(void*) = entry<int (*)(void*)>("FcConfigSetCurrent");
    void (*destroy)(void*) = entry<void (*)(void*)>("FcConfigDestroy");

    bool ruled() const { return loadConfig && parse && buildFonts && setCurrent && destroy; }

    // The system's configuration and fonts with the rule above, made the
    // process's own; the plain system configuration when that fails.
    void load() const {
        if (ruled()) {
            void* config = loadConfig();
            const bool ok = config && parse(config, kPreferOpenType, 1) && buildFonts(config) &&
                            setCurrent(config);
            // Made current, it holds a reference of its own (fontconfig 2.12 on;
            // parsing from memory needs 2.12.91), released when fontconfig ends.
            if (config)
                destroy(config);
            if (ok)
                return;
        }
        init();
    }
};

} // namespace

FontWarmUp::FontWarmUp() {
    const Fontconfig fc;
    if (!fc.init)
        return;
    m_thread = std::thread([fc] {
        // Only on a core nothing else wants: the application object's start
        // waits on the X server, and a busy second core would slow both.
        sched_param none{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
        fc.load();
    });
}

FontWarmUp::~FontWarmUp() {
    wait();
}

void FontWarmUp::wait() {
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace vc
