#pragma once

#include <chrono>

namespace zorv::aldrith::diagnostics {

// The pauses of the diagnostic transport's pumps. Tests replace the sleep with one that moves a
// manual clock, so that waits measured on the steady clock run without real time passing.
using TransportSleepFn = void (*)(std::chrono::nanoseconds);

void TransportSleep(std::chrono::nanoseconds duration);
// nullptr restores the real sleep.
void SetTransportSleepForTesting(TransportSleepFn sleep);

}  // namespace zorv::aldrith::diagnostics
