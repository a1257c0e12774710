// Motor-controller current limits. The supply and stator limits travel as a 4-entry array:
// [0] enable (any value but 0.0 is on), [1] limit, [2] trigger threshold current (amperes),
// [3] trigger threshold time (seconds).

#include <array>

#include "capi/mot_controller_registry.h"
#include "platform/string_util.h"
#include "zorv_aldrith/mot_controller.h"

namespace {

using zorv::aldrith::ErrorCode;
using zorv::aldrith::capi::MotControllers;
using zorv::aldrith::motorcontrol::lowlevel::CurrentLimitConfiguration;
using Mc = zorv::aldrith::capi::MotControllerObject;

// Exposes a motor controller's current limits to C callers. The peak and continuous calls forward
// plain integers, while the supply and stator calls turn a double array into a
// CurrentLimitConfiguration on the way in and back into an array on the way out. Device access
// goes through MotControllers().Call, which takes the handle, a log label and a lambda whose error
// code becomes the result. The two templates hold the steps that supply and stator share, and each
// exported function adds just its own device method and timeout through a lambda.
constexpr int kCurrentLimitEntries = 4;

// Reads no more than the record holds, however large the caller's count.
CurrentLimitConfiguration ConfigurationFromArray(const double* params, int count) {
    // Value-initialised, so entries the caller left out are 0.0. With count 2 and {1.0, 40.0} the
    // result is enabled, limit 40.0, and both thresholds 0.0.
    std::array<double, kCurrentLimitEntries> entries{};
    // The count test also covers zero and negative counts: the loop never runs, params is not read
    // and may be null, and the result is a disabled, all-zero configuration.
    for (int i = 0; i < count && i < kCurrentLimitEntries; ++i) entries[i] = params[i];
    CurrentLimitConfiguration config;
    config.enable = entries[0] != 0.0;
    config.currentLimit = entries[1];
    config.triggerThresholdCurrent = entries[2];
    config.triggerThresholdTime = entries[3];
    return config;
}

// Must list the fields in the same order as ConfigurationFromArray reads them. Enable is
// normalised: an entry of 5.0 turned into a configuration and back comes out as 1.0.
std::array<double, kCurrentLimitEntries> ArrayFromConfiguration(const CurrentLimitConfiguration& config) {
    return {config.enable ? 1.0 : 0.0, config.currentLimit, config.triggerThresholdCurrent,
            config.triggerThresholdTime};
}

// The lambda passed as configure carries the timeout, so this template needs to know nothing of
// the device method beyond its taking a configuration.
template <typename Configure>
int32_t ConfigCurrentLimit(void* handle, const char* label, const double* params, int32_t count,
                           Configure&& configure) {
    // Tested before the array is read and before the handle is used. A null array with count 0
    // passes and sends the all-zero, disabled configuration.
    if (params == nullptr && count > 0) return zorv::aldrith::error::kInvalidParam;
    const CurrentLimitConfiguration config = ConfigurationFromArray(params, count);
    return MotControllers().Call(handle, label, [&](Mc& m) { return configure(m, config); });
}

// Both getters log under one label, as the device reads the same four parameters for either. Like
// every getter, a bad handle or a missing output writes nothing.
template <typename Read>
int32_t ConfigGetCurrentLimit(void* handle, double* out, int32_t* count, int32_t capacity, Read&& read) {
    // Both out and count are repeated after the lambda so that Call knows them as outputs; the
    // lambda itself dereferences count without a null test.
    return MotControllers().Call(
        handle, "ConfigBrakeCurrentLimit",
        [&](Mc& m) {
            CurrentLimitConfiguration config;
            const ErrorCode code = read(m, &config);
            // Conversion and copy run whatever code the read returned, so a caller must check the
            // result before using the values.
            const auto values = ArrayFromConfiguration(config);
            *count = zorv::aldrith::string_util::safe_copyDoubles(out, values.data(), capacity, kCurrentLimitEntries);
            return code;
        },
        out, count);
}

}  // namespace

extern "C" {

ZA_API int32_t c_MotController_ConfigPeakCurrentLimit(void* handle, int32_t value, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigPeakCurrentLimit",
                                 [&](Mc& m) { return m.ConfigPeakCurrentLimit(value, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigPeakCurrentDuration(void* handle, int32_t value, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigPeakCurrentDuration(",
                                 [&](Mc& m) { return m.ConfigPeakCurrentDuration(value, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigContinuousCurrentLimit(void* handle, int32_t value, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigContinuousCurrentLimit",
                                 [&](Mc& m) { return m.ConfigContinuousCurrentLimit(value, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigSupplyCurrentLimit(void* handle, const double* params, int32_t count,
                                                        int32_t timeoutMs) {
    return ConfigCurrentLimit(handle, "ConfigSupplyCurrentLimit", params, count,
                              [&](Mc& m, const auto& config) { return m.ConfigSupplyCurrentLimit(config, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigStatorCurrentLimit(void* handle, const double* params, int32_t count,
                                                        int32_t timeoutMs) {
    return ConfigCurrentLimit(handle, "ConfigStatorCurrentLimit", params, count,
                              [&](Mc& m, const auto& config) { return m.ConfigStatorCurrentLimit(config, timeoutMs); });
}

// Sends the switch alone, with no limit or thresholds. ConfigSupplyCurrentLimit sends all four
// fields, so its entry 0 sets enable as well.
ZA_API int32_t c_MotController_ConfigSupplyCurrentLimitEnable(void* handle, bool enable, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigSupplyCurrentLimitEnable",
                                 [&](Mc& m) { return m.ConfigSupplyCurrentLimitEnable(enable, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigStatorCurrentLimitEnable(void* handle, bool enable, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigStatorCurrentLimitEnable",
                                 [&](Mc& m) { return m.ConfigStatorCurrentLimitEnable(enable, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigGetSupplyCurrentLimit(void* handle, double* out, int32_t* count, int32_t capacity,
                                                           int32_t timeoutMs) {
    // The helper supplies the configuration to fill, and the timeout is captured here because the
    // helper has no parameter for it.
    return ConfigGetCurrentLimit(handle, out, count, capacity, [&](Mc& m, CurrentLimitConfiguration* config) {
        return m.ConfigGetSupplyCurrentLimit(config, timeoutMs);
    });
}

ZA_API int32_t c_MotController_ConfigGetStatorCurrentLimit(void* handle, double* out, int32_t* count, int32_t capacity,
                                                           int32_t timeoutMs) {
    return ConfigGetCurrentLimit(handle, out, count, capacity, [&](Mc& m, CurrentLimitConfiguration* config) {
        return m.ConfigGetStatorCurrentLimit(config, timeoutMs);
    });
}

}  // extern "C"
