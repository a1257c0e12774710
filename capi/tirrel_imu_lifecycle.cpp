// IMU handles: create, destroy, description, identity, firmware, last error, raw parameters, faults
// and frame periods.

#include <algorithm>
#include <string>

#include "capi/tirrel_imu_registry.h"
#include "capi/unknown_handle_only.h"

namespace {

// A null text is the empty text.
std::string TextOrEmpty(const char* text) { return text == nullptr ? std::string() : std::string(text); }

}  // namespace

namespace za = zorv::aldrith;
using za::capi::CallLoggingUnknownHandleOnly;
using za::capi::TirrelImus;
using Imu = za::capi::TirrelImuObject;

extern "C" {

ZA_API void* c_TirrelIMU_Create1(int32_t deviceNumber, const char* hardwareVersion, const char* canbus) {
    // The lambda captures by reference and returns the new object to the family, which hands back
    // the handle. The lock argument is required by the signature but not used.
    return TirrelImus().Create("Create1", [&](za::capi::DeviceLock&) {
        // Building a std::string from a null pointer is undefined, so both texts go through
        // TextOrEmpty. Create1(3, nullptr, nullptr) thus reaches Imu::Create with 3, false and two
        // empty strings. The strings are copies, so the caller's buffers need not outlive the
        // call.
        return Imu::Create(deviceNumber, false, TextOrEmpty(hardwareVersion), TextOrEmpty(canbus));
    });
}

// The number here is that of the Morvo device and not of the IMU itself; the true flag is what
// tells Imu::Create which of the two it was given. There is no bus argument in this form, so an
// empty text takes its place.
ZA_API void* c_TirrelIMU_Create2(int32_t morvoDeviceNumber, const char* hardwareVersion) {
    return TirrelImus().Create("Create2", [&](za::capi::DeviceLock&) {
        return Imu::Create(morvoDeviceNumber, true, TextOrEmpty(hardwareVersion), "");
    });
}

ZA_API int32_t c_TirrelIMU_Destroy(void* handle) { return TirrelImus().Destroy(handle); }

// This takes no handle and returns nothing, so a caller gets no count or code from it.
ZA_API void c_TirrelIMU_DestroyAll(void) { TirrelImus().DestroyAll(); }

// No lambda is given, unlike the orchestra's version, so the family's own way of describing an
// object is used.
ZA_API int32_t c_TirrelIMU_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length) {
    return TirrelImus().GetDescription(handle, buffer, capacity, length);
}

// ---- Identity, firmware, errors ----

ZA_API int32_t c_TirrelIMU_GetResetCount(void* handle, int32_t* count) {
    // The count goes straight into the caller's int32_t, and the returned code tells whether the
    // read worked, so the two must be checked separately.
    return TirrelImus().Call(
        handle, "Get Reset Count", [&](Imu& imu) { return imu.GetResetCount(count); }, count);
}

ZA_API int32_t c_TirrelIMU_GetResetFlags(void* handle, int32_t* flags) {
    return TirrelImus().Call(
        handle, "Get Reset Flags", [&](Imu& imu) { return imu.GetResetFlags(flags); }, flags);
}

ZA_API int32_t c_TirrelIMU_GetFirmwareVersion(void* handle, int32_t* version) {
    return TirrelImus().Call(
        handle, "Get Firm Vers", [&](Imu& imu) { return imu.GetFirmwareVersion(version); }, version);
}

ZA_API int32_t c_TirrelIMU_HasResetOccurred(void* handle, bool* hasReset) {
    return TirrelImus().Call(
        handle, "HasResetOccurred", [&](Imu& imu) { return imu.HasResetOccurred(hasReset); }, hasReset);
}

// The stored error is itself the return value and there is no output pointer, so a non-zero answer
// is the information asked for and not a sign that this call failed.
ZA_API int32_t c_TirrelIMU_GetLastError(void* handle) {
    return CallLoggingUnknownHandleOnly(TirrelImus(), handle, "Get Last Error",
                                        [](Imu& imu) { return imu.GetLastError(); });
}

// The timestamp is a double in seconds, written through the pointer, while the return value
// carries the code of the read.
ZA_API int32_t c_TirrelIMU_GetLastTimestamp(void* handle, double* timestampSec) {
    return CallLoggingUnknownHandleOnly(
        TirrelImus(), handle, "Get Last Error", [&](Imu& imu) { return imu.GetLastTimestamp(timestampSec); },
        timestampSec);
}

ZA_API int32_t c_TirrelIMU_SetLastError(void* handle, int32_t error) {
    return CallLoggingUnknownHandleOnly(TirrelImus(), handle, "Set Last Error", [&](Imu& imu) {
        // Storing the error gives no code of its own, so the lambda answers kOk. Setting -3 on a
        // registered handle therefore returns kOk and not -3.
        imu.SetLastError(error);
        return za::error::kOk;
    });
}

// ---- Raw parameters ----

ZA_API int32_t c_TirrelIMU_ConfigSetParameter(void* handle, int32_t param, int32_t subValue, int32_t ordinal,
                                              int32_t timeoutMs, double value) {
    // The sub-value travels as one byte, and the cast keeps the low eight bits without clamping:
    // 300 becomes 44 and -1 becomes 255. Callers should stay within 0 to 255.
    const auto sub = static_cast<uint8_t>(subValue);
    // The export takes the value last, but the device method wants it second, right after the
    // parameter. The remaining integers keep their order, so take care when adding one.
    return TirrelImus().Call(handle, "Config Set Parameter",
                             [&](Imu& imu) { return imu.ConfigSetParameter(param, value, sub, ordinal, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_ConfigGetParameter(void* handle, int32_t param, double* value, int32_t ordinal,
                                              int32_t timeoutMs) {
    // The value is returned as a double and the sub-value is not reported; the _6 form below gives
    // both, with the value as an integer.
    return TirrelImus().Call(
        handle, "ConfigGetParameter",
        [&](Imu& imu) { return imu.ConfigGetParameter(param, value, ordinal, timeoutMs); }, value);
}

ZA_API int32_t c_TirrelIMU_ConfigGetParameter_6(void* handle, int32_t param, int32_t valueToSend,
                                                int32_t* valueReceived, uint8_t* subValue, int32_t ordinal,
                                                int32_t timeoutMs) {
    return TirrelImus().Call(
        handle, "ConfigGetParameter",
        [&](Imu& imu) {
            // This goes to ConfigGetParameterRaw, a different method from the shorter form, and it
            // sends a value along with the request. It has two outputs, an int32_t and a single
            // byte, and both are named again after the lambda.
            return imu.ConfigGetParameterRaw(param, valueToSend, valueReceived, subValue, ordinal, timeoutMs);
        },
        valueReceived, subValue);
}

// The new value comes before the index. Both are int32_t, so a swap would compile and write the
// index as a value into another slot.
ZA_API int32_t c_TirrelIMU_ConfigSetCustomParam(void* handle, int32_t newValue, int32_t paramIndex, int32_t timeoutMs) {
    return TirrelImus().Call(handle, "ConfigSetCustomParam",
                             [&](Imu& imu) { return imu.ConfigSetCustomParam(newValue, paramIndex, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_ConfigGetCustomParam(void* handle, int32_t* readValue, int32_t paramIndex,
                                                int32_t timeoutMs) {
    return TirrelImus().Call(
        handle, "ConfigGetCustomParam",
        [&](Imu& imu) { return imu.ConfigGetCustomParam(readValue, paramIndex, timeoutMs); }, readValue);
}

ZA_API int32_t c_TirrelIMU_ConfigFactoryDefault(void* handle, int32_t timeoutMs) {
    return TirrelImus().Call(handle, "ConfigGetCustomParam",
                             [&](Imu& imu) { return imu.ConfigFactoryDefault(timeoutMs); });
}

// ---- Faults ----

ZA_API int32_t c_TirrelIMU_GetFaults(void* handle, int32_t* faultBits) {
    // The IMU object delivers the fault word ready packed, so there is no flag record to pack here
    // as there is for the motor controllers.
    return TirrelImus().Call(
        handle, "GetFaults", [&](Imu& imu) { return imu.GetFaults(faultBits); }, faultBits);
}

ZA_API int32_t c_TirrelIMU_GetStickyFaults(void* handle, int32_t* faultBits) {
    return TirrelImus().Call(
        handle, "GetStickyFaults", [&](Imu& imu) { return imu.GetStickyFaults(faultBits); }, faultBits);
}

// Clearing returns the device method's code and does not read the faults back.
ZA_API int32_t c_TirrelIMU_ClearStickyFaults(void* handle, int32_t timeoutMs) {
    return TirrelImus().Call(handle, "ClearStickyFaults", [&](Imu& imu) { return imu.ClearStickyFaults(timeoutMs); });
}

// ---- Frame periods ----

// The device takes the period as one byte: longer periods are kept to the longest it can take.
ZA_API int32_t c_TirrelIMU_SetStatusFramePeriod(void* handle, int32_t frame, int32_t periodMs, int32_t timeoutMs) {
    // The clamp has to come before the cast: a bare cast would wrap 256 to 0. With it, 1000
    // becomes 255, -5 becomes 0 and 20 stays 20. The caller is not told that the period was
    // changed.
    const auto period = static_cast<uint8_t>(std::clamp(periodMs, 0, 255));
    return TirrelImus().Call(handle, "SetStatusFramePeriod",
                             [&](Imu& imu) { return imu.SetStatusFramePeriod(frame, period, timeoutMs); });
}

// After a set, this shows the period the device reports, which can differ from the one requested
// because the setter clamps it.
ZA_API int32_t c_TirrelIMU_GetStatusFramePeriod(void* handle, int32_t frame, int32_t* periodMs, int32_t timeoutMs) {
    return TirrelImus().Call(
        handle, "GetStatusFramePeriod", [&](Imu& imu) { return imu.GetStatusFramePeriod(frame, periodMs, timeoutMs); },
        periodMs);
}

// Control frame periods are forwarded as a full int32_t, without the clamp used for status frames
// and without a timeout.
ZA_API int32_t c_TirrelIMU_SetControlFramePeriod(void* handle, int32_t frame, int32_t periodMs) {
    return TirrelImus().Call(handle, "SetControlFramePeriod",
                             [&](Imu& imu) { return imu.SetControlFramePeriod(frame, periodMs); });
}

}  // extern "C"
