#include "platform/unmanaged.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/can/network_state_manager.h"
#include "platform/clock.h"
#include "platform/error_table.h"
#include "platform/version.h"
#include "platform/diagnostics_hook.h"

namespace zorv::aldrith::platform {
namespace {

constexpr int32_t kIoControlStackTracePeriod = 4;
constexpr int32_t kUnknownIoControlOp = -1;
constexpr uint64_t kMaxStackTracePeriodMs = 10000;
constexpr int32_t kDefaultStackTracePeriodMs = 500;

// Heap-held and never freed: the network state manager's worker samples it until the process ends.
struct UnmanagedState {
    std::mutex mutex;  // guards the feed and transmit fields
    std::chrono::steady_clock::time_point lastFeedTime = SteadyNow();
    int32_t feedTimeoutMs = 0;
    bool transmitEnable = true;

    // Read and written from any thread without a lock.
    std::atomic<int32_t> stackTracePeriodMs{kDefaultStackTracePeriodMs};
    std::atomic<int64_t> lastStackTraceTimeMs{0};
    const std::string cachedStackTrace = "Stack Trace not received for performance reasons.";
};

UnmanagedState& State() {
    static UnmanagedState* const state = new UnmanagedState();
    return *state;
}

}  // namespace

void Unmanaged::FeedEnable(int32_t timeoutMs) {
    UnmanagedState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lastFeedTime = SteadyNow();
    s.feedTimeoutMs = timeoutMs;
}

bool Unmanaged::GetEnableState() {
    UnmanagedState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.feedTimeoutMs <= 0) return false;
    const int64_t elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyNow() - s.lastFeedTime).count();
    return s.feedTimeoutMs > elapsedMs;
}

void Unmanaged::SetTransmitEnable(bool enable) {
    UnmanagedState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.transmitEnable = enable;
}

bool Unmanaged::GetTransmitEnable() {
    UnmanagedState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.transmitEnable;
}

int32_t Unmanaged::GetAldrithVersion() { return kAldrithVersion; }

void* Unmanaged::LoadAldrith() { return &can::NetworkStateManager::GetInstance(); }

int32_t Unmanaged::IoControl(int32_t op, uint64_t value) {
    if (op != kIoControlStackTracePeriod) return kUnknownIoControlOp;
    if (value > kMaxStackTracePeriodMs) return error::kInvalidParam;
    State().stackTracePeriodMs = static_cast<int32_t>(value);
    return error::kOk;
}

int32_t Unmanaged::GetStackTracePeriodMs() { return State().stackTracePeriodMs.load(); }

int64_t Unmanaged::GetLastStackTraceTime() { return State().lastStackTraceTimeMs.load(); }

void Unmanaged::SetLastStackTraceTime(int64_t ms) { State().lastStackTraceTimeMs = ms; }

bool Unmanaged::ClaimStackTraceCapture() {
    UnmanagedState& s = State();
    const int64_t now = SteadyMs();
    int64_t last = s.lastStackTraceTimeMs.load();
    while (true) {
        if (now - last <= s.stackTracePeriodMs.load()) {
            // Within the period: no capture. A stored time in the future is pulled back to now, so
            // it cannot hold captures off for longer than one period.
            if (now < last && !s.lastStackTraceTimeMs.compare_exchange_weak(last, now)) continue;
            return false;
        }
        // Of several threads racing past the period, exactly one wins the capture.
        if (s.lastStackTraceTimeMs.compare_exchange_weak(last, now)) return true;
    }
}

std::string Unmanaged::GetCachedStackTrace() { return State().cachedStackTrace; }

void Unmanaged::SetDiagnosticsStartTime(int32_t seconds) { SetDiagnosticsSecondsToStart(seconds); }

}  // namespace zorv::aldrith::platform
