// Motor-controller handles: create, destroy, description, identity, firmware, last error and the
// raw parameter calls.

#include "capi/mot_controller_registry.h"
#include "capi/unknown_handle_only.h"
#include "lowlevel/mot_controller_factory.h"

using zorv::aldrith::capi::DeviceLock;
using zorv::aldrith::capi::MotControllers;
using Mc = zorv::aldrith::capi::MotControllerObject;
namespace ll = zorv::aldrith::motorcontrol::lowlevel;

extern "C" {

// Gives C callers motor-controller handles and the basic calls on them. Both create functions hand
// the registry a factory lambda, which receives a DeviceLock and passes its address on to the
// low-level factory, so the controller is built with the lock the registry supplies. The handle
// that comes back is what the other calls take, up to Destroy or DestroyAll. Most of them run a
// lambda on the controller through Call and return its code, and getters name their output
// pointers again after the lambda so that the registry knows them as outputs.
ZA_API void* c_MotController_Create1(int32_t baseArbId) {
    return MotControllers().Create(
        "Create1", [&](DeviceLock& lock) { return ll::CreateMotControllerLowLevelFromArbId(baseArbId, &lock); });
}

ZA_API void* c_MotController_Create2(int32_t deviceNumber, const char* model, const char* canbus) {
    return MotControllers().Create("Create2", [&](DeviceLock& lock) {
        // The cast keeps the low eight bits of deviceNumber, so 0 to 255 pass unchanged while 257
        // would reach the factory as 1.
        return ll::CreateMotControllerLowLevel(static_cast<uint8_t>(deviceNumber), model, canbus, &lock);
    });
}

ZA_API int32_t c_MotController_Destroy(void* handle) { return MotControllers().Destroy(handle); }

ZA_API void c_MotController_DestroyAll(void) { MotControllers().DestroyAll(); }

ZA_API int32_t c_MotController_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length) {
    return MotControllers().GetDescription(handle, buffer, capacity, length);
}

// ---- Identity, firmware, errors ----

ZA_API int32_t c_MotController_GetDeviceNumber(void* handle, int32_t* deviceNumber) {
    return MotControllers().With(
        handle, "GetDeviceNumber", [&](Mc& m) { return m.GetDeviceNumber(deviceNumber); }, deviceNumber);
}

ZA_API int32_t c_MotController_GetBaseID(void* handle, int32_t* baseArbId) {
    // GetBaseID returns the ID itself rather than an error code, so the lambda stores it and
    // supplies the code. The store has no null test of its own and relies on baseArbId being
    // listed as an output below.
    return MotControllers().Call(
        handle, "GetBaseID",
        [&](Mc& m) {
            *baseArbId = static_cast<int32_t>(m.GetBaseID());
            return 0;
        },
        baseArbId);
}

ZA_API int32_t c_MotController_GetFirmwareVersion(void* handle, int32_t* version) {
    return MotControllers().Call(
        handle, "GetFirmwareVersion", [&](Mc& m) { return m.GetFirmwareVersion(version); }, version);
}

ZA_API int32_t c_MotController_HasResetOccurred(void* handle, bool* hasReset) {
    return MotControllers().Call(
        handle, "HasResetOccurred", [&](Mc& m) { return m.HasResetOccurred(hasReset); }, hasReset);
}

// The device's last error is the answer, not a failure of this call: only an unknown handle logs.
ZA_API int32_t c_MotController_GetLastError(void* handle) {
    return zorv::aldrith::capi::CallLoggingUnknownHandleOnly(MotControllers(), handle, "GetLastError",
                                                             [](Mc& m) { return m.GetLastError(); });
}

// Not supported: the device's last error is only ever set by its own operations.
ZA_API int32_t c_MotController_SetLastError(void* handle, int32_t /*error*/) {
    // Logs directly instead of going through Call, so no controller method runs, and the result is
    // the same for any handle or error value.
    MotControllers().Log(handle, "c_MotController_SetLastError", zorv::aldrith::error::kFeatureNotSupported);
    return zorv::aldrith::error::kFeatureNotSupported;
}

// ---- Raw parameters ----

ZA_API int32_t c_MotController_ConfigSetParameter(void* handle, int32_t param, int32_t subValue, int32_t ordinal,
                                                  int32_t timeoutMs, double value) {
    // Just the low eight bits go to the device: 255 stays 255, and 256 becomes 0.
    const auto sub = static_cast<uint8_t>(subValue);
    // The device method takes value straight after param, whereas the C signature puts it last.
    // Several arguments convert to one another silently, so a swapped pair would still compile.
    return MotControllers().Call(handle, "ConfigSetParameter",
                                 [&](Mc& m) { return m.ConfigSetParameter(param, value, sub, ordinal, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigGetParameter(void* handle, int32_t param, double* value, int32_t ordinal,
                                                  int32_t timeoutMs) {
    return MotControllers().Call(
        handle, "ConfigGetParameter", [&](Mc& m) { return m.ConfigGetParameter(param, value, ordinal, timeoutMs); },
        value);
}

// Here value is an input and the results come back through valueOut and subValue, unlike the form
// above, where value is the output. Both forms log under the same label, so a log entry alone does
// not tell which one was called.
ZA_API int32_t c_MotController_ConfigGetParameter_6(void* handle, int32_t param, int32_t value, int32_t* valueOut,
                                                    uint8_t* subValue, int32_t ordinal, int32_t timeoutMs) {
    return MotControllers().Call(
        handle, "ConfigGetParameter",
        [&](Mc& m) { return m.ConfigGetParameterRaw(param, value, valueOut, subValue, ordinal, timeoutMs); }, valueOut,
        subValue);
}

// The value comes before the index, in the getter as well. In this setter both are int32_t, so the
// compiler will not notice if they are exchanged.
ZA_API int32_t c_MotController_ConfigSetCustomParam(void* handle, int32_t value, int32_t paramIndex,
                                                    int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigSetCustomParam",
                                 [&](Mc& m) { return m.ConfigSetCustomParam(value, paramIndex, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigGetCustomParam(void* handle, int32_t* value, int32_t paramIndex,
                                                    int32_t timeoutMs) {
    return MotControllers().Call(
        handle, "ConfigGetCustomParam", [&](Mc& m) { return m.ConfigGetCustomParam(value, paramIndex, timeoutMs); },
        value);
}

}  // extern "C"
