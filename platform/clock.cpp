/*
 * Serves steady and system time from the real clocks or, while one is installed, from a test
 * Clock, chosen afresh on each call.
 */
#include "platform/clock.h"

#include <time.h>

namespace zorv::aldrith::platform {
namespace {

// Not owned: an installed clock must outlive its use here. Null selects the real clocks.
std::atomic<const Clock*> g_testClock{nullptr};

}  // namespace

std::chrono::steady_clock::time_point SteadyNow() {
    const Clock* c = g_testClock.load(std::memory_order_acquire);
    return c ? c->SteadyNow() : std::chrono::steady_clock::now();
}

std::chrono::system_clock::time_point SystemNow() {
    const Clock* c = g_testClock.load(std::memory_order_acquire);
    return c ? c->SystemNow() : std::chrono::system_clock::now();
}

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyNow().time_since_epoch()).count();
}

int64_t CoarseSteadyMs() {
    // Under a test clock, coarse time must follow it too.
    if (g_testClock.load(std::memory_order_acquire) != nullptr) return SteadyMs();
    timespec now{};
    // Cheaper than a precise read, but it only advances with the kernel tick, so it can lag
    // SteadyMs by some milliseconds.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

int64_t SystemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SystemNow().time_since_epoch()).count();
}

// The release store pairs with the acquire loads, so a thread that sees the pointer also sees the
// clock's earlier writes.
void SetClockForTesting(const Clock* clock) { g_testClock.store(clock, std::memory_order_release); }

std::chrono::steady_clock::time_point ManualClock::SteadyNow() const {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(steadyNs_.load()));
}

std::chrono::system_clock::time_point ManualClock::SystemNow() const {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(systemNs_.load())));
}

void ManualClock::AdvanceMs(int64_t ms) {
    steadyNs_ += ms * 1'000'000;
    systemNs_ += ms * 1'000'000;
}

// Only system time jumps; steady intervals stay unaffected.
void ManualClock::StepSystemMs(int64_t ms) { systemNs_ += ms * 1'000'000; }

}  // namespace zorv::aldrith::platform
