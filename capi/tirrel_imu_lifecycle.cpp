// IMU handles: create, destroy, description, identity, firmware, last error, raw parameters, faults
// and frame periods.

#include <algorithm>
#include <string>

#include "capi/call_without_throw.h"
#include "capi/destroy_all.h"
#include "capi/tirrel_imu_registry.h"
#include "zorv_aldrith/tirrel_imu.h"

namespace zorv::aldrith::capi {

HandleRegistry<TirrelImuObject>& TirrelImus() {
    static auto* registry = [] {
        auto* created = new HandleRegistry<TirrelImuObject>(&c_TirrelIMU_GetDescription);
        // The library stop destroys every IMU.
        RegisterFamilyDestroyAll(DestroyAllFamily::Imus, &c_TirrelIMU_DestroyAll);
        return created;
    }();
    return *registry;
}

namespace {

// A null text is the empty text. Construction happens before the registry is touched; nothing may
// escape the C boundary.
void* Create(int32_t deviceNumber, bool throughMotorController, const char* hardwareVersion, const char* canbus) {
    try {
        const std::string version = hardwareVersion == nullptr ? std::string() : std::string(hardwareVersion);
        const std::string bus = canbus == nullptr ? std::string() : std::string(canbus);
        return TirrelImus().Create(TirrelImuObject::Create(deviceNumber, throughMotorController, version, bus));
    } catch (...) {
        return nullptr;
    }
}

}  // namespace
}  // namespace zorv::aldrith::capi

namespace za = zorv::aldrith;
using za::capi::CallLoggingUnknownHandleOnly;
using za::capi::TirrelImus;
using Imu = za::capi::TirrelImuObject;

extern "C" {

ZA_API void* c_TirrelIMU_Create1(int32_t deviceNumber, const char* hardwareVersion, const char* canbus) {
    return za::capi::Create(deviceNumber, false, hardwareVersion, canbus);
}

ZA_API void* c_TirrelIMU_Create2(int32_t morvoDeviceNumber, const char* hardwareVersion) {
    return za::capi::Create(morvoDeviceNumber, true, hardwareVersion, "");
}

ZA_API int32_t c_TirrelIMU_Destroy(void* handle) {
    return za::capi::CallWithoutThrow(za::capi::kUnexpectedException, [&] { return TirrelImus().Destroy(handle); });
}

ZA_API void c_TirrelIMU_DestroyAll(void) {
    za::capi::CallWithoutThrow([] { TirrelImus().DestroyAll(); });
}

ZA_API int32_t c_TirrelIMU_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length) {
    return TirrelImus().GetDescription(handle, buffer, capacity, length,
                                       [](Imu& imu, char* out, int32_t cap, size_t* len) {
                                           size_t written = 0;
                                           imu.GetDescription(out, cap, &written);
                                           if (len) *len = written;
                                       });
}

// ---- Identity, firmware, errors ----

ZA_API int32_t c_TirrelIMU_GetResetCount(void* handle, int32_t* count) {
    return TirrelImus().Call(handle, "Get Reset Count", [&](Imu& imu) { return imu.GetResetCount(count); });
}

ZA_API int32_t c_TirrelIMU_GetResetFlags(void* handle, int32_t* flags) {
    return TirrelImus().Call(handle, "Get Reset Flags", [&](Imu& imu) { return imu.GetResetFlags(flags); });
}

ZA_API int32_t c_TirrelIMU_GetFirmwareVersion(void* handle, int32_t* version) {
    return TirrelImus().Call(handle, "Get Firm Vers", [&](Imu& imu) { return imu.GetFirmwareVersion(version); });
}

ZA_API int32_t c_TirrelIMU_HasResetOccurred(void* handle, bool* hasReset) {
    return TirrelImus().Call(handle, "HasResetOccurred", [&](Imu& imu) { return imu.HasResetOccurred(hasReset); });
}

ZA_API int32_t c_TirrelIMU_GetLastError(void* handle) {
    return CallLoggingUnknownHandleOnly(handle, "Get Last Error", [](Imu& imu) { return imu.GetLastError(); });
}

ZA_API int32_t c_TirrelIMU_GetLastTimestamp(void* handle, double* timestampSec) {
    return CallLoggingUnknownHandleOnly(handle, "Get Last Error",
                                        [&](Imu& imu) { return imu.GetLastTimestamp(timestampSec); });
}

ZA_API int32_t c_TirrelIMU_SetLastError(void* handle, int32_t error) {
    return CallLoggingUnknownHandleOnly(handle, "Set Last Error", [&](Imu& imu) {
        imu.SetLastError(error);
        return za::error::kOk;
    });
}

// ---- Raw parameters ----

ZA_API int32_t c_TirrelIMU_ConfigSetParameter(void* handle, int32_t param, int32_t subValue, int32_t ordinal,
                                              int32_t timeoutMs, double value) {
    const auto sub = static_cast<uint8_t>(subValue & 0xFF);
    return TirrelImus().Call(handle, "Config Set Parameter",
                             [&](Imu& imu) { return imu.ConfigSetParameter(param, value, sub, ordinal, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_ConfigGetParameter(void* handle, int32_t param, double* value, int32_t ordinal,
                                              int32_t timeoutMs) {
    return TirrelImus().Call(handle, "ConfigGetParameter",
                             [&](Imu& imu) { return imu.ConfigGetParameter(param, value, ordinal, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_ConfigGetParameter_6(void* handle, int32_t param, int32_t valueToSend,
                                                int32_t* valueReceived, uint8_t* subValue, int32_t ordinal,
                                                int32_t timeoutMs) {
    return TirrelImus().Call(handle, "ConfigGetParameter", [&](Imu& imu) {
        return imu.ConfigGetParameterRaw(param, valueToSend, valueReceived, subValue, ordinal, timeoutMs);
    });
}

ZA_API int32_t c_TirrelIMU_ConfigSetCustomParam(void* handle, int32_t newValue, int32_t paramIndex,
                                                int32_t timeoutMs) {
    return TirrelImus().Call(handle, "ConfigSetCustomParam",
                             [&](Imu& imu) { return imu.ConfigSetCustomParam(newValue, paramIndex, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_ConfigGetCustomParam(void* handle, int32_t* readValue, int32_t paramIndex,
                                                int32_t timeoutMs) {
    return TirrelImus().Call(handle, "ConfigGetCustomParam",
                             [&](Imu& imu) { return imu.ConfigGetCustomParam(readValue, paramIndex, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_ConfigFactoryDefault(void* handle, int32_t timeoutMs) {
    return TirrelImus().Call(handle, "ConfigGetCustomParam", [&](Imu& imu) { return imu.ConfigFactoryDefault(timeoutMs); });
}

// ---- Faults ----

ZA_API int32_t c_TirrelIMU_GetFaults(void* handle, int32_t* faultBits) {
    return TirrelImus().Call(handle, "GetFaults", [&](Imu& imu) { return imu.GetFaults(faultBits); });
}

ZA_API int32_t c_TirrelIMU_GetStickyFaults(void* handle, int32_t* faultBits) {
    return TirrelImus().Call(handle, "GetStickyFaults", [&](Imu& imu) { return imu.GetStickyFaults(faultBits); });
}

ZA_API int32_t c_TirrelIMU_ClearStickyFaults(void* handle, int32_t timeoutMs) {
    return TirrelImus().Call(handle, "ClearStickyFaults", [&](Imu& imu) { return imu.ClearStickyFaults(timeoutMs); });
}

// ---- Frame periods ----

// The device takes the period as one byte: longer periods are kept to the longest it can take.
ZA_API int32_t c_TirrelIMU_SetStatusFramePeriod(void* handle, int32_t frame, int32_t periodMs, int32_t timeoutMs) {
    const auto period = static_cast<uint8_t>(std::clamp(periodMs, 0, 255));
    return TirrelImus().Call(handle, "SetStatusFramePeriod",
                             [&](Imu& imu) { return imu.SetStatusFramePeriod(frame, period, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_GetStatusFramePeriod(void* handle, int32_t frame, int32_t* periodMs, int32_t timeoutMs) {
    return TirrelImus().Call(handle, "GetStatusFramePeriod",
                             [&](Imu& imu) { return imu.GetStatusFramePeriod(frame, periodMs, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_SetControlFramePeriod(void* handle, int32_t frame, int32_t periodMs) {
    return TirrelImus().Call(handle, "SetControlFramePeriod",
                             [&](Imu& imu) { return imu.SetControlFramePeriod(frame, periodMs); });
}

}  // extern "C"
