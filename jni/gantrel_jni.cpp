// com.zorv.aldrith.GantrelJNI: each native forwards to its c_Gantrel_* function.

#include <algorithm>
#include <cstdint>

#include "capi/argument_checks.h"
#include "com_zorv_aldrith_GantrelJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/gantrel.h"

using namespace zorv::aldrith::jni;

namespace {

// Carries calls from Java to the C functions of a device whose handle travels through Java as a
// jlong. JNI_new_Gantrel yields the handle and the other natives take it back. Natives declared
// void run through Void and those that return a result code mostly through Code, while
// single-value getters use Value, which gives the lambda an output pointer so that the reading,
// not the code, becomes the Java result. Arrays are filled in place through WithArray. The origin
// names the device by its description function, not by a fixed text.
constexpr Origin kGantrel{c_Gantrel_GetDescription, nullptr};
// The length GetGeneralInputs hands to WithArray. It is smaller than kPins because
// GeneralInputsInto copes with arrays that hold fewer than all the pins.
constexpr jsize kMinPins = 3;
constexpr int32_t kPins = 11;
constexpr jsize kPulseWidthAndPeriod = 2;

// Yields exactly JNI_TRUE or JNI_FALSE, so that no other byte value reaches Java as a jboolean.
jboolean ToJava(bool value) { return value ? JNI_TRUE : JNI_FALSE; }

// The C call fills a bool array of its own; the Java elements are converted both ways, never read or
// written as bool, and elements beyond the eleven pins keep their values.
int32_t GeneralInputsInto(jlong handle, jboolean* elements, jsize length) {
    // Bounds both copies and the C call: an array of 15 gives 11, so elements 11 to 14 stay as
    // they were, and an array of 5 gives 5. The explicit int32_t is needed because jsize need not
    // be the same type on every platform, and std::min cannot deduce one type from two.
    const int32_t count = std::min<int32_t>(length, kPins);
    bool pins[kPins] = {};
    // Seeding from the Java elements means that a pin the C call does not write goes back with the
    // truth value it came with, instead of turning false.
    for (int32_t i = 0; i < count; ++i) pins[i] = ToBool(elements[i]);
    const int32_t code = c_Gantrel_GetGeneralInputs(ToHandle(handle), pins, count);
    // Runs whatever the code is, so the elements are written back after a failed call too; the
    // code is returned only afterwards.
    for (int32_t i = 0; i < count; ++i) elements[i] = ToJava(pins[i]);
    return code;
}

}  // namespace

// The exported name of a method of the class, "_" in the method name written "_1".
#define ZA_NATIVE(result, method) JNIEXPORT result JNICALL Java_com_zorv_aldrith_GantrelJNI_##method

extern "C" {

// Java knows this method as JNI_new_Gantrel. The exported name has to match the Java declaration,
// or the first call ends in an UnsatisfiedLinkError.
ZA_NATIVE(jlong, JNI_1new_1Gantrel)(JNIEnv*, jclass, jint deviceNumber) {
    return Forward([&] { return FromHandle(c_Gantrel_Create1(deviceNumber)); });
}

// Goes through Forward without origin or label, unlike the configuration calls, and returns the C
// function's code as the Java result. Java still holds the old number afterwards and must not go
// on using it as a live handle.
ZA_NATIVE(jint, JNI_1destroy_1Gantrel)(JNIEnv*, jclass, jlong h) {
    return Forward([&] { return c_Gantrel_Destroy(ToHandle(h)); });
}

// Duty comes before channel here, the reverse of SetPWMOutput. Both are integers, so a swap would
// compile unnoticed. The Java method returns nothing, so the result code goes no further than
// Void.
ZA_NATIVE(void, JNI_1SetLEDOutput)(JNIEnv* env, jclass, jlong h, jint duty, jint channel) {
    Void(env, kGantrel, h, "SetLEDOutput", [&] { return c_Gantrel_SetLEDOutput(ToHandle(h), duty, channel); });
}

ZA_NATIVE(void, JNI_1SetGeneralOutputs)(JNIEnv* env, jclass, jlong h, jint outputBits, jint isOutputBits) {
    Void(env, kGantrel, h, "SetGeneralOutputs",
         [&] { return c_Gantrel_SetGeneralOutputs(ToHandle(h), outputBits, isOutputBits); });
}

ZA_NATIVE(void, JNI_1SetGeneralOutput)(JNIEnv* env, jclass, jlong h, jint pin, jboolean value, jboolean enable) {
    Void(env, kGantrel, h, "SetGeneralOutput",
         [&] { return c_Gantrel_SetGeneralOutput(ToHandle(h), pin, ToBool(value), ToBool(enable)); });
}

// Channel comes first and duty second, in the Java signature and in the C call alike.
ZA_NATIVE(void, JNI_1SetPWMOutput)(JNIEnv* env, jclass, jlong h, jint channel, jint duty) {
    Void(env, kGantrel, h, "SetPWMOutput", [&] { return c_Gantrel_SetPWMOutput(ToHandle(h), channel, duty); });
}

ZA_NATIVE(void, JNI_1EnablePWMOutput)(JNIEnv* env, jclass, jlong h, jint channel, jboolean enable) {
    Void(env, kGantrel, h, "EnablePWMOutput",
         [&] { return c_Gantrel_EnablePWMOutput(ToHandle(h), channel, ToBool(enable)); });
}

// The code from GeneralInputsInto passes out through WithArray to Void, so the array access and
// the C call share one label. The length is passed on because it decides how many pins are asked
// for.
ZA_NATIVE(void, JNI_1GetGeneralInputs)(JNIEnv* env, jclass, jlong h, jbooleanArray allPins) {
    Void(env, kGantrel, h, "GetGeneralInputs", [&] {
        return WithArray(env, allPins, kMinPins,
                         [&](jboolean* elements, jsize length) { return GeneralInputsInto(h, elements, length); });
    });
}

// The false handed to Value also fixes the output type as bool, to match the pointer the C
// function takes; ToJava then converts the result.
ZA_NATIVE(jboolean, JNI_1GetGeneralInput)(JNIEnv* env, jclass, jlong h, jint pin) {
    return ToJava(Value(env, kGantrel, h, "GetGeneralInput", false,
                        [&](bool* out) { return c_Gantrel_GetGeneralInput(ToHandle(h), pin, out); }));
}

// The elements go straight to the C call, since jdouble is a double and needs no conversion,
// unlike the pins above. The call takes no length, so the 2 given to WithArray is the only
// statement of how much room it needs.
ZA_NATIVE(void, JNI_1GetPWMInput)(JNIEnv* env, jclass, jlong h, jint channel, jdoubleArray pulseWidthAndPeriod) {
    Void(env, kGantrel, h, "GetPWMInput", [&] {
        return WithArray(env, pulseWidthAndPeriod, kPulseWidthAndPeriod, [&](jdouble* elements, jsize) {
            return c_Gantrel_GetPWMInput(ToHandle(h), channel, elements);
        });
    });
}

// The device's last error is itself the answer, so it is returned through Forward with no label or
// origin, rather than being handled as the outcome of this call.
ZA_NATIVE(jint, JNI_1GetLastError)(JNIEnv*, jclass, jlong h) {
    return Forward([&] { return c_Gantrel_GetLastError(ToHandle(h)); });
}

// Reads the same C function as GetBusVoltage; only the label differs, so each Java method is
// reported under its own name.
ZA_NATIVE(jdouble, JNI_1GetBatteryVoltage)(JNIEnv* env, jclass, jlong h) {
    return Value(env, kGantrel, h, "GetBatteryVoltage", 0.0,
                 [&](double* out) { return c_Gantrel_GetBusVoltage(ToHandle(h), out); });
}

ZA_NATIVE(jdouble, JNI_1GetBusVoltage)(JNIEnv* env, jclass, jlong h) {
    return Value(env, kGantrel, h, "GetBusVoltage", 0.0,
                 [&](double* out) { return c_Gantrel_GetBusVoltage(ToHandle(h), out); });
}

// Writing int32_t{0} rather than a jint gives Value the exact type the C function writes, since
// jint is a different type on some platforms.
ZA_NATIVE(jint, JNI_1GetQuadraturePosition)(JNIEnv* env, jclass, jlong h) {
    return Value(env, kGantrel, h, "GetQuadraturePosition", int32_t{0},
                 [&](int32_t* out) { return c_Gantrel_GetQuadraturePosition(ToHandle(h), out); });
}

ZA_NATIVE(jint, JNI_1SetQuadraturePosition)(JNIEnv* env, jclass, jlong h, jint position, jint timeoutMs) {
    return Code(env, kGantrel, h, "SetQuadraturePosition",
                [&] { return c_Gantrel_SetQuadraturePosition(ToHandle(h), position, timeoutMs); });
}

ZA_NATIVE(jint, JNI_1GetQuadratureVelocity)(JNIEnv* env, jclass, jlong h) {
    return Value(env, kGantrel, h, "GetQuadratureVelocity", int32_t{0},
                 [&](int32_t* out) { return c_Gantrel_GetQuadratureVelocity(ToHandle(h), out); });
}

ZA_NATIVE(jint, JNI_1ConfigVelocityMeasurementPeriod)(JNIEnv* env, jclass, jlong h, jint period, jint timeoutMs) {
    return Code(env, kGantrel, h, "ConfigVelocityMeasurementPeriod",
                [&] { return c_Gantrel_ConfigVelocityMeasurementPeriod(ToHandle(h), period, timeoutMs); });
}

ZA_NATIVE(jint, JNI_1ConfigVelocityMeasurementWindow)(JNIEnv* env, jclass, jlong h, jint window, jint timeoutMs) {
    return Code(env, kGantrel, h, "ConfigVelocityMeasurementWindow",
                [&] { return c_Gantrel_ConfigVelocityMeasurementWindow(ToHandle(h), window, timeoutMs); });
}

// The flag is converted with ToBool before the call, as in the two natives that follow; each of
// the three passes its own label.
ZA_NATIVE(jint, JNI_1ConfigClearPositionOnLimitF)(JNIEnv* env, jclass, jlong h, jboolean clear, jint timeoutMs) {
    return Code(env, kGantrel, h, "ConfigClearPositionOnLimitF",
                [&] { return c_Gantrel_ConfigClearPositionOnLimitF(ToHandle(h), ToBool(clear), timeoutMs); });
}

ZA_NATIVE(jint, JNI_1ConfigClearPositionOnLimitR)(JNIEnv* env, jclass, jlong h, jboolean clear, jint timeoutMs) {
    return Code(env, kGantrel, h, "ConfigClearPositionOnLimitR",
                [&] { return c_Gantrel_ConfigClearPositionOnLimitR(ToHandle(h), ToBool(clear), timeoutMs); });
}

ZA_NATIVE(jint, JNI_1ConfigClearPositionOnQuadIdx)(JNIEnv* env, jclass, jlong h, jboolean clear, jint timeoutMs) {
    return Code(env, kGantrel, h, "ConfigClearPositionOnQuadIdx",
                [&] { return c_Gantrel_ConfigClearPositionOnQuadIdx(ToHandle(h), ToBool(clear), timeoutMs); });
}

ZA_NATIVE(jint, JNI_1ConfigSetCustomParam)(JNIEnv* env, jclass, jlong h, jint value, jint paramIndex, jint timeoutMs) {
    return Code(env, kGantrel, h, "ConfigSetCustomParam",
                [&] { return c_Gantrel_ConfigSetCustomParam(ToHandle(h), value, paramIndex, timeoutMs); });
}

// The C function takes the output pointer before paramIndex, so the order differs from the Java
// signature.
ZA_NATIVE(jint, JNI_1ConfigGetCustomParam)(JNIEnv* env, jclass, jlong h, jint paramIndex, jint timeoutMs) {
    return Value(env, kGantrel, h, "ConfigGetCustomParam", int32_t{0},
                 [&](int32_t* out) { return c_Gantrel_ConfigGetCustomParam(ToHandle(h), out, paramIndex, timeoutMs); });
}

// The cast keeps the low 8 bits of subValue: 255 passes as 255, 256 becomes 0 and -1 becomes 255.
// The value comes last, after the timeout.
ZA_NATIVE(jint, JNI_1ConfigSetParameter)
(JNIEnv* env, jclass, jlong h, jint param, jint subValue, jint ordinal, jint timeoutMs, jdouble value) {
    return Code(env, kGantrel, h, "ConfigSetParameter", [&] {
        return c_Gantrel_ConfigSetParameter(ToHandle(h), param, static_cast<uint8_t>(subValue), ordinal, timeoutMs,
                                            value);
    });
}

// Here the output pointer sits between param and ordinal, not first as in ConfigGetCustomParam.
ZA_NATIVE(jdouble, JNI_1ConfigGetParameter)(JNIEnv* env, jclass, jlong h, jint param, jint ordinal, jint timeoutMs) {
    return Value(env, kGantrel, h, "ConfigGetParameter", 0.0, [&](double* out) {
        return c_Gantrel_ConfigGetParameter(ToHandle(h), param, out, ordinal, timeoutMs);
    });
}

ZA_NATIVE(jint, JNI_1ConfigFactoryDefault)(JNIEnv* env, jclass, jlong h, jint timeoutMs) {
    return Code(env, kGantrel, h, "ConfigFactoryDefault",
                [&] { return c_Gantrel_ConfigFactoryDefault(ToHandle(h), timeoutMs); });
}

// The period is clamped before the C call, so an out-of-range number from Java is adjusted rather
// than passed on as it is. Frame and timeout go through unchanged.
ZA_NATIVE(jint, JNI_1SetStatusFramePeriod)(JNIEnv* env, jclass, jlong h, jint frame, jint periodMs, jint timeoutMs) {
    return Code(env, kGantrel, h, "SetStatusFramePeriod", [&] {
        return c_Gantrel_SetStatusFramePeriod(ToHandle(h), frame,
                                              zorv::aldrith::capi::ClampStatusFramePeriodMs(periodMs), timeoutMs);
    });
}

ZA_NATIVE(jint, JNI_1GetStatusFramePeriod)(JNIEnv* env, jclass, jlong h, jint frame, jint timeoutMs) {
    return Value(env, kGantrel, h, "GetStatusFramePeriod", int32_t{0},
                 [&](int32_t* out) { return c_Gantrel_GetStatusFramePeriod(ToHandle(h), frame, out, timeoutMs); });
}

// Unlike the status frame period, this period is handed over without clamping here, and the call
// has no timeout.
ZA_NATIVE(jint, JNI_1SetControlFramePeriod)(JNIEnv* env, jclass, jlong h, jint frame, jint periodMs) {
    return Code(env, kGantrel, h, "SetControlFramePeriod",
                [&] { return c_Gantrel_SetControlFramePeriod(ToHandle(h), frame, periodMs); });
}

// Starts from -1, where the other integer getters start from 0.
ZA_NATIVE(jint, JNI_1GetFirmwareVersion)(JNIEnv* env, jclass, jlong h) {
    return Value(env, kGantrel, h, "GetFirmwareVersion", int32_t{-1},
                 [&](int32_t* out) { return c_Gantrel_GetFirmwareVersion(ToHandle(h), out); });
}

ZA_NATIVE(jboolean, JNI_1HasResetOccurred)(JNIEnv* env, jclass, jlong h) {
    return ToJava(Value(env, kGantrel, h, "HasResetOccurred", false,
                        [&](bool* out) { return c_Gantrel_HasResetOccurred(ToHandle(h), out); }));
}

// Java receives the bit mask itself, so the result code stops at Value; the sticky getter below
// works the same way.
ZA_NATIVE(jint, JNI_1GetFaults)(JNIEnv* env, jclass, jlong h) {
    return Value(env, kGantrel, h, "GetFaults", int32_t{0},
                 [&](int32_t* out) { return c_Gantrel_GetFaults(ToHandle(h), out); });
}

ZA_NATIVE(jint, JNI_1GetStickyFaults)(JNIEnv* env, jclass, jlong h) {
    return Value(env, kGantrel, h, "GetStickyFaults", int32_t{0},
                 [&](int32_t* out) { return c_Gantrel_GetStickyFaults(ToHandle(h), out); });
}

// Returns the result code, not the bits, so Java can check it directly.
ZA_NATIVE(jint, JNI_1ClearStickyFaults)(JNIEnv* env, jclass, jlong h, jint timeoutMs) {
    return Code(env, kGantrel, h, "ClearStickyFaults",
                [&] { return c_Gantrel_ClearStickyFaults(ToHandle(h), timeoutMs); });
}

}  // extern "C"
