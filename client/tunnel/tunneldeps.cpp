/*
 * Fills each unset hook of a TunnelDeps with its system version: an event-pumping delay, a
 * blocking thread sleep, the current clock and the HTTP form post. Hooks that are already set stay
 * as they are.
 */
#include "client/tunnel/tunneldeps.h"

#include "client/base/delay.h"
#include "client/service/http.h"

#include <chrono>
#include <thread>

namespace vc {

TunnelDeps withSystemDefaults(TunnelDeps deps) {
    if (!deps.delay)
        deps.delay = [](int ms) { delay(ms); };
    if (!deps.sleep)
        deps.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    if (!deps.now)
        deps.now = [] { return QDateTime::currentDateTime(); };
    if (!deps.post)
        deps.post = httpPostForm;
    return deps;
}

} // namespace vc
