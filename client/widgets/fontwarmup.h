#pragma once

#include <thread>

namespace vc {

// Loads the system's font configuration on a thread of its own, at idle
// priority, while the application object and the client are set up: the first
// control that shows text would otherwise load it on the window thread (about
// 5 ms of parsing configuration files) before the first window can be drawn. Where there is no
// fontconfig in the process it does nothing. `wait()` (or the destructor) joins
// it; call it before the first control is made, so that the two never both load.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void wait();

private:
    std::thread m_thread;
};

} // namespace vc
