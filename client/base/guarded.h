#pragma once

#include <type_traits>

namespace vc {

// Runs one step of a sequence: whatever it throws stays inside and ends only
// that step. A step that returns bool reports its own failure through it.
template <class F> bool guarded(F&& step) {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            step();
            return true;
        } else {
            return static_cast<bool>(step());
        }
    } catch (...) {
        return false;
    }
}

} // namespace vc
