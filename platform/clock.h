#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zorv::aldrith::platform {

// The one source of time. Deadlines, periods, ages and throttles read the steady clock; the system
// clock is read only for times shown to a person. Tests install a ManualClock to move time at will.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point SteadyNow() const = 0;
    virtual std::chrono::system_clock::time_point SystemNow() const = 0;
};

std::chrono::steady_clock::time_point SteadyNow();
std::chrono::system_clock::time_point SystemNow();
// Steady-clock milliseconds since an arbitrary fixed origin.
int64_t SteadyMs();
// The same milliseconds read from the kernel's tick-granular clock (a few milliseconds coarse), at a
// tenth of the cost: enough for the ages of received frames, which every cached read computes.
// It follows an installed test clock like SteadyMs.
int64_t CoarseSteadyMs();
// Wall-clock milliseconds since the epoch.
int64_t SystemMs();

// Replaces the process clock; nullptr restores the real one. The clock must outlive its use.
void SetClockForTesting(const Clock* clock);

// A clock that moves only when told to; starts at an arbitrary non-zero instant.
class ManualClock final : public Clock {
public:
    std::chrono::steady_clock::time_point SteadyNow() const override;
    std::chrono::system_clock::time_point SystemNow() const override;
    void AdvanceMs(int64_t ms);
    // Moves only the wall clock (a clock step), which must not disturb steady-clock logic.
    void StepSystemMs(int64_t ms);

private:
    std::atomic<int64_t> steadyNs_{1'000'000'000'000};
    std::atomic<int64_t> systemNs_{1'700'000'000'000'000'000};
};

}  // namespace zorv::aldrith::platform
