// Encoder configuration: the settings the encoder keeps and their read-back.

#include "capi/vortisk_registry.h"
#include "zorv_aldrith/vortisk.h"

using zorv::aldrith::capi::Encoders;
using Encoder = zorv::aldrith::capi::VortiskObject;

extern "C" {

// ---- Settings ----

ZA_API int32_t c_Vortisk_ConfigSensorDirection(void* handle, int32_t bSensorDirection, int32_t timeoutMs) {
    // Zero becomes false and any other number true, so 5 and 1 ask for the same direction. The
    // read-back gives 0 or 1, which means a caller can't compare it directly with the number it
    // passed in.
    return Encoders().Call(handle, "ConfigSensorDirection",
                           [&](Encoder& e) { return e.ConfigSensorDirection(bSensorDirection != 0, timeoutMs); });
}

ZA_API int32_t c_Vortisk_ConfigVelocityMeasurementPeriod(void* handle, int32_t period, int32_t timeoutMs) {
    // A setting has no output pointer, so the lambda is the last argument to Call; the read-backs
    // further down add theirs after it.
    return Encoders().Call(handle, "ConfigVelocityMeasurementPeriod",
                           [&](Encoder& e) { return e.ConfigVelocityMeasurementPeriod(period, timeoutMs); });
}

ZA_API int32_t c_Vortisk_ConfigVelocityMeasurementWindow(void* handle, int32_t windowSize, int32_t timeoutMs) {
    return Encoders().Call(handle, "ConfigVelocityMeasurementWindow",
                           [&](Encoder& e) { return e.ConfigVelocityMeasurementWindow(windowSize, timeoutMs); });
}

ZA_API int32_t c_Vortisk_ConfigAbsoluteSensorRange(void* handle, int32_t absoluteSensorRange, int32_t timeoutMs) {
    return Encoders().Call(handle, "ConfigAbsoluteSensorRange",
                           [&](Encoder& e) { return e.ConfigAbsoluteSensorRange(absoluteSensorRange, timeoutMs); });
}

ZA_API int32_t c_Vortisk_ConfigMagnetOffset(void* handle, int32_t timeoutMs, double offsetDegrees) {
    // Unlike the IMU setters, the encoder object takes the timeout first, in the same order as the
    // export. Both types convert silently, so the IMU order copied to this line would build and
    // send the timeout as the offset.
    return Encoders().Call(handle, "ConfigMagnetOffset",
                           [&](Encoder& e) { return e.ConfigMagnetOffset(timeoutMs, offsetDegrees); });
}

ZA_API int32_t c_Vortisk_ConfigSensorInitializationStrategy(void* handle, int32_t initializationStrategy,
                                                            int32_t timeoutMs) {
    return Encoders().Call(handle, "ConfigSensorInitializationStrategy", [&](Encoder& e) {
        return e.ConfigSensorInitializationStrategy(initializationStrategy, timeoutMs);
    });
}

// Sets three related values in one call, while reading them back takes three: the coefficient, the
// unit string and the time base each have their own ConfigGet function.
ZA_API int32_t c_Vortisk_ConfigFeedbackCoefficient(void* handle, const char* unitString, int32_t sensorTimeBase,
                                                   int32_t timeoutMs, double sensorCoefficient) {
    // unitString is an input, so it isn't listed after the lambda as outputs are; the object
    // receives the pointer just as the caller gave it.
    return Encoders().Call(handle, "ConfigFeedbackCoefficient", [&](Encoder& e) {
        return e.ConfigFeedbackCoefficient(unitString, sensorTimeBase, timeoutMs, sensorCoefficient);
    });
}

ZA_API int32_t c_Vortisk_ConfigFactoryDefault(void* handle, int32_t timeoutMs) {
    return Encoders().Call(handle, "ConfigFactoryDefault",
                           [&](Encoder& e) { return e.ConfigFactoryDefault(timeoutMs); });
}

// ---- Settings read back ----

ZA_API int32_t c_Vortisk_ConfigGetVelocityMeasurementPeriod(void* handle, int32_t* period, int32_t timeoutMs) {
    // The pointer is captured by the lambda and also listed after it, which lets Call see the
    // output as well. Leaving out the second mention would still build.
    return Encoders().Call(
        handle, "ConfigGetVelocityMeasurementPeriod",
        [&](Encoder& e) { return e.ConfigGetVelocityMeasurementPeriod(period, timeoutMs); }, period);
}

ZA_API int32_t c_Vortisk_ConfigGetVelocityMeasurementWindow(void* handle, int32_t* windowSize, int32_t timeoutMs) {
    return Encoders().Call(
        handle, "ConfigGetVelocityMeasurementWindow",
        [&](Encoder& e) { return e.ConfigGetVelocityMeasurementWindow(windowSize, timeoutMs); }, windowSize);
}

ZA_API int32_t c_Vortisk_ConfigGetAbsoluteSensorRange(void* handle, int32_t* absoluteSensorRange, int32_t timeoutMs) {
    return Encoders().Call(
        handle, "ConfigGetAbsoluteSensorRange",
        [&](Encoder& e) { return e.ConfigGetAbsoluteSensorRange(absoluteSensorRange, timeoutMs); },
        absoluteSensorRange);
}

ZA_API int32_t c_Vortisk_ConfigGetMagnetOffset(void* handle, double* offsetDegrees, int32_t timeoutMs) {
    return Encoders().Call(
        handle, "ConfigGetMagnetOffset", [&](Encoder& e) { return e.ConfigGetMagnetOffset(offsetDegrees, timeoutMs); },
        offsetDegrees);
}

ZA_API int32_t c_Vortisk_ConfigGetSensorDirection(void* handle, int32_t* bSensorDirection, int32_t timeoutMs) {
    return Encoders().Call(
        handle, "ConfigGetSensorDirection",
        [&](Encoder& e) {
            // The object reports a bool and the C interface an int32_t, so a local stands between
            // them. It starts as false to give the caller a defined 0 if the object leaves it
            // untouched.
            bool direction = false;
            // The code is held back rather than returned at once, because the output has to be
            // written first, on failure as well as on success.
            const int32_t rc = e.ConfigGetSensorDirection(&direction, timeoutMs);
            *bSensorDirection = direction ? 1 : 0;
            return rc;
        },
        bSensorDirection);
}

ZA_API int32_t c_Vortisk_ConfigGetSensorInitializationStrategy(void* handle, int32_t* initializationStrategy,
                                                               int32_t timeoutMs) {
    return Encoders().Call(
        handle, "ConfigGetSensorInitializationStrategy",
        [&](Encoder& e) { return e.ConfigGetSensorInitializationStrategy(initializationStrategy, timeoutMs); },
        initializationStrategy);
}

ZA_API int32_t c_Vortisk_ConfigGetFeedbackCoefficient(void* handle, double* sensorCoefficient, int32_t timeoutMs) {
    return Encoders().Call(
        handle, "ConfigGetFeedbackCoefficient",
        [&](Encoder& e) { return e.ConfigGetFeedbackCoefficient(sensorCoefficient, timeoutMs); }, sensorCoefficient);
}

// Both unitString and length are outputs and go to Call; capacity is an input passed by value. The
// object fills the int32_t length itself, while c_Vortisk_GetLastUnitString has to convert from
// size_t.
ZA_API int32_t c_Vortisk_ConfigGetFeedbackUnitString(void* handle, char* unitString, int32_t capacity, int32_t* length,
                                                     int32_t timeoutMs) {
    return Encoders().Call(
        handle, "ConfigGetFeedbackUnitString",
        [&](Encoder& e) { return e.ConfigGetFeedbackUnitString(unitString, capacity, length, timeoutMs); }, unitString,
        length);
}

ZA_API int32_t c_Vortisk_ConfigGetFeedbackTimeBase(void* handle, int32_t* sensorTimeBase, int32_t timeoutMs) {
    return Encoders().Call(
        handle, "ConfigGetFeedbackTimeBase",
        [&](Encoder& e) { return e.ConfigGetFeedbackTimeBase(sensorTimeBase, timeoutMs); }, sensorTimeBase);
}

}  // extern "C"
