#pragma once

#include <cstdint>

#include "diagnostics/device_entry.h"
#include "platform/worker.h"

// The diagnostics server's device backend, reached through static facade functions. This is the
// part the server needs to run: no bus traffic yet, so no device is ever found.
class ImplDeviceInterface {
public:
    // Rediscovers devices, giving up early once the server's worker is asked to stop; returns how many
    // records are held on all buses.
    static int RefreshDevices(const zorv::aldrith::platform::Worker& worker);
    // Copies up to capacity live entries; returns how many.
    static int GetDevices(zorv::aldrith::diagnostics::DeviceEntry* entries, uint32_t capacity);
    // Stops the backend's own work; harmless when repeated. Always 0.
    static int Stop();
};
