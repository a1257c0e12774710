#pragma once

// The process-wide robot-enable and diagnostic-control state behind the global C functions: the
// feed watchdog, transmit enable, the library version and the Java stack-trace throttle. Stack-trace
// times are steady-clock milliseconds (platform/clock.h SteadyMs), so a wall-clock step cannot stall
// or flood the captures.

#include <cstdint>
#include <string>

namespace zorv::aldrith::platform {

class Unmanaged {
public:
    static void FeedEnable(int32_t timeoutMs);
    static bool GetEnableState();
    static void SetTransmitEnable(bool enable);
    static bool GetTransmitEnable();
    static int32_t GetAldrithVersion();
    // Creates the network state manager (and so its worker and the diagnostics server) on first use.
    static void* LoadAldrith();
    // op 4: stack-trace period, at most 10000 ms (-2 above); any other op: -1.
    static int32_t IoControl(int32_t op, uint64_t value);
    static int32_t GetStackTracePeriodMs();
    static int64_t GetLastStackTraceTime();
    static void SetLastStackTraceTime(int64_t ms);
    // The Java stack-trace throttle in one step, safe from any number of threads: true when a real
    // capture may be made now (now, in steady-clock ms, is stored as its time); false when the last
    // one is not more than the period ago, and the caller answers with GetCachedStackTrace.
    static bool ClaimStackTraceCapture();
    static std::string GetCachedStackTrace();
    // Forwards to the diagnostics server's start delay (negative: stop it now).
    static void SetDiagnosticsStartTime(int32_t seconds);
};

}  // namespace zorv::aldrith::platform
