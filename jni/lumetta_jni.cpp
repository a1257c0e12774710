// com.zorv.aldrith.led.LumettaJNI: each native forwards to its c_Lumetta_* function.

#include <cstdint>

#include "com_zorv_aldrith_led_LumettaJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/lumetta.h"

using namespace zorv::aldrith::jni;

namespace {

// LogFailure asks c_Lumetta_GetDescription for the origin text because the first field is set; the
// null second field is therefore never shown, and would count as the empty text anyway.
constexpr Origin kLumetta{c_Lumetta_GetDescription, nullptr};

}  // namespace

// The VM finds a native by its exported symbol, as JNI_OnLoad registers none, so package, class
// and method must match the Java declaration exactly. A renamed method still compiles and then
// fails with UnsatisfiedLinkError on its first call.
#define ZA_NATIVE(result, method) JNIEXPORT result JNICALL Java_com_zorv_aldrith_led_LumettaJNI_##method

extern "C" {

// A null bus name cannot make a device: handle 0 without a C call, as for any failed create.
ZA_NATIVE(jlong, Create)(JNIEnv* env, jclass, jint deviceNumber, jstring canbus) {
    // The lambda names jlong as its return type because the literal 0 and FromHandle would
    // otherwise deduce two different types. Forward's default fallback is 0 as well, so a throwing
    // create also gives Java handle 0, and no log record is written.
    return Forward([&]() -> jlong {
        const UtfChars bus(env, canbus);
        if (bus.get() == nullptr) return 0;
        // The characters are released when the lambda ends, so the pointer is good only for the
        // duration of this call.
        return FromHandle(c_Lumetta_Create1(deviceNumber, bus.get()));
    });
}

ZA_NATIVE(jint, Destroy)(JNIEnv* env, jclass, jlong handle) {
    return Code(env, kLumetta, handle, "Destroy", [&] { return c_Lumetta_Destroy(ToHandle(handle)); });
}

ZA_NATIVE(jint, GetLastError)(JNIEnv*, jclass, jlong handle) {
    // Forward rather than Code: a non-zero last error is returned without a log record, so asking
    // for the error does not log it. A throw gives the explicit 0.
    return Forward([&] { return c_Lumetta_GetLastError(ToHandle(handle)); }, 0);
}

ZA_NATIVE(jdouble, GetLastTimestamp)(JNIEnv* env, jclass, jlong handle) {
    // Java receives only the double. When the C call fails without writing its output, that is the
    // start value 0.0, and the result code appears in the log alone.
    return Value<double>(env, kLumetta, handle, "GetLastTimestamp", 0.0,
                         [&](double* out) { return c_Lumetta_GetLastTimestamp(ToHandle(handle), out); });
}

ZA_NATIVE(jint, BlockSet)(JNIEnv* env, jclass, jlong handle, jint r, jint g, jint b, jint w, jint startIdx,
                          jint count) {
    // No range check happens here: the ints go on in the order Java gave them, and since all six
    // have the same type, the compiler would accept two of them swapped.
    return Code(env, kLumetta, handle, "BlockSet",
                [&] { return c_Lumetta_BlockSet(ToHandle(handle), r, g, b, w, startIdx, count); });
}

ZA_NATIVE(jint, SetStandardAnimation)(JNIEnv* env, jclass, jlong handle, jint animIdx, jint numLed, jint ledOffset,
                                      jboolean flag, jint slot, jdouble value1, jdouble value2, jdouble value3,
                                      jdouble value4) {
    return Code(env, kLumetta, handle, "SetStandardAnimation", [&] {
        // ToBool turns the jboolean into a C++ bool by comparing it with JNI_FALSE, so a byte of 2
        // counts as true just like 1.
        return c_Lumetta_SetStandardAnimation(ToHandle(handle), animIdx, numLed, ledOffset, ToBool(flag), slot, value1,
                                              value2, value3, value4);
    });
}

ZA_NATIVE(jint, SetTwoSizeAnimation)(JNIEnv* env, jclass, jlong handle, jint animIdx, jint r, jint g, jint b, jint w,
                                     jint numLed, jint ledOffset, jint direction, jint size, jint slot, jdouble speed) {
    return Code(env, kLumetta, handle, "SetTwoSizeAnimation", [&] {
        // Ten ints precede speed, the only double; the C function takes them in the same order as
        // the Java method.
        return c_Lumetta_SetTwoSizeAnimation(ToHandle(handle), animIdx, r, g, b, w, numLed, ledOffset, direction, size,
                                             slot, speed);
    });
}

ZA_NATIVE(jint, ClearAnimation)(JNIEnv* env, jclass, jlong handle, jint slot) {
    return Code(env, kLumetta, handle, "ClearAnimation", [&] { return c_Lumetta_ClearAnimation(ToHandle(handle), slot); });
}

ZA_NATIVE(jint, ModulateVBatOutput)(JNIEnv* env, jclass, jlong handle, jdouble dutyCycle) {
    return Code(env, kLumetta, handle, "ModulateVBatOutput",
                [&] { return c_Lumetta_ModulateVBatOutput(ToHandle(handle), dutyCycle); });
}

ZA_NATIVE(jdouble, GetBusVoltage)(JNIEnv* env, jclass, jlong handle) {
    return Value<double>(env, kLumetta, handle, "GetBusVoltage", 0.0,
                         [&](double* out) { return c_Lumetta_GetBusVoltage(ToHandle(handle), out); });
}

ZA_NATIVE(jdouble, Get5VRailVoltage)(JNIEnv* env, jclass, jlong handle) {
    return Value<double>(env, kLumetta, handle, "Get5VRailVoltage", 0.0,
                         [&](double* out) { return c_Lumetta_Get5VRailVoltage(ToHandle(handle), out); });
}

ZA_NATIVE(jdouble, GetCurrent)(JNIEnv* env, jclass, jlong handle) {
    return Value<double>(env, kLumetta, handle, "GetCurrent", 0.0,
                         [&](double* out) { return c_Lumetta_GetCurrent(ToHandle(handle), out); });
}

ZA_NATIVE(jdouble, GetTemperature)(JNIEnv* env, jclass, jlong handle) {
    return Value<double>(env, kLumetta, handle, "GetTemperature", 0.0,
                         [&](double* out) { return c_Lumetta_GetTemperature(ToHandle(handle), out); });
}

ZA_NATIVE(jdouble, GetVbatModulation)(JNIEnv* env, jclass, jlong handle) {
    // The Java name and the label write Vbat, the C function VBat. The Java spelling is part of
    // the exported symbol and has to stay.
    return Value<double>(env, kLumetta, handle, "GetVbatModulation", 0.0,
                         [&](double* out) { return c_Lumetta_GetVBatModulation(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetMaxSimultaneousAnimationCount)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kLumetta, handle, "GetMaxSimultaneousAnimationCount", 0, [&](int32_t* out) {
        return c_Lumetta_GetMaxSimultaneousAnimationCount(ToHandle(handle), out);
    });
}

ZA_NATIVE(jdouble, ConfigGetParameter)(JNIEnv* env, jclass, jlong handle, jint param, jint ordinal, jint timeoutMs) {
    return Value<double>(env, kLumetta, handle, "ConfigGetParameter", 0.0, [&](double* out) {
        // The output pointer sits between param and ordinal in the C call, while Java passes the
        // three ints side by side.
        return c_Lumetta_ConfigGetParameter(ToHandle(handle), param, out, ordinal, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigSetParameter)(JNIEnv* env, jclass, jlong handle, jint param, jint subValue, jint ordinal,
                                    jint timeoutMs, jdouble value) {
    return Code(env, kLumetta, handle, "ConfigSetParameter", [&] {
        return c_Lumetta_ConfigSetParameter(ToHandle(handle), param, subValue, ordinal, timeoutMs, value);
    });
}

ZA_NATIVE(jint, ConfigGetCustomParam)(JNIEnv* env, jclass, jlong handle, jint paramIndex, jint timeoutMs) {
    // The label ends in Parameter where the method name ends in Param; log records carry the
    // label's spelling.
    return Value<int32_t>(env, kLumetta, handle, "ConfigGetCustomParameter", 0, [&](int32_t* out) {
        return c_Lumetta_ConfigGetCustomParam(ToHandle(handle), out, paramIndex, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigSetCustomParam)(JNIEnv* env, jclass, jlong handle, jint value, jint paramIndex,
                                      jint timeoutMs) {
    return Code(env, kLumetta, handle, "ConfigSetCustomParameter",
                [&] { return c_Lumetta_ConfigSetCustomParam(ToHandle(handle), value, paramIndex, timeoutMs); });
}

ZA_NATIVE(jint, ConfigFactoryDefault)(JNIEnv* env, jclass, jlong handle, jint timeoutMs) {
    return Code(env, kLumetta, handle, "ConfigFactoryDefault",
                [&] { return c_Lumetta_ConfigFactoryDefault(ToHandle(handle), timeoutMs); });
}

ZA_NATIVE(jint, GetFaults)(JNIEnv* env, jclass, jlong handle) {
    // 0 is also what a read returns that fails without writing, so Java cannot tell it from a
    // reading of 0.
    return Value<int32_t>(env, kLumetta, handle, "GetFaults", 0,
                          [&](int32_t* out) { return c_Lumetta_GetFaults(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetStickyFaults)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kLumetta, handle, "GetStickyFaults", 0,
                          [&](int32_t* out) { return c_Lumetta_GetStickyFaults(ToHandle(handle), out); });
}

ZA_NATIVE(jint, ClearStickyFaults)(JNIEnv* env, jclass, jlong handle, jint timeoutMs) {
    return Code(env, kLumetta, handle, "ClearStickyFaults",
                [&] { return c_Lumetta_ClearStickyFaults(ToHandle(handle), timeoutMs); });
}

ZA_NATIVE(jint, GetFirmwareVersion)(JNIEnv* env, jclass, jlong handle) {
    // Starts at -1, not 0, so a read that fails without writing its output cannot be taken for
    // version 0.
    return Value<int32_t>(env, kLumetta, handle, "GetFirmwareVersion", -1,
                          [&](int32_t* out) { return c_Lumetta_GetFirmwareVersion(ToHandle(handle), out); });
}

ZA_NATIVE(jboolean, HasResetOccurred)(JNIEnv* env, jclass, jlong handle) {
    // The local is a bool because the C function writes through a bool pointer; the return
    // converts it to jboolean 0 or 1.
    return Value<bool>(env, kLumetta, handle, "HasResetOccurred", false,
                       [&](bool* out) { return c_Lumetta_HasResetOccurred(ToHandle(handle), out); });
}

ZA_NATIVE(jint, SetStatusFramePeriod)(JNIEnv* env, jclass, jlong handle, jint frame, jint periodMs, jint timeoutMs) {
    return Code(env, kLumetta, handle, "SetStatusFramePeriod",
                [&] { return c_Lumetta_SetStatusFramePeriod(ToHandle(handle), frame, periodMs, timeoutMs); });
}

ZA_NATIVE(jint, GetStatusFramePeriod)(JNIEnv* env, jclass, jlong handle, jint frame, jint timeoutMs) {
    return Value<int32_t>(env, kLumetta, handle, "GetStatusFramePeriod", 0, [&](int32_t* out) {
        return c_Lumetta_GetStatusFramePeriod(ToHandle(handle), frame, out, timeoutMs);
    });
}

ZA_NATIVE(jint, SetControlFramePeriod)(JNIEnv* env, jclass, jlong handle, jint frame, jint periodMs) {
    return Code(env, kLumetta, handle, "SetControlFramePeriod",
                [&] { return c_Lumetta_SetControlFramePeriod(ToHandle(handle), frame, periodMs); });
}

}  // extern "C"
