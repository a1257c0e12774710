// Motor-controller handles: create, destroy, description, identity, firmware, last error and the
// raw parameter calls.

#include <memory>

#include "capi/call_without_throw.h"
#include "capi/destroy_all.h"
#include "capi/mot_controller_registry.h"
#include "lowlevel/mot_controller_factory.h"
#include "zorv_aldrith/mot_controller.h"

namespace zorv::aldrith::capi {

HandleRegistry<MotControllerObject>& MotControllers() {
    static auto* registry = [] {
        auto* created = new HandleRegistry<MotControllerObject>(&c_MotController_GetDescription);
        // The library stop destroys every motor controller.
        RegisterFamilyDestroyAll(DestroyAllFamily::MotorControllers, &c_MotController_DestroyAll);
        return created;
    }();
    return *registry;
}

namespace {

// Construction happens before the registry is touched; nothing may escape the C boundary.
template <typename Make>
void* Register(Make&& make) {
    try {
        return MotControllers().Create(make());
    } catch (...) {
        return nullptr;
    }
}

}  // namespace
}  // namespace zorv::aldrith::capi

using zorv::aldrith::capi::MotControllers;
using Mc = zorv::aldrith::capi::MotControllerObject;
namespace ll = zorv::aldrith::motorcontrol::lowlevel;

extern "C" {

ZA_API void* c_MotController_Create1(int32_t baseArbId) {
    return zorv::aldrith::capi::Register([&] { return ll::CreateMotControllerLowLevelFromArbId(baseArbId); });
}

ZA_API void* c_MotController_Create2(int32_t deviceNumber, const char* model, const char* canbus) {
    return zorv::aldrith::capi::Register(
        [&] { return ll::CreateMotControllerLowLevel(deviceNumber & 0xFF, model, canbus); });
}

ZA_API int32_t c_MotController_Destroy(void* handle) {
    return zorv::aldrith::capi::CallWithoutThrow(zorv::aldrith::capi::kUnexpectedException,
                                                 [&] { return MotControllers().Destroy(handle); });
}

ZA_API void c_MotController_DestroyAll(void) {
    zorv::aldrith::capi::CallWithoutThrow([] { MotControllers().DestroyAll(); });
}

ZA_API int32_t c_MotController_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length) {
    return MotControllers().GetDescription(handle, buffer, capacity, length,
                                           [](Mc& m, char* out, int32_t cap, size_t* len) {
                                               size_t written = 0;
                                               m.GetDescription(out, cap, &written);
                                               if (len) *len = written;
                                           });
}

// ---- Identity, firmware, errors ----

ZA_API int32_t c_MotController_GetDeviceNumber(void* handle, int32_t* deviceNumber) {
    return MotControllers().With(handle, [&](Mc& m) { return m.GetDeviceNumber(deviceNumber); });
}

ZA_API int32_t c_MotController_GetBaseID(void* handle, int32_t* baseArbId) {
    return MotControllers().Call(handle, "GetBaseID", [&](Mc& m) {
        *baseArbId = static_cast<int32_t>(m.GetBaseID());
        return 0;
    });
}

ZA_API int32_t c_MotController_GetFirmwareVersion(void* handle, int32_t* version) {
    return MotControllers().Call(handle, "GetFirmwareVersion", [&](Mc& m) { return m.GetFirmwareVersion(version); });
}

ZA_API int32_t c_MotController_HasResetOccurred(void* handle, bool* hasReset) {
    return MotControllers().Call(handle, "HasResetOccurred", [&](Mc& m) { return m.HasResetOccurred(hasReset); });
}

// The device's last error is the answer, not a failure of this call: only an unknown handle logs.
ZA_API int32_t c_MotController_GetLastError(void* handle) {
    bool registered = false;
    const int32_t code = MotControllers().With(handle, [&](Mc& m) {
        registered = true;
        return m.GetLastError();
    });
    if (!registered) MotControllers().Log(handle, "GetLastError", code);
    return code;
}

// Not supported: the device's last error is only ever set by its own operations.
ZA_API int32_t c_MotController_SetLastError(void* handle, int32_t /*error*/) {
    MotControllers().Log(handle, "c_MotController_SetLastError", zorv::aldrith::error::kFeatureNotSupported);
    return zorv::aldrith::error::kFeatureNotSupported;
}

// ---- Raw parameters ----

ZA_API int32_t c_MotController_ConfigSetParameter(void* handle, int32_t param, int32_t subValue, int32_t ordinal,
                                                  int32_t timeoutMs, double value) {
    const auto sub = static_cast<uint8_t>(subValue & 0xFF);
    return MotControllers().Call(handle, "ConfigSetParameter",
                                 [&](Mc& m) { return m.ConfigSetParameter(param, value, sub, ordinal, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigGetParameter(void* handle, int32_t param, double* value, int32_t ordinal,
                                                  int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigGetParameter",
                                 [&](Mc& m) { return m.ConfigGetParameter(param, value, ordinal, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigGetParameter_6(void* handle, int32_t param, int32_t value, int32_t* valueOut,
                                                    uint8_t* subValue, int32_t ordinal, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigGetParameter", [&](Mc& m) {
        return m.ConfigGetParameterRaw(param, value, valueOut, subValue, ordinal, timeoutMs);
    });
}

ZA_API int32_t c_MotController_ConfigSetCustomParam(void* handle, int32_t value, int32_t paramIndex,
                                                    int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigSetCustomParam",
                                 [&](Mc& m) { return m.ConfigSetCustomParam(value, paramIndex, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigGetCustomParam(void* handle, int32_t* value, int32_t paramIndex,
                                                    int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigGetCustomParam",
                                 [&](Mc& m) { return m.ConfigGetCustomParam(value, paramIndex, timeoutMs); });
}

}  // extern "C"
