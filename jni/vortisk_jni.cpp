// com.zorv.aldrith.sensors.VortiskJNI: each native forwards to its c_Vortisk_* function and logs a
// failure under its own method name.

#include <cstddef>
#include <cstdint>

#include "com_zorv_aldrith_sensors_VortiskJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/vortisk.h"

using namespace zorv::aldrith::jni;

namespace {

// Handed, together with the encoder handle, to the Code, Value and StringOut calls below, so that
// a logged failure can carry the encoder's description. It holds no per-encoder state, so one
// constant serves all handles.
constexpr Origin kVortisk{c_Vortisk_GetDescription, nullptr};

// The getters with one out value and the timeout as their only other argument.
template <typename T, typename CFn>
T Get(JNIEnv* env, jlong handle, const char* label, CFn fn) {
    // T cannot be deduced from the arguments, so each caller names it, and it has to be the exact
    // type the C getter writes through its pointer. The lambda calls fn with the handle and out
    // and nothing else; a getter that also needs a timeout, an index or another default calls
    // Value itself or uses the macro further down.
    return Value<T>(env, kVortisk, handle, label, T{}, [&](T* out) { return fn(ToHandle(handle), out); });
}

}  // namespace

extern "C" {

// ---- Lifecycle ----

// A null bus name is the default bus, as for the C function.
JNIEXPORT jlong JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_Create(JNIEnv* env, jclass, jint deviceNumber,
                                                                        jstring canbus) {
    // No encoder exists yet to describe, so this goes through Forward, which needs no origin or
    // label, instead of Code. The stated jlong return type fixes the result type whatever
    // FromHandle yields.
    return Forward([&]() -> jlong {
        // The characters belong to this local, so it has to stay alive until c_Vortisk_Create1 has
        // returned. A null string is deliberately let through, unlike the unit name in
        // ConfigFeedbackCoefficient.
        const UtfChars bus(env, canbus);
        return FromHandle(c_Vortisk_Create1(deviceNumber, bus.get()));
    });
}

// The description is fetched after the encoder is gone, so a failure here carries the empty origin.
JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_Destroy(JNIEnv* env, jclass, jlong handle) {
    // The lambda's return value is the status code that Code judges, and Java receives it as the
    // jint. The label repeats the Java method name by hand, so it has to change with that name or
    // the log will point to another method.
    return Code(env, kVortisk, handle, "Destroy", [&] { return c_Vortisk_Destroy(ToHandle(handle)); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetLastError(JNIEnv*, jclass, jlong handle) {
    // The error code is the data asked for here, not the outcome of this call. Going through Code
    // would log the encoder's earlier error again as a failure of GetLastError, so Forward is
    // used, with kUnexpectedException as its second argument.
    return Forward([&] { return c_Vortisk_GetLastError(ToHandle(handle)); }, zorv::aldrith::error::kUnexpectedException);
}

JNIEXPORT jstring JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetLastUnitString(JNIEnv* env, jclass,
                                                                                     jlong handle) {
    // StringOut owns the buffer and tells the lambda how much room it has; the lambda only fills
    // it and returns the status.
    return StringOut(env, kVortisk, handle, "GetLastUnitString", [&](char* buffer, int32_t capacity) {
        // The C function requires somewhere to write the length, but the value ends with this
        // lambda. StringOut sees just the buffer and the returned code.
        int32_t length = 0;
        return c_Vortisk_GetLastUnitString(ToHandle(handle), buffer, capacity, &length);
    });
}

JNIEXPORT jdouble JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetLastTimestamp(JNIEnv* env, jclass, jlong handle) {
    return Get<double>(env, handle, "GetLastTimestamp", c_Vortisk_GetLastTimestamp);
}

// ---- Status ----

JNIEXPORT jdouble JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetBusVoltage(JNIEnv* env, jclass, jlong handle) {
    return Get<double>(env, handle, "GetBusVoltage", c_Vortisk_GetBusVoltage);
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetMagnetFieldStrength(JNIEnv* env, jclass,
                                                                                       jlong handle) {
    // The template argument is int32_t and not jint because the C getter takes an int32_t pointer.
    // On some platforms jint is a long, and a pointer to that would not convert, while the
    // returned value converts without loss.
    return Get<int32_t>(env, handle, "GetMagnetFieldStrength", c_Vortisk_GetMagnetFieldStrength);
}

JNIEXPORT jdouble JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetPosition(JNIEnv* env, jclass, jlong handle) {
    return Get<double>(env, handle, "GetPosition", c_Vortisk_GetPosition);
}

JNIEXPORT jdouble JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetVelocity(JNIEnv* env, jclass, jlong handle) {
    return Get<double>(env, handle, "GetVelocity", c_Vortisk_GetVelocity);
}

JNIEXPORT jdouble JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetAbsolutePosition(JNIEnv* env, jclass,
                                                                                       jlong handle) {
    return Get<double>(env, handle, "GetAbsolutePosition", c_Vortisk_GetAbsolutePosition);
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetFaults(JNIEnv* env, jclass, jlong handle) {
    // The faults come back as one integer that is not decoded on this side, so the Java caller has
    // to interpret it.
    return Get<int32_t>(env, handle, "GetFaults", c_Vortisk_GetFaults);
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetStickyFaults(JNIEnv* env, jclass, jlong handle) {
    return Get<int32_t>(env, handle, "GetStickyFaults", c_Vortisk_GetStickyFaults);
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ClearStickyFaults(JNIEnv* env, jclass, jlong handle,
                                                                                  jint timeoutMs) {
    // The timeout is passed on in milliseconds as given, with no range check or default applied
    // here.
    return Code(env, kVortisk, handle, "ClearStickyFaults",
                [&] { return c_Vortisk_ClearStickyFaults(ToHandle(handle), timeoutMs); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetFirmwareVersion(JNIEnv* env, jclass, jlong handle) {
    // Calls Value directly because Get would pass zero as the default. Here it is -1, which keeps
    // a missing version apart from a version number of 0.
    return Value<int32_t>(env, kVortisk, handle, "GetFirmwareVersion", -1,
                          [&](int32_t* out) { return c_Vortisk_GetFirmwareVersion(ToHandle(handle), out); });
}

JNIEXPORT jboolean JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_HasResetOccurred(JNIEnv* env, jclass,
                                                                                     jlong handle) {
    // The C getter writes a C++ bool, while jboolean is an unsigned 8-bit integer, so the value is
    // read as bool and then mapped explicitly. The default bool{} is false and so becomes
    // JNI_FALSE.
    return Get<bool>(env, handle, "HasResetOccurred", c_Vortisk_HasResetOccurred) ? JNI_TRUE : JNI_FALSE;
}

// ---- Position ----

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_SetPosition(JNIEnv* env, jclass, jlong handle,
                                                                            jint timeoutMs, jdouble newPosition) {
    // The timeout comes before the position, in the Java signature as well as in the C call.
    // Integers and doubles convert to each other silently, so a swap would compile: timeoutMs 50
    // and newPosition 90.5 would turn into position 50 with a timeout of 90.
    return Code(env, kVortisk, handle, "SetPosition",
                [&] { return c_Vortisk_SetPosition(ToHandle(handle), timeoutMs, newPosition); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_SetPositionToAbsolute(JNIEnv* env, jclass, jlong handle,
                                                                                      jint timeoutMs) {
    // Takes no position from Java, in contrast to SetPosition; the timeout is the only value sent
    // along with the handle.
    return Code(env, kVortisk, handle, "SetPositionToAbsolute",
                [&] { return c_Vortisk_SetPositionToAbsolute(ToHandle(handle), timeoutMs); });
}

// ---- Configuration ----

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigSensorDirection(JNIEnv* env, jclass, jlong handle,
                                                                                      jint direction, jint timeoutMs) {
    // The direction is a plain integer at this boundary. An unlisted value is not caught here but
    // reaches the C function, whose status code is then returned.
    return Code(env, kVortisk, handle, "ConfigSensorDirection",
                [&] { return c_Vortisk_ConfigSensorDirection(ToHandle(handle), direction, timeoutMs); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigVelocityMeasurementPeriod(JNIEnv* env, jclass,
                                                                                                jlong handle,
                                                                                                jint period,
                                                                                                jint timeoutMs) {
    // The period and the timeout are both jint, so the compiler cannot notice if they change
    // places; keep the setting first and the timeout last.
    return Code(env, kVortisk, handle, "ConfigVelocityMeasurementPeriod",
                [&] { return c_Vortisk_ConfigVelocityMeasurementPeriod(ToHandle(handle), period, timeoutMs); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigVelocityMeasurementWindow(JNIEnv* env, jclass,
                                                                                                jlong handle,
                                                                                                jint windowSize,
                                                                                                jint timeoutMs) {
    // The window size is forwarded as given, without rounding or limiting, so what Java passes is
    // what the C function judges.
    return Code(env, kVortisk, handle, "ConfigVelocityMeasurementWindow",
                [&] { return c_Vortisk_ConfigVelocityMeasurementWindow(ToHandle(handle), windowSize, timeoutMs); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigAbsoluteSensorRange(JNIEnv* env, jclass,
                                                                                          jlong handle, jint range,
                                                                                          jint timeoutMs) {
    return Code(env, kVortisk, handle, "ConfigAbsoluteSensorRange",
                [&] { return c_Vortisk_ConfigAbsoluteSensorRange(ToHandle(handle), range, timeoutMs); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigMagnetOffset(JNIEnv* env, jclass, jlong handle,
                                                                                   jint timeoutMs,
                                                                                   jdouble offsetDegrees) {
    // Here the timeout precedes the setting, the reverse of the integer Config calls above. The
    // double goes last, as in SetPosition, so do not copy the argument order from a neighbouring
    // method.
    return Code(env, kVortisk, handle, "ConfigMagnetOffset",
                [&] { return c_Vortisk_ConfigMagnetOffset(ToHandle(handle), timeoutMs, offsetDegrees); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigSensorInitializationStrategy(JNIEnv* env, jclass,
                                                                                                   jlong handle,
                                                                                                   jint strategy,
                                                                                                   jint timeoutMs) {
    return Code(env, kVortisk, handle, "ConfigSensorInitializationStrategy",
                [&] { return c_Vortisk_ConfigSensorInitializationStrategy(ToHandle(handle), strategy, timeoutMs); });
}

// A null unit name is -2, logged, with nothing sent.
JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigFeedbackCoefficient(
    JNIEnv* env, jclass, jlong handle, jstring unitString, jint timeBase, jint timeoutMs, jdouble coefficient) {
    // WithUtf runs inside Code's lambda so that its -2 for a null unit name becomes the lambda's
    // result and is logged like any other failure. With the nesting reversed, the null case would
    // return before Code was reached.
    return Code(env, kVortisk, handle, "ConfigFeedbackCoefficient", [&] {
        // The unit pointer is handed to the inner lambda for the length of that call, so the C
        // function has to be called in there and the pointer must not be kept.
        return WithUtf(env, unitString, [&](const char* unit) {
            return c_Vortisk_ConfigFeedbackCoefficient(ToHandle(handle), unit, timeBase, timeoutMs, coefficient);
        });
    });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigSetParameter(JNIEnv* env, jclass, jlong handle,
                                                                                   jint param, jint subValue,
                                                                                   jint ordinal, jint timeoutMs,
                                                                                   jdouble value) {
    return Code(env, kVortisk, handle, "ConfigSetParameter", [&] {
        // Four integers stand in a row (param, subValue, ordinal, timeoutMs), so a wrong order
        // compiles without a warning. The double value again comes last, after the timeout.
        return c_Vortisk_ConfigSetParameter(ToHandle(handle), param, subValue, ordinal, timeoutMs, value);
    });
}

JNIEXPORT jdouble JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigGetParameter(JNIEnv* env, jclass, jlong handle,
                                                                                      jint param, jint ordinal,
                                                                                      jint timeoutMs) {
    return Value<double>(env, kVortisk, handle, "ConfigGetParameter", 0.0, [&](double* out) {
        // The out pointer sits between param and ordinal, where the setter has its subValue, which
        // is why neither Get nor the timeout macro fits. There is no subValue to pass when
        // reading.
        return c_Vortisk_ConfigGetParameter(ToHandle(handle), param, out, ordinal, timeoutMs);
    });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigSetCustomParam(JNIEnv* env, jclass, jlong handle,
                                                                                     jint newValue, jint paramIndex,
                                                                                     jint timeoutMs) {
    // The new value comes before the index. Both are jint: with newValue 7 and paramIndex 1,
    // swapping them would ask for value 1 at index 7.
    return Code(env, kVortisk, handle, "ConfigSetCustomParam",
                [&] { return c_Vortisk_ConfigSetCustomParam(ToHandle(handle), newValue, paramIndex, timeoutMs); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigGetCustomParam(JNIEnv* env, jclass, jlong handle,
                                                                                     jint paramIndex, jint timeoutMs) {
    return Value<int32_t>(env, kVortisk, handle, "ConfigGetCustomParam", 0, [&](int32_t* out) {
        // The out pointer takes the place of newValue in the setter, so the index and the timeout
        // keep the same order in both calls.
        return c_Vortisk_ConfigGetCustomParam(ToHandle(handle), out, paramIndex, timeoutMs);
    });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigFactoryDefault(JNIEnv* env, jclass, jlong handle,
                                                                                     jint timeoutMs) {
    return Code(env, kVortisk, handle, "ConfigFactoryDefault",
                [&] { return c_Vortisk_ConfigFactoryDefault(ToHandle(handle), timeoutMs); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_SetStatusFramePeriod(JNIEnv* env, jclass, jlong handle,
                                                                                     jint frame, jint periodMs,
                                                                                     jint timeoutMs) {
    // Two millisecond values follow each other: first the period to set, then the time allowed for
    // the call. With periodMs 20 and timeoutMs 50, the frame is asked to repeat every 20 ms.
    return Code(env, kVortisk, handle, "SetStatusFramePeriod",
                [&] { return c_Vortisk_SetStatusFramePeriod(ToHandle(handle), frame, periodMs, timeoutMs); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_GetStatusFramePeriod(JNIEnv* env, jclass, jlong handle,
                                                                                     jint frame, jint timeoutMs) {
    return Value<int32_t>(env, kVortisk, handle, "GetStatusFramePeriod", 0, [&](int32_t* out) {
        // Reads the period of the one frame named, so the frame goes in before the out pointer.
        // This extra argument keeps the method out of the macro below.
        return c_Vortisk_GetStatusFramePeriod(ToHandle(handle), frame, out, timeoutMs);
    });
}

// ---- Configuration read back ----

#define ZA_VORTISK_TIMEOUT_GETTER(JType, CType, Method)                                                          \
    JNIEXPORT JType JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_##Method(JNIEnv* env, jclass, jlong handle, \
                                                                              jint timeoutMs) {                  \
        return Value<CType>(env, kVortisk, handle, #Method, CType{},                                             \
                            [&](CType* out) { return c_Vortisk_##Method(ToHandle(handle), out, timeoutMs); });   \
    }

// The macro uses Method three times: in the exported JNI symbol, as the log label and in the
// c_Vortisk_ function name, so all three have to match exactly. This line exports
// ConfigGetVelocityMeasurementPeriod, which calls c_Vortisk_ConfigGetVelocityMeasurementPeriod
// with the handle, an int32_t pointer and the timeout, and starts from int32_t{}, which is 0.
// JType is what Java receives and CType is what the C function writes.
ZA_VORTISK_TIMEOUT_GETTER(jint, int32_t, ConfigGetVelocityMeasurementPeriod)
ZA_VORTISK_TIMEOUT_GETTER(jint, int32_t, ConfigGetVelocityMeasurementWindow)
ZA_VORTISK_TIMEOUT_GETTER(jint, int32_t, ConfigGetAbsoluteSensorRange)
ZA_VORTISK_TIMEOUT_GETTER(jdouble, double, ConfigGetMagnetOffset)
ZA_VORTISK_TIMEOUT_GETTER(jint, int32_t, ConfigGetSensorDirection)
ZA_VORTISK_TIMEOUT_GETTER(jint, int32_t, ConfigGetSensorInitializationStrategy)
ZA_VORTISK_TIMEOUT_GETTER(jdouble, double, ConfigGetFeedbackCoefficient)
ZA_VORTISK_TIMEOUT_GETTER(jint, int32_t, ConfigGetFeedbackTimeBase)
#undef ZA_VORTISK_TIMEOUT_GETTER

JNIEXPORT jstring JNICALL Java_com_zorv_aldrith_sensors_VortiskJNI_ConfigGetFeedbackUnitString(JNIEnv* env, jclass,
                                                                                               jlong handle,
                                                                                               jint timeoutMs) {
    // A text result needs a buffer and a capacity, so this getter is written out instead of using
    // the macro.
    return StringOut(env, kVortisk, handle, "ConfigGetFeedbackUnitString", [&](char* buffer, int32_t capacity) {
        int32_t length = 0;
        // As in GetLastUnitString, the length is written but not passed on; the timeout follows it
        // as the last argument.
        return c_Vortisk_ConfigGetFeedbackUnitString(ToHandle(handle), buffer, capacity, &length, timeoutMs);
    });
}

}  // extern "C"
