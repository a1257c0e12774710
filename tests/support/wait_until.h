#pragma once

// The one way tests wait for another thread: poll the condition itself. The timeout only bounds a
// failing test, so it is generous for a loaded machine; nothing asserts on how long a wait took.

#include <chrono>
#include <thread>

namespace zorv::aldrith::testing_support {

inline constexpr std::chrono::milliseconds kWaitTimeout = std::chrono::seconds(30);

// Polls until pred() holds or the timeout passes; false when it never held.
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = kWaitTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zorv::aldrith::testing_support
