#include "client/widgets/fontwarmup.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

namespace vc {

FontWarmUp::FontWarmUp() {
    // Qt's font database loads fontconfig with the GUI library; looking it up
    // instead of linking it keeps this a no-op where Qt uses another font source.
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return;
    m_thread = std::thread([init] {
        // Only on a core nothing else wants: the application object's start
        // waits on the X server, and a busy second core would slow both.
        sched_param none{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
        init();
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
