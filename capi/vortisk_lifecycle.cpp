// Encoder handles: create, destroy, description, last error, unit string and time of the last
// getter, firmware, resets, raw parameters and status-frame periods.

#include <memory>
#include <string>

#include "capi/argument_checks.h"
#include "capi/unknown_handle_only.h"
#include "capi/vortisk_registry.h"
#include "platform/string_util.h"

using zorv::aldrith::capi::DeviceLock;
using zorv::aldrith::capi::Encoders;
using Encoder = zorv::aldrith::capi::VortiskObject;

extern "C" {

// At most the first 29 characters of the bus name are kept; a null name is the default bus.
ZA_API void* c_Vortisk_Create1(int32_t deviceNumber, const char* canbus) {
    // The lambda hands the new encoder over in a unique_ptr, so ownership passes to the family and
    // the caller gets an opaque handle. The lock argument stays unnamed because building an
    // encoder doesn't use it.
    return Encoders().Create("Create1", [&](DeviceLock&) {
        std::string bus;
        zorv::aldrith::string_util::safe_strcopy(bus, canbus);
        return std::make_unique<Encoder>(deviceNumber, bus);
    });
}

ZA_API int32_t c_Vortisk_Destroy(void* handle) { return Encoders().Destroy(handle); }

// The library stop (c_DestroyAll) leaves encoder handles valid, so a program that wants them gone
// has to call this or destroy them one by one.
ZA_API void c_Vortisk_DestroyAll(void) { Encoders().DestroyAll(); }

ZA_API int32_t c_Vortisk_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length) {
    // VortiskTraits::Describe calls this export, so the family's GetDescription must not go back
    // through Describe, or the two would call each other without end.
    return Encoders().GetDescription(handle, buffer, capacity, length);
}

// The device's last error is the answer, not a failure of this call: only an unknown handle logs.
ZA_API int32_t c_Vortisk_GetLastError(void* handle) {
    return zorv::aldrith::capi::CallLoggingUnknownHandleOnly(Encoders(), handle, "GetLastError",
                                                             [](Encoder& device) { return device.GetLastError(); });
}

ZA_API int32_t c_Vortisk_GetLastUnitString(void* handle, char* buffer, int32_t capacity, int32_t* length) {
    return Encoders().Call(
        handle, "GetLastUnitString",
        [&](Encoder& e) {
            // The object counts in size_t and the caller's length is an int32_t, so the count goes
            // through a local. A cast pointer would write past the smaller variable where size_t
            // is 64 bits wide.
            size_t written = 0;
            const int32_t rc = e.GetLastUnitString(buffer, capacity, &written);
            // On any code but 0 the caller's length keeps its earlier value, so it mustn't be read
            // before the return code has been checked.
            if (rc == 0) *length = static_cast<int32_t>(written);
            return rc;
        },
        buffer, length);
}

ZA_API int32_t c_Vortisk_GetLastTimestamp(void* handle, double* timestampSec) {
    return Encoders().Call(
        handle, "GetLastTimestamp", [&](Encoder& e) { return e.GetLastTimestamp(timestampSec); }, timestampSec);
}

ZA_API int32_t c_Vortisk_GetFirmwareVersion(void* handle, int32_t* version) {
    return Encoders().Call(
        handle, "GetFirmwareVersion", [&](Encoder& e) { return e.GetFirmwareVersion(version); }, version);
}

ZA_API int32_t c_Vortisk_HasResetOccurred(void* handle, bool* hasReset) {
    return Encoders().Call(
        handle, "HasResetOccurred", [&](Encoder& e) { return e.HasResetOccurred(hasReset); }, hasReset);
}

// ---- Raw parameters ----

ZA_API int32_t c_Vortisk_ConfigSetParameter(void* handle, int32_t param, int32_t subValue, int32_t ordinal,
                                            int32_t timeoutMs, double value) {
    // Keeps the low 8 bits: 255 stays 255, 256 becomes 0 and -1 becomes 255.
    const auto sub = static_cast<uint8_t>(subValue);
    // value is the last argument of the export but the second of the object's call; as numbers
    // convert silently, a slip in this order would still build.
    return Encoders().Call(handle, "ConfigSetParameter",
                           [&](Encoder& e) { return e.ConfigSetParameter(param, value, sub, ordinal, timeoutMs); });
}

ZA_API int32_t c_Vortisk_ConfigGetParameter(void* handle, int32_t param, double* value, int32_t ordinal,
                                            int32_t timeoutMs) {
    return Encoders().Call(
        handle, "ConfigGetParameter",
        [&](Encoder& e) { return e.ConfigGetParameter(param, value, ordinal, timeoutMs); }, value);
}

// Sends a value along with the request and gets back two outputs, both listed for Call. It logs as
// ConfigGetParameter, which is also the label of the shorter form.
ZA_API int32_t c_Vortisk_ConfigGetParameter_6(void* handle, int32_t param, int32_t valueToSend, int32_t* valueReceived,
                                              uint8_t* subValue, int32_t ordinal, int32_t timeoutMs) {
    return Encoders().Call(
        handle, "ConfigGetParameter",
        [&](Encoder& e) {
            return e.ConfigGetParameterRaw(param, valueToSend, valueReceived, subValue, ordinal, timeoutMs);
        },
        valueReceived, subValue);
}

ZA_API int32_t c_Vortisk_ConfigSetCustomParam(void* handle, int32_t newValue, int32_t paramIndex, int32_t timeoutMs) {
    return Encoders().Call(handle, "ConfigSetCustomParam",
                           [&](Encoder& e) { return e.ConfigSetCustomParam(newValue, paramIndex, timeoutMs); });
}

ZA_API int32_t c_Vortisk_ConfigGetCustomParam(void* handle, int32_t* readValue, int32_t paramIndex, int32_t timeoutMs) {
    return Encoders().Call(
        handle, "ConfigGetCustomParam",
        [&](Encoder& e) { return e.ConfigGetCustomParam(readValue, paramIndex, timeoutMs); }, readValue);
}

// ---- Status-frame periods ----

ZA_API int32_t c_Vortisk_SetStatusFramePeriod(void* handle, int32_t frame, int32_t periodMs, int32_t timeoutMs) {
    // The period travels on as a uint8_t. A bare cast would turn 300 into 44, so the value goes
    // through ClampStatusFramePeriodMs first.
    const uint8_t period = zorv::aldrith::capi::ClampStatusFramePeriodMs(periodMs);
    return Encoders().Call(handle, "SetStatusFramePeriod", [&](Encoder& e) {
        // A negative frame wraps to a large unsigned number, -1 to 4294967295, and the object is
        // left to judge it.
        return e.SetStatusFramePeriod(static_cast<uint32_t>(frame), period, timeoutMs);
    });
}

ZA_API int32_t c_Vortisk_GetStatusFramePeriod(void* handle, int32_t frame, int32_t* periodMs, int32_t timeoutMs) {
    return Encoders().Call(
        handle, "GetStatusFramePeriod",
        [&](Encoder& e) { return e.GetStatusFramePeriod(static_cast<uint32_t>(frame), periodMs, timeoutMs); },
        periodMs);
}

}  // extern "C"
