#pragma once

#include <atomic>
#include <cstdint>

namespace zorv::aldrith::platform {

// The simulation's own time in milliseconds, advanced once per engine pass by the measured steady-clock
// time since the previous pass. Advance is called by one thread at a time (under the engine mutex);
// NowMs may be read from any thread.
class SimulatedClock {
public:
    static constexpr int32_t kMaxElapsedMs = 32767;

    // Takes a steady-clock sample (milliseconds, wrapping at 2^32) and returns the elapsed time of this
    // pass: 0 on the very first sample, otherwise the difference read as signed 32-bit and clamped to
    // 0..32767. The previous sample survives a stop of the engine.
    uint32_t Advance(uint32_t steadySampleMs) {
        uint32_t elapsed = 0;
        if (hasSample_) {
            const auto diff = static_cast<int32_t>(steadySampleMs - previousSampleMs_);
            elapsed = static_cast<uint32_t>(diff < 0 ? 0 : (diff > kMaxElapsedMs ? kMaxElapsedMs : diff));
        }
        nowMs_.fetch_add(elapsed, std::memory_order_relaxed);
        previousSampleMs_ = steadySampleMs;
        hasSample_ = true;
        return elapsed;
    }

    uint32_t NowMs() const { return nowMs_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> nowMs_{0};
    bool hasSample_ = false;
    uint32_t previousSampleMs_ = 0;
};

}  // namespace zorv::aldrith::platform
