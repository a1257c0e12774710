#pragma once

// The boundary rule of the exports without a handle: no C++ exception leaves the library.

#include <utility>

namespace zorv::aldrith::capi {

// Runs f(); answers `onException` when it throws.
template <typename R, typename F>
R CallWithoutThrow(R onException, F&& f) noexcept {
    try {
        return std::forward<F>(f)();
    } catch (...) {
        return onException;
    }
}

// For exports without a result: an exception of f() is swallowed.
template <typename F>
void CallWithoutThrow(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (...) {
    }
}

}  // namespace zorv::aldrith::capi
