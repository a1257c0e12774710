// LED-controller handles: create, destroy, description, last error, timestamp, firmware and the
// raw parameter calls.

#include <memory>
#include <string>

#include "capi/lumetta_registry.h"
#include "capi/unknown_handle_only.h"
#include "platform/string_util.h"

using zorv::aldrith::capi::DeviceLock;
using zorv::aldrith::capi::Lumettas;
using Led = zorv::aldrith::lowlevel::Lumetta_LowLevel;

extern "C" {

ZA_API void* c_Lumetta_Create1(int32_t deviceNumber, const char* canbus) {
    // The pointer returned to C is the handle, the address of a cell, and not the address of the
    // Led built here. The lambda passes ownership of the device on through the unique_ptr.
    return Lumettas().Create("Create1", [&](DeviceLock&) {
        // This string dies when the lambda returns, so the Led constructor must not keep a
        // reference to it.
        std::string bus;
        zorv::aldrith::string_util::safe_strcopy(bus, canbus);
        return std::make_unique<Led>(deviceNumber, bus);
    });
}

// The cell outlives the device and is not handed out again, so a stale copy of this handle can't
// reach a controller created later.
ZA_API int32_t c_Lumetta_Destroy(void* handle) { return Lumettas().Destroy(handle); }

// LumettaTraits sets kDestroyAll to nullopt, so c_DestroyAll skips these devices and this export
// is the way to destroy the whole family at once.
ZA_API void c_Lumetta_DestroyAll(void) { Lumettas().DestroyAll(); }

// LumettaTraits::Describe calls this export, so a change to its parameters has to be made there as
// well.
ZA_API int32_t c_Lumetta_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length) {
    return Lumettas().GetDescription(handle, buffer, capacity, length);
}

// The device's last error is the answer, not a failure of this call: only an unknown handle logs.
ZA_API int32_t c_Lumetta_GetLastError(void* handle) {
    return zorv::aldrith::capi::CallLoggingUnknownHandleOnly(Lumettas(), handle, "GetLastError",
                                                             [](Led& device) { return device.GetLastError(); });
}

ZA_API void c_Lumetta_SetLastError(void* handle, int32_t error) {
    // The lambda answers 0, so a nonzero code comes from With and not from the device.
    const int32_t code = Lumettas().With(handle, "Set Last Error", [&](Led& d) {
        d.SetLastError(error);
        return 0;
    });
    // The export returns void, so this log entry is the one trace a caller gets of an unknown
    // handle. Other codes are dropped silently.
    if (code == zorv::aldrith::error::kInvalidHandle) Lumettas().Log(handle, "Set Last Error", code);
}

ZA_API int32_t c_Lumetta_GetLastTimestamp(void* handle, double* seconds) {
    // The out pointer is passed twice: the lambda gives it to the device method, and Call receives
    // it as a trailing argument. The other getters with an out pointer follow the same pattern.
    return Lumettas().Call(
        handle, "GetLastTimestamp", [&](Led& d) { return d.GetLastTimestamp(seconds); }, seconds);
}

ZA_API int32_t c_Lumetta_GetFirmwareVersion(void* handle, int32_t* version) {
    return Lumettas().Call(
        handle, "GetFirmwareVersion", [&](Led& d) { return d.GetFirmwareVersion(version); }, version);
}

ZA_API int32_t c_Lumetta_HasResetOccurred(void* handle, bool* hasReset) {
    return Lumettas().Call(
        handle, "HasResetOccurred", [&](Led& d) { return d.HasResetOccurred(hasReset); }, hasReset);
}

// ---- Raw parameters ----

ZA_API int32_t c_Lumetta_ConfigSetParameter(void* handle, int32_t param, int32_t subValue, int32_t ordinal,
                                            int32_t timeoutMs, double value) {
    // The conversion keeps the low eight bits only: 256 becomes 0, 300 becomes 44 and -1 becomes
    // 255.
    const auto sub = static_cast<uint8_t>(subValue);
    // The device method wants value second, while the C signature has it last. Keep the
    // reordering: double and integer convert into each other silently, so a mix-up would still
    // compile.
    return Lumettas().Call(handle, "ConfigSetParameter",
                           [&](Led& d) { return d.ConfigSetParameter(param, value, sub, ordinal, timeoutMs); });
}

ZA_API int32_t c_Lumetta_ConfigGetParameter(void* handle, int32_t param, double* value, int32_t ordinal,
                                            int32_t timeoutMs) {
    // Here value comes before ordinal in both signatures, and there is no sub-value as in the
    // setter.
    return Lumettas().Call(
        handle, "ConfigGetParameter", [&](Led& d) { return d.ConfigGetParameter(param, value, ordinal, timeoutMs); },
        value);
}

ZA_API int32_t c_Lumetta_ConfigSetCustomParam(void* handle, int32_t value, int32_t paramIndex, int32_t timeoutMs) {
    // The value precedes paramIndex, and both are int32_t, so swapping them would compile and
    // write the wrong parameter.
    return Lumettas().Call(handle, "ConfigSetCustomParam",
                           [&](Led& d) { return d.ConfigSetCustomParam(value, paramIndex, timeoutMs); });
}

ZA_API int32_t c_Lumetta_ConfigGetCustomParam(void* handle, int32_t* value, int32_t paramIndex, int32_t timeoutMs) {
    return Lumettas().Call(
        handle, "ConfigGetCustomParam", [&](Led& d) { return d.ConfigGetCustomParam(value, paramIndex, timeoutMs); },
        value);
}

}  // extern "C"
