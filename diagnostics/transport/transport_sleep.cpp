/*
 * Sends each pause through a replaceable function pointer, falling back to a real thread sleep.
 */
#include "diagnostics/transport/transport_sleep.h"

#include <atomic>
#include <thread>

namespace zorv::aldrith::diagnostics {
namespace {

std::atomic<TransportSleepFn> g_sleep{nullptr};

}  // namespace

void TransportSleep(std::chrono::nanoseconds duration) {
    // Loaded once, so a concurrent swap cannot turn the tested pointer null before the call.
    const TransportSleepFn sleep = g_sleep.load(std::memory_order_acquire);
    if (sleep != nullptr) {
        sleep(duration);
    } else if (duration.count() > 0) {
        std::this_thread::sleep_for(duration);
    }
}

void SetTransportSleepForTesting(TransportSleepFn sleep) { g_sleep.store(sleep, std::memory_order_release); }

}  // namespace zorv::aldrith::diagnostics
