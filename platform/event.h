#pragma once

#include <condition_variable>
#include <mutex>

namespace zorv::aldrith::platform {

// Manual-reset event: the one cross-thread stop signal of the runtime's workers.
class Event {
public:
    explicit Event(bool initial = false) : flag_(initial) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // One timed wait (steady clock) unless already set; returns the flag as it then stands.
    // The second argument is kept for callers and has no effect.
    bool WaitMs(int timeoutMs, int unused = 0);

private:
    bool flag_;
    std::mutex mutex_;
    std::condition_variable cv_;
};

}  // namespace zorv::aldrith::platform
