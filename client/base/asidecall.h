#pragma once

#include <functional>
#include <optional>
#include <type_traits>

namespace vc {

// Runs `work` on a worker thread and waits for it with the event loop running,
// so the windows repaint and take clicks meanwhile. Re-entrant like `delay`:
// any handler can run inside it. `work` must not touch widgets. An exception of
// `work` is thrown again here. Without an application object, or off the thread
// that runs it, `work` runs in place.
void runAside(const std::function<void()>& work);

// The same for work with a result.
template <class F> std::invoke_result_t<F&> callAside(F&& fn) {
    std::optional<std::invoke_result_t<F&>> result;
    runAside([&] { result.emplace(fn()); });
    return std::move(*result);
}

} // namespace vc
