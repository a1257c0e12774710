#include "platform/event.h"

#include <chrono>

namespace zorv::aldrith::platform {

void Event::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        flag_ = true;
    }
    cv_.notify_all();
}

void Event::Reset() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        flag_ = false;
    }
    cv_.notify_all();
}

bool Event::WaitMs(int timeoutMs, int /*unused*/) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (flag_) return true;
    // A single wait: an early wake-up without Set returns the (clear) flag, as callers expect.
    cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs));
    return flag_;
}

}  // namespace zorv::aldrith::platform
