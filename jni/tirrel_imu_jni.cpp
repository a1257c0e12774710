// com.zorv.aldrith.sensors.TirrelImuJNI: each native forwards to its c_TirrelIMU_* function; the array
// methods use the helpers at the top.

#include <cstdint>

#include "com_zorv_aldrith_sensors_TirrelImuJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/tirrel_imu.h"

using namespace zorv::aldrith::jni;

namespace {

// Code and Value get this origin with the handle and a label, so a failure can be tied to a device
// description. Creation and destruction go through Forward, which takes no origin.
constexpr Origin kTirrelImu{c_TirrelIMU_GetDescription, nullptr};
// Serves as the minimum array length for three-element results, which include yaw, pitch and roll
// and the tilt angles as well as the x, y, z vectors.
constexpr jsize kXyz = 3;
constexpr jsize kQuaternion = 4;

// A null String is the empty text, as in the C functions.
jlong Create(JNIEnv* env, jint deviceNumber, jstring hardwareVersion, jstring canbus, bool throughMotorController) {
    // The stated return type makes both creation paths hand Java a jlong, whatever type FromHandle
    // yields.
    return Forward([&]() -> jlong {
        // Both UtfChars objects live until the lambda returns, so the pointers from get() stay
        // usable for the whole C call. Building them inside the call's argument list or an inner
        // scope would need the same care.
        const UtfChars version(env, hardwareVersion);
        const UtfChars bus(env, canbus);
        // A device reached through a motor controller has no bus name of its own, so Create2 takes
        // only the number and the version. In that case bus is still constructed, from the null
        // canbus that the Morvo native passes, but is not used.
        return FromHandle(throughMotorController ? c_TirrelIMU_Create2(deviceNumber, version.get())
                                                 : c_TirrelIMU_Create1(deviceNumber, version.get(), bus.get()));
    });
}

// The C function fills the elements of an array of at least minLength elements.
template <typename JArray, typename CFunction>
jint ArrayInto(JNIEnv* env, jlong handle, const char* label, JArray array, jsize minLength, CFunction function) {
    // The order of nesting matters: WithArray runs inside Code, so a code that comes from the
    // array handling is returned through Code under the same label as one from the C function.
    return Code(env, kTirrelImu, handle, label, [&] {
        // The auto* parameter lets one template serve both jdoubleArray and jshortArray. The
        // actual length is ignored because the C function receives only a pointer, so minLength
        // must be at least the number of elements that function writes. With kXyz, for example, it
        // may write elements 0 to 2 and no further.
        return WithArray(env, array, minLength,
                         [&](auto* elements, jsize) { return function(ToHandle(handle), elements); });
    });
}

// Fits C functions of the form (handle, double*), which can be passed by name. One with further
// arguments needs a lambda that puts out in its right place, as in ConfigGetParameter.
template <typename CFunction>
jdouble DoubleValue(JNIEnv* env, jlong handle, const char* label, CFunction function) {
    return Value<double>(env, kTirrelImu, handle, label, 0.0,
                         [&](double* out) { return function(ToHandle(handle), out); });
}

// The int counterpart of DoubleValue, with a start value the caller can choose. It is 0 unless
// given; GetFirmwareVersion is the one caller that gives another.
template <typename CFunction>
jint IntValue(JNIEnv* env, jlong handle, const char* label, CFunction function, int32_t start = 0) {
    return Value<int32_t>(env, kTirrelImu, handle, label, start,
                          [&](int32_t* out) { return function(ToHandle(handle), out); });
}

// General status: the eight values before the last error, in the C order, as doubles.
constexpr jsize kGeneralStatusValues = 8;
// Fused heading: heading, fusing, valid.
constexpr jsize kFusedHeadingValues = 3;

}  // namespace

// The method argument is pasted unchanged onto the class prefix, so it must already be in JNI's
// escaped form, where _1 stands for an underscore in the Java name. JNI_1SetYaw thus ends in
// TirrelImuJNI_JNI_1SetYaw and binds to the Java method JNI_SetYaw. A misspelt name still compiles
// here, and Java finds out only at the first call, with an UnsatisfiedLinkError.
#define ZA_NATIVE(result, method) JNIEXPORT result JNICALL Java_com_zorv_aldrith_sensors_TirrelImuJNI_##method

extern "C" {

// ---- Lifecycle ----

ZA_NATIVE(jlong, JNI_1new_1TirrelImu)(JNIEnv* env, jclass, jint deviceNumber, jstring hardwareVersion, jstring canbus) {
    // False selects Create1, the form that takes the bus name.
    return Create(env, deviceNumber, hardwareVersion, canbus, false);
}

ZA_NATIVE(jlong, JNI_1new_1TirrelImu_1Morvo)(JNIEnv* env, jclass, jint morvoDeviceNumber, jstring hardwareVersion) {
    // The number is that of the motor controller, not of an IMU on the bus. True selects Create2,
    // so the null bus name never reaches the C side.
    return Create(env, morvoDeviceNumber, hardwareVersion, nullptr, true);
}

ZA_NATIVE(jint, JNI_1destroy_1TirrelImu)(JNIEnv*, jclass, jlong handle) {
    // Forward is used rather than Code, so neither an origin nor a label goes along with the
    // handle that is being destroyed. Java must not use the handle again after this call.
    return Forward([&] { return c_TirrelIMU_Destroy(ToHandle(handle)); });
}

// ---- Settings ----

ZA_NATIVE(jint, JNI_1ConfigSetCustomParam)
(JNIEnv* env, jclass, jlong handle, jint newValue, jint paramIndex, jint timeoutMs) {
    // The new value comes before the index, in Java and in C alike. Both are ints, so the compiler
    // would not notice a swap.
    return Code(env, kTirrelImu, handle, "ConfigSetCustomParam",
                [&] { return c_TirrelIMU_ConfigSetCustomParam(ToHandle(handle), newValue, paramIndex, timeoutMs); });
}

ZA_NATIVE(jint, JNI_1ConfigSetParameter)
(JNIEnv* env, jclass, jlong handle, jint param, jint subValue, jint ordinal, jint timeoutMs, jdouble value) {
    return Code(env, kTirrelImu, handle, "ConfigSetParameter", [&] {
        // The four ints go first and the double value last. The matching getter orders its
        // arguments differently, with the output right after param.
        return c_TirrelIMU_ConfigSetParameter(ToHandle(handle), param, subValue, ordinal, timeoutMs, value);
    });
}

ZA_NATIVE(jint, JNI_1ConfigFactoryDefault)(JNIEnv* env, jclass, jlong handle, jint timeoutMs) {
    return Code(env, kTirrelImu, handle, "ConfigFactoryDefault",
                [&] { return c_TirrelIMU_ConfigFactoryDefault(ToHandle(handle), timeoutMs); });
}

ZA_NATIVE(jint, JNI_1SetStatusFramePeriod)
(JNIEnv* env, jclass, jlong handle, jint frame, jint periodMs, jint timeoutMs) {
    return Code(env, kTirrelImu, handle, "SetStatusFramePeriod",
                [&] { return c_TirrelIMU_SetStatusFramePeriod(ToHandle(handle), frame, periodMs, timeoutMs); });
}

ZA_NATIVE(jint, JNI_1SetYaw)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble angleDeg) {
    // The timeout comes before the angle, here and in the other angle setters. C++ converts
    // silently between int and double, so a swapped pair would compile: an angle of 90.5 would
    // arrive as a timeout of 90.
    return Code(env, kTirrelImu, handle, "SetYaw",
                [&] { return c_TirrelIMU_SetYaw(ToHandle(handle), timeoutMs, angleDeg); });
}

ZA_NATIVE(jint, JNI_1AddYaw)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble angleDeg) {
    return Code(env, kTirrelImu, handle, "AddYaw",
                [&] { return c_TirrelIMU_AddYaw(ToHandle(handle), timeoutMs, angleDeg); });
}

ZA_NATIVE(jint, JNI_1SetYawToCompass)(JNIEnv* env, jclass, jlong handle, jint timeoutMs) {
    return Code(env, kTirrelImu, handle, "SetYawToCompass",
                [&] { return c_TirrelIMU_SetYawToCompass(ToHandle(handle), timeoutMs); });
}

ZA_NATIVE(jint, JNI_1SetFusedHeading)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble angleDeg) {
    return Code(env, kTirrelImu, handle, "SetFusedHeading",
                [&] { return c_TirrelIMU_SetFusedHeading(ToHandle(handle), timeoutMs, angleDeg); });
}

ZA_NATIVE(jint, JNI_1AddFusedHeading)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble angleDeg) {
    return Code(env, kTirrelImu, handle, "AddFusedHeading",
                [&] { return c_TirrelIMU_AddFusedHeading(ToHandle(handle), timeoutMs, angleDeg); });
}

ZA_NATIVE(jint, JNI_1SetFusedHeadingToCompass)(JNIEnv* env, jclass, jlong handle, jint timeoutMs) {
    return Code(env, kTirrelImu, handle, "SetFusedHeadingToCompass",
                [&] { return c_TirrelIMU_SetFusedHeadingToCompass(ToHandle(handle), timeoutMs); });
}

ZA_NATIVE(jint, JNI_1SetAccumZAngle)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble angleDeg) {
    return Code(env, kTirrelImu, handle, "SetAccumZAngle",
                [&] { return c_TirrelIMU_SetAccumZAngle(ToHandle(handle), timeoutMs, angleDeg); });
}

ZA_NATIVE(jint, JNI_1SetTemperatureCompensationDisable)
(JNIEnv* env, jclass, jlong handle, jint disable, jint timeoutMs) {
    // The flag is passed on as the int that Java gave, not reduced to 0 or 1.
    return Code(env, kTirrelImu, handle, "SetTemperatureCompensationDisable",
                [&] { return c_TirrelIMU_SetTemperatureCompensationDisable(ToHandle(handle), disable, timeoutMs); });
}

ZA_NATIVE(jint, JNI_1SetCompassDeclination)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble angleDegOffset) {
    return Code(env, kTirrelImu, handle, "SetCompassDeclination",
                [&] { return c_TirrelIMU_SetCompassDeclination(ToHandle(handle), timeoutMs, angleDegOffset); });
}

ZA_NATIVE(jint, JNI_1SetCompassAngle)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble angleDeg) {
    return Code(env, kTirrelImu, handle, "SetCompassAngle",
                [&] { return c_TirrelIMU_SetCompassAngle(ToHandle(handle), timeoutMs, angleDeg); });
}

ZA_NATIVE(jint, JNI_1EnterCalibrationMode)(JNIEnv* env, jclass, jlong handle, jint calMode, jint timeoutMs) {
    return Code(env, kTirrelImu, handle, "EnterCalibrationMode",
                [&] { return c_TirrelIMU_EnterCalibrationMode(ToHandle(handle), calMode, timeoutMs); });
}

ZA_NATIVE(jint, JNI_1SetControlFramePeriod)(JNIEnv* env, jclass, jlong handle, jint frame, jint periodMs) {
    // Unlike SetStatusFramePeriod, this call has no timeout argument, so the period is the last
    // one.
    return Code(env, kTirrelImu, handle, "SetControlFramePeriod",
                [&] { return c_TirrelIMU_SetControlFramePeriod(ToHandle(handle), frame, periodMs); });
}

ZA_NATIVE(jint, JNI_1ClearStickyFaults)(JNIEnv* env, jclass, jlong handle, jint timeoutMs) {
    return Code(env, kTirrelImu, handle, "ClearStickyFaults",
                [&] { return c_TirrelIMU_ClearStickyFaults(ToHandle(handle), timeoutMs); });
}

ZA_NATIVE(jint, JNI_1GetLastError)(JNIEnv* env, jclass, jlong handle) {
    // The stored error is itself the return value of the C function. It therefore goes through
    // Code like the result of any other call, and a nonzero stored error takes the same path as a
    // failure of this call would.
    return Code(env, kTirrelImu, handle, "GetLastError", [&] { return c_TirrelIMU_GetLastError(ToHandle(handle)); });
}

// ---- Values ----

ZA_NATIVE(jdouble, JNI_1ConfigGetParameter)
(JNIEnv* env, jclass, jlong handle, jint param, jint ordinal, jint timeoutMs) {
    // The lambda is needed because the C function expects out between param and ordinal, while
    // DoubleValue supplies only the handle and out. The handle h arrives already converted, so
    // ToHandle is not repeated here.
    return DoubleValue(env, handle, "ConfigGetParameter", [&](void* h, double* out) {
        return c_TirrelIMU_ConfigGetParameter(h, param, out, ordinal, timeoutMs);
    });
}

ZA_NATIVE(jdouble, JNI_1GetYaw)(JNIEnv* env, jclass, jlong handle) {
    // The C function already has the (handle, double*) form, so it is passed by name; the plain
    // getters below do the same.
    return DoubleValue(env, handle, "GetYaw", c_TirrelIMU_GetYaw);
}

ZA_NATIVE(jdouble, JNI_1GetPitch)(JNIEnv* env, jclass, jlong handle) {
    return DoubleValue(env, handle, "GetPitch", c_TirrelIMU_GetPitch);
}

ZA_NATIVE(jdouble, JNI_1GetRoll)(JNIEnv* env, jclass, jlong handle) {
    return DoubleValue(env, handle, "GetRoll", c_TirrelIMU_GetRoll);
}

ZA_NATIVE(jdouble, JNI_1GetAbsoluteCompassHeading)(JNIEnv* env, jclass, jlong handle) {
    return DoubleValue(env, handle, "GetAbsoluteCompassHeading", c_TirrelIMU_GetAbsoluteCompassHeading);
}

ZA_NATIVE(jdouble, JNI_1GetCompassHeading)(JNIEnv* env, jclass, jlong handle) {
    return DoubleValue(env, handle, "GetCompassHeading", c_TirrelIMU_GetCompassHeading);
}

ZA_NATIVE(jdouble, JNI_1GetCompassFieldStrength)(JNIEnv* env, jclass, jlong handle) {
    return DoubleValue(env, handle, "GetCompassFieldStrength", c_TirrelIMU_GetCompassFieldStrength);
}

ZA_NATIVE(jdouble, JNI_1GetTemp)(JNIEnv* env, jclass, jlong handle) {
    return DoubleValue(env, handle, "GetTemp", c_TirrelIMU_GetTemp);
}

ZA_NATIVE(jdouble, JNI_1GetLastTimestamp)(JNIEnv* env, jclass, jlong handle) {
    return DoubleValue(env, handle, "GetLastError", c_TirrelIMU_GetLastTimestamp);
}

ZA_NATIVE(jint, JNI_1ConfigGetCustomParam)(JNIEnv* env, jclass, jlong handle, jint paramIndex, jint timeoutMs) {
    // The output comes directly after the handle here, ahead of the index and the timeout.
    return IntValue(env, handle, "ConfigGetCustomParam", [&](void* h, int32_t* out) {
        return c_TirrelIMU_ConfigGetCustomParam(h, out, paramIndex, timeoutMs);
    });
}

ZA_NATIVE(jint, JNI_1GetUpTime)(JNIEnv* env, jclass, jlong handle) {
    return IntValue(env, handle, "GetUpTime", c_TirrelIMU_GetUpTime);
}

ZA_NATIVE(jint, JNI_1GetState)(JNIEnv* env, jclass, jlong handle) {
    return IntValue(env, handle, "GetState", c_TirrelIMU_GetState);
}

ZA_NATIVE(jint, JNI_1GetResetCount)(JNIEnv* env, jclass, jlong handle) {
    return IntValue(env, handle, "GetResetCount", c_TirrelIMU_GetResetCount);
}

ZA_NATIVE(jint, JNI_1GetResetFlags)(JNIEnv* env, jclass, jlong handle) {
    return IntValue(env, handle, "GetResetFlags", c_TirrelIMU_GetResetFlags);
}

ZA_NATIVE(jint, JNI_1GetFirmwareVersion)(JNIEnv* env, jclass, jlong handle) {
    // With -1 as the start value instead of the default 0, a version that was never filled in does
    // not look like version 0.
    return IntValue(env, handle, "GetFirmwareVersion", c_TirrelIMU_GetFirmwareVersion, -1);
}

ZA_NATIVE(jint, JNI_1GetStatusFramePeriod)(JNIEnv* env, jclass, jlong handle, jint frame, jint timeoutMs) {
    // Here the output sits between the frame and the timeout. Since frame and timeout are both
    // ints, their order has to be checked by eye.
    return IntValue(env, handle, "GetStatusFramePeriod",
                    [&](void* h, int32_t* out) { return c_TirrelIMU_GetStatusFramePeriod(h, frame, out, timeoutMs); });
}

ZA_NATIVE(jint, JNI_1GetFaults)(JNIEnv* env, jclass, jlong handle) {
    return IntValue(env, handle, "GetFaults", c_TirrelIMU_GetFaults);
}

ZA_NATIVE(jint, JNI_1GetStickyFaults)(JNIEnv* env, jclass, jlong handle) {
    return IntValue(env, handle, "GetStickyFaults", c_TirrelIMU_GetStickyFaults);
}

ZA_NATIVE(jboolean, JNI_1HasResetOccurred)(JNIEnv* env, jclass, jlong handle) {
    // DoubleValue and IntValue fix their types, so the bool output calls Value directly and
    // converts the handle itself. The result is then mapped to the two jboolean constants.
    return Value<bool>(env, kTirrelImu, handle, "HasResetOccurred", false,
                       [&](bool* out) { return c_TirrelIMU_HasResetOccurred(ToHandle(handle), out); })
               ? JNI_TRUE
               : JNI_FALSE;
}

// ---- Arrays ----

ZA_NATIVE(jint, JNI_1GetYawPitchRoll)(JNIEnv* env, jclass, jlong handle, jdoubleArray ypr) {
    // The caller's array must have room for three doubles; a longer array is accepted, and only
    // the pointer to its elements goes to the C function.
    return ArrayInto(env, handle, "GetYawPitchRoll", ypr, kXyz, c_TirrelIMU_GetYawPitchRoll);
}

// The same C function as JNI_GetYawPitchRoll, under the same label.
ZA_NATIVE(jint, JNI_1GetYawPitchRoll2)(JNIEnv* env, jclass, jlong handle, jdoubleArray ypr) {
    return ArrayInto(env, handle, "GetYawPitchRoll", ypr, kXyz, c_TirrelIMU_GetYawPitchRoll);
}

ZA_NATIVE(jint, JNI_1Get6dQuaternion)(JNIEnv* env, jclass, jlong handle, jdoubleArray wxyz) {
    // A quaternion needs four elements, so an array sized for the three-axis getters is too short
    // here.
    return ArrayInto(env, handle, "Get6dQuaternion", wxyz, kQuaternion, c_TirrelIMU_Get6dQuaternion);
}

ZA_NATIVE(jint, JNI_1GetGravityVector)(JNIEnv* env, jclass, jlong handle, jdoubleArray xyz) {
    return ArrayInto(env, handle, "GetGravityVector", xyz, kXyz, c_TirrelIMU_GetGravityVector);
}

ZA_NATIVE(jint, JNI_1GetAccumGyro)(JNIEnv* env, jclass, jlong handle, jdoubleArray xyz) {
    return ArrayInto(env, handle, "GetAccumGyro", xyz, kXyz, c_TirrelIMU_GetAccumGyro);
}

ZA_NATIVE(jint, JNI_1GetRawGyro)(JNIEnv* env, jclass, jlong handle, jdoubleArray xyz) {
    return ArrayInto(env, handle, "GetRawGyro", xyz, kXyz, c_TirrelIMU_GetRawGyro);
}

ZA_NATIVE(jint, JNI_1GetAccelerometerAngles)(JNIEnv* env, jclass, jlong handle, jdoubleArray tiltAngles) {
    return ArrayInto(env, handle, "GetAccelerometerAngles", tiltAngles, kXyz, c_TirrelIMU_GetAccelerometerAngles);
}

ZA_NATIVE(jint, JNI_1GetRawMagnetometer)(JNIEnv* env, jclass, jlong handle, jshortArray xyz) {
    // The elements are 16-bit here. ArrayInto deduces that from the jshortArray argument, so the C
    // function gets a pointer to shorts without a cast.
    return ArrayInto(env, handle, "GetRawMagnetometer", xyz, kXyz, c_TirrelIMU_GetRawMagnetometer);
}

ZA_NATIVE(jint, JNI_1GetBiasedMagnetometer)(JNIEnv* env, jclass, jlong handle, jshortArray xyz) {
    return ArrayInto(env, handle, "GetBiasedMagnetometer", xyz, kXyz, c_TirrelIMU_GetBiasedMagnetometer);
}

ZA_NATIVE(jint, JNI_1GetBiasedAccelerometer)(JNIEnv* env, jclass, jlong handle, jshortArray xyz) {
    return ArrayInto(env, handle, "GetBiasedAccelerometer", xyz, kXyz, c_TirrelIMU_GetBiasedAccelerometer);
}

ZA_NATIVE(jint, JNI_1GetGeneralStatus)(JNIEnv* env, jclass, jlong handle, jdoubleArray status) {
    // The C function reports through nine separate pointers, while ArrayInto offers one. This
    // lambda bridges the two by collecting the values in locals and then laying them out in the
    // array.
    return ArrayInto(env, handle, "GetGeneralStatus", status, kGeneralStatusValues, [](void* h, jdouble* out) {
        // Starting at zero keeps the copy below defined: if the C function fails before writing
        // some of its outputs, those elements become 0 rather than indeterminate values.
        int32_t state = 0, currentMode = 0, calibrationError = 0, bootCalibrating = 0, upTime = 0,
                noMotionBiasCount = 0, tempCompensationCount = 0, lastError = 0;
        double tempC = 0;
        // The code is kept rather than tested, so the array elements are written on failure too. A
        // caller has to check the returned code before using them.
        const int32_t code =
            c_TirrelIMU_GetGeneralStatus(h, &state, &currentMode, &calibrationError, &bootCalibrating, &tempC, &upTime,
                                         &noMotionBiasCount, &tempCompensationCount, &lastError);
        // The position in this list is the index Java reads: state is 0, tempC is 4 and
        // tempCompensationCount is 7. The casts are required, because a braced list does not allow
        // an int variable to narrow to double, although each int32_t fits a double exactly.
        // lastError is read but has no slot.
        const double values[kGeneralStatusValues] = {
            double(state), double(currentMode), double(calibrationError),  double(bootCalibrating),
            tempC,         double(upTime),      double(noMotionBiasCount), double(tempCompensationCount)};
        // The bound is the same constant that was passed as the minimum length, so the loop cannot
        // run past an array that met it. A ninth value would need the constant raised as well.
        for (jsize i = 0; i < kGeneralStatusValues; ++i) out[i] = values[i];
        return code;
    });
}

ZA_NATIVE(jint, JNI_1GetFusedHeading)(JNIEnv* env, jclass, jlong handle, jdoubleArray status) {
    return ArrayInto(env, handle, "GetFusedHeading", status, kFusedHeadingValues, [](void* h, jdouble* out) {
        // Zero starts serve the same purpose as in GetGeneralStatus: an output left unwritten
        // reads as 0, thus as not fusing and not valid.
        int32_t isFusing = 0, isValid = 0, lastError = 0;
        double heading = 0;
        // The C function puts the two flags before the heading, but the Java array has the heading
        // first, so the values cannot be written straight through out.
        const int32_t code = c_TirrelIMU_GetFusedHeading2(h, &isFusing, &isValid, &heading, &lastError);
        out[0] = heading;
        // The flags become doubles by assignment. A heading of 90.5 that is fusing but not valid
        // is delivered as 90.5, 1.0, 0.0.
        out[1] = isFusing;
        out[2] = isValid;
        // The elements have been set by now whatever the code says, so only this return value
        // tells Java whether they hold a real reading.
        return code;
    });
}

}  // extern "C"
