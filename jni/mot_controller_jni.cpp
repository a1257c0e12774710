// com.zorv.aldrith.motorcontrol.can.MotControllerJNI: each native forwards to its c_MotController_*
// function; the handful with arrays, texts or several outputs use the helpers at the top.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "com_zorv_aldrith_motorcontrol_can_MotControllerJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/mot_controller.h"

using namespace zorv::aldrith::jni;

namespace {

// LogFailure calls this description function with the handle of the failed call, after that call
// has returned a non-zero code or thrown.
constexpr Origin kMotController{c_MotController_GetDescription, nullptr};

// A null model or bus name cannot make a device: handle 0, as for any failed create.
jlong CreateWithTexts(JNIEnv* env, jint deviceNumber, jstring model, jstring canbus) {
    return Forward([&]() -> jlong {
        const UtfChars modelChars(env, model);
        const UtfChars busChars(env, canbus);
        // Both texts are fetched before either is checked. With a usable model and a null bus the
        // model's characters are still released, by the destructor of modelChars as the lambda
        // returns.
        if (modelChars.get() == nullptr || busChars.get() == nullptr) return 0;
        // Both pointers stay valid until Create2 has returned and its handle has been converted;
        // the destructors run after that, bus first, then model.
        return FromHandle(c_MotController_Create2(deviceNumber, modelChars.get(), busChars.get()));
    });
}

// The enumerators are the indexes 0, 1 and 2 into the values array of the function below. That
// function has the same name as this enum and hides it once declared, so later code that needs the
// type has to write enum IntegratedSensorValue.
enum IntegratedSensorValue { kPosition, kAbsolutePosition, kVelocity };

// The three integrated-sensor getters share one C call and each returns its own value.
jdouble IntegratedSensorValue(JNIEnv* env, jlong handle, const char* label, IntegratedSensorValue which) {
    // Zeroed first, so a call that fails before writing gives 0.0 for the value asked for instead
    // of an indeterminate one.
    double values[3] = {};
    Code(env, kMotController, handle, label, [&] {
        // All three outputs are fetched even though one is returned. Each address is picked by
        // enumerator, so the C order position, absolute position, velocity holds even if the
        // enumerators are renumbered within 0 to 2.
        return c_MotController_GetIntegratedSensor(ToHandle(handle), &values[kPosition], &values[kAbsolutePosition],
                                                   &values[kVelocity]);
    });
    // The result code is dropped here; a non-zero one has reached the log inside Code. Asked for
    // kVelocity, this returns values[2].
    return values[which];
}

// The motion-profile status outputs in the C order, handed to Java as ints (flags 0 or 1); the short
// form fills the first nine.
struct MotionProfileStatus {
    // Nine covers indexes 0 to 8, topBufferRem to outputEnable; the two further values of the full
    // form, timeDurMs and profileSlotSelect1, take indexes 9 and 10.
    static constexpr jsize kShortCount = 9;
    // Also the size of the array that CopyTo builds. A new field needs this count, the initializer
    // there and the Java side's array length changed together, with the field placed at the end so
    // that existing indexes hold.
    static constexpr jsize kFullCount = 11;

    // The first two are size_t and not int32_t because the C functions receive their addresses as
    // size_t pointers; CopyTo narrows them for Java.
    size_t topBufferRem = 0;
    size_t topBufferCnt = 0;
    int32_t btmBufferCnt = 0;
    bool hasUnderrun = false;
    bool isUnderrun = false;
    bool activePointValid = false;
    bool isLast = false;
    // The two profile slots are not neighbours in the Java array: this one is index 7,
    // profileSlotSelect1 index 10.
    int32_t profileSlotSelect0 = 0;
    int32_t outputEnable = 0;
    int32_t timeDurMs = 0;
    int32_t profileSlotSelect1 = 0;

    // Expects count to be between 0 and kFullCount and out to have room for that many; callers
    // pass one of the two constants, and WithArray has checked the array's length by then.
    void CopyTo(jint* out, jsize count) const {
        // Brace initialization rejects a narrowing conversion, hence the casts on the two size_t
        // values. A bool widens to jint without a cast, true becoming 1. The order of this list is
        // the index order Java reads.
        const jint values[kFullCount] = {static_cast<jint>(topBufferRem),
                                         static_cast<jint>(topBufferCnt),
                                         btmBufferCnt,
                                         hasUnderrun,
                                         isUnderrun,
                                         activePointValid,
                                         isLast,
                                         profileSlotSelect0,
                                         outputEnable,
                                         timeDurMs,
                                         profileSlotSelect1};
        // With count 9 the copy ends after outputEnable, and any further elements of a longer Java
        // array keep their values.
        std::copy_n(values, count, out);
    }
};

// The status array kinds: at least `count` elements, filled from the C call's outputs; -2 and the
// array unchanged when it is missing or shorter. Both forms log under the same label.
template <typename Read>
jint MotionProfileStatusInto(JNIEnv* env, jlong handle, jintArray status, jsize count, Read&& read) {
    // Code wraps WithArray and not the other way round, so a missing or short array is logged like
    // a failed C call. WithArray has also released the elements by the time LogFailure runs.
    return Code(env, kMotController, handle, "GetMotionProfileStatus", [&] {
        return WithArray(env, status, count, [&](jint* out, jsize) {
            // A fresh status per call: outputs the C function does not write show up in Java as 0,
            // not as what an earlier call left.
            MotionProfileStatus s;
            const int32_t code = read(s);
            // Copied whatever the code is, so after a failed read the array holds the outputs as
            // the C function left them. If read throws, this step is skipped and the array goes
            // back unchanged.
            s.CopyTo(out, count);
            return code;
        });
    });
}

}  // namespace

// The exported name of a method of the class, "_" in the method name written "_1".
#define ZA_NATIVE(result, method) \
    JNIEXPORT result JNICALL Java_com_zorv_aldrith_motorcontrol_can_MotControllerJNI_##method

extern "C" {

ZA_NATIVE(jlong, Create)(JNIEnv*, jclass, jint baseArbId) {
    // There is no string to convert, so neither env nor a null check is needed. A null device
    // pointer from the C function and a throw both reach Java as handle 0.
    return Forward([&] { return FromHandle(c_MotController_Create1(baseArbId)); });
}

ZA_NATIVE(jlong, Create2)(JNIEnv* env, jclass, jint deviceNumber, jstring model, jstring canbus) {
    return CreateWithTexts(env, deviceNumber, model, canbus);
}

ZA_NATIVE(jint, JNI_1destroy_1MotController)(JNIEnv*, jclass, jlong handle) {
    // Forward writes no log record. Code would, on a non-zero result, pass the handle to the
    // description function after the destroy call had already run on it.
    return Forward([&] { return c_MotController_Destroy(ToHandle(handle)); });
}

ZA_NATIVE(jint, GetDeviceNumber)(JNIEnv* env, jclass, jlong handle) {
    // Java gets the number without the result code. On a failure that leaves out unwritten it is
    // 0, so 0 alone does not prove a successful read.
    return Value<int32_t>(env, kMotController, handle, "GetDeviceNumber", 0,
                          [&](int32_t* out) { return c_MotController_GetDeviceNumber(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetBaseID)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetBaseID", 0,
                          [&](int32_t* out) { return c_MotController_GetBaseID(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetFirmwareVersion)(JNIEnv* env, jclass, jlong handle) {
    // -1 is the start value here where the other integer getters use 0, which keeps a failed read
    // apart from a version of 0.
    return Value<int32_t>(env, kMotController, handle, "GetFirmwareVersion", -1,
                          [&](int32_t* out) { return c_MotController_GetFirmwareVersion(ToHandle(handle), out); });
}

ZA_NATIVE(jboolean, HasResetOccurred)(JNIEnv* env, jclass, jlong handle) {
    return Value<bool>(env, kMotController, handle, "HasResetOccurred", false,
                       [&](bool* out) { return c_MotController_HasResetOccurred(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetLastError)(JNIEnv* env, jclass, jlong handle) {
    // Here the returned error counts as a failed call: a non-zero last error is logged under this
    // label each time Java asks for it, unlike LumettaJNI's GetLastError, which forwards it
    // silently.
    return Code(env, kMotController, handle, "GetLastError",
                [&] { return c_MotController_GetLastError(ToHandle(handle)); });
}

ZA_NATIVE(void, SetDemand)(JNIEnv* env, jclass, jlong handle, jint mode, jint demand0, jint demand1) {
    // The Java method is void, so a refused demand shows up in the log record and not in Java.
    // Both demands are ints here; Set_4 takes them as doubles.
    Void(env, kMotController, handle, "SetDemand",
         [&] { return c_MotController_SetDemand(ToHandle(handle), mode, demand0, demand1); });
}

// _14 is the escaped underscore followed by the digit 4: the Java method is Set_4, which is also
// the C suffix and the log label.
ZA_NATIVE(void, Set_14)
(JNIEnv* env, jclass, jlong handle, jint controlMode, jint demand1Type, jdouble demand0, jdouble demand1) {
    Void(env, kMotController, handle, "Set_4",
         [&] { return c_MotController_Set_4(ToHandle(handle), controlMode, demand1Type, demand0, demand1); });
}

ZA_NATIVE(jint, SelectDemandType)(JNIEnv* env, jclass, jlong handle, jint enable) {
    // enable arrives as jint, so it is compared with 0 in full width. ToBool takes a jboolean of 8
    // bits, and 256 narrowed to that would be 0 and read as false; here it is true.
    return Code(env, kMotController, handle, "SelectDemandType",
                [&] { return c_MotController_SelectDemandType(ToHandle(handle), enable != 0); });
}

ZA_NATIVE(void, SetNeutralMode)(JNIEnv*, jclass, jlong handle, jint neutralMode) {
    // The lambda has no return statement, which makes its result void and picks the Forward
    // overload without a fallback. A throw ends there without a log record or a result.
    Forward([&] { c_MotController_SetNeutralMode(ToHandle(handle), neutralMode); });
}

ZA_NATIVE(void, SetSensorPhase)(JNIEnv*, jclass, jlong handle, jboolean phaseSensor) {
    Forward([&] { c_MotController_SetSensorPhase(ToHandle(handle), ToBool(phaseSensor)); });
}

ZA_NATIVE(void, SetInverted)(JNIEnv*, jclass, jlong handle, jboolean invert) {
    Forward([&] { c_MotController_SetInverted(ToHandle(handle), ToBool(invert)); });
}

// SetInverted_12 stands for the Java name SetInverted_2, since _1 is the underscore. invertType
// goes on as the plain int, with no check of its range here.
ZA_NATIVE(void, SetInverted_12)(JNIEnv*, jclass, jlong handle, jint invertType) {
    Forward([&] { c_MotController_SetInverted_2(ToHandle(handle), invertType); });
}

ZA_NATIVE(jboolean, GetInverted)(JNIEnv* env, jclass, jlong handle) {
    return Value<bool>(env, kMotController, handle, "GetInverted", false,
                       [&](bool* out) { return c_MotController_GetInverted(ToHandle(handle), out); });
}

ZA_NATIVE(void, EnableVoltageCompensation)(JNIEnv*, jclass, jlong handle, jboolean enable) {
    Forward([&] { c_MotController_EnableVoltageCompensation(ToHandle(handle), ToBool(enable)); });
}

ZA_NATIVE(void, OverrideLimitSwitchesEnable)(JNIEnv*, jclass, jlong handle, jboolean enable) {
    Forward([&] { c_MotController_OverrideLimitSwitchesEnable(ToHandle(handle), ToBool(enable)); });
}

ZA_NATIVE(void, OverrideSoftLimitsEnable)(JNIEnv*, jclass, jlong handle, jboolean enable) {
    // Despite the void result, Forward and not Void is used, so this call has no label and leaves
    // no record in the log; SetDemand and Set_4 are the void methods that do log.
    Forward([&] { c_MotController_OverrideSoftLimitsEnable(ToHandle(handle), ToBool(enable)); });
}

ZA_NATIVE(jint, EnableCurrentLimit)(JNIEnv* env, jclass, jlong handle, jboolean enable) {
    return Code(env, kMotController, handle, "EnableCurrentLimit",
                [&] { return c_MotController_EnableCurrentLimit(ToHandle(handle), ToBool(enable)); });
}

ZA_NATIVE(jint, SelectProfileSlot)(JNIEnv*, jclass, jlong handle, jint slotIdx, jint pidIdx) {
    // The C code is returned but never logged, and a throw becomes the default fallback 0. slotIdx
    // comes before pidIdx, two ints the compiler cannot tell apart.
    return Forward([&] { return c_MotController_SelectProfileSlot(ToHandle(handle), slotIdx, pidIdx); });
}

ZA_NATIVE(jint, SetMPEOutput)(JNIEnv* env, jclass, jlong handle, jint mpeOutput) {
    return Code(env, kMotController, handle, "SetMPEOutput",
                [&] { return c_MotController_SetMPEOutput(ToHandle(handle), mpeOutput); });
}

ZA_NATIVE(jint, EnableHeadingHold)(JNIEnv* env, jclass, jlong handle, jint enable) {
    return Code(env, kMotController, handle, "EnableHeadingHold",
                [&] { return c_MotController_EnableHeadingHold(ToHandle(handle), enable != 0); });
}

ZA_NATIVE(jint, SetControlFramePeriod)(JNIEnv* env, jclass, jlong handle, jint frame, jint periodMs) {
    // Takes a frame and a period but no timeout, unlike SetStatusFramePeriod further down, which
    // has a timeout as its last int.
    return Code(env, kMotController, handle, "SetControlFramePeriod",
                [&] { return c_MotController_SetControlFramePeriod(ToHandle(handle), frame, periodMs); });
}

ZA_NATIVE(jint, ConfigFactoryDefault)(JNIEnv* env, jclass, jlong handle, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigFactoryDefault",
                [&] { return c_MotController_ConfigFactoryDefault(ToHandle(handle), timeoutMs); });
}

ZA_NATIVE(jint, ConfigOpenLoopRamp)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble ramp) {
    // The order is timeout first, ramp last, although the Config methods with int settings end in
    // the timeout. Passing them the other way round would compile: a ramp of 0.5 would be cut to a
    // timeout of 0.
    return Code(env, kMotController, handle, "ConfigOpenLoopRamp",
                [&] { return c_MotController_ConfigOpenLoopRamp(ToHandle(handle), timeoutMs, ramp); });
}

ZA_NATIVE(jint, ConfigClosedLoopRamp)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble ramp) {
    return Code(env, kMotController, handle, "ConfigClosedLoopRamp",
                [&] { return c_MotController_ConfigClosedLoopRamp(ToHandle(handle), timeoutMs, ramp); });
}

ZA_NATIVE(jint, ConfigPeakOutputForward)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble percentOut) {
    // The number goes on exactly as given; nothing here scales it, clamps it or looks at its sign.
    return Code(env, kMotController, handle, "ConfigPeakOutputForward",
                [&] { return c_MotController_ConfigPeakOutputForward(ToHandle(handle), timeoutMs, percentOut); });
}

ZA_NATIVE(jint, ConfigPeakOutputReverse)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble percentOut) {
    return Code(env, kMotController, handle, "ConfigPeakOutputReverse",
                [&] { return c_MotController_ConfigPeakOutputReverse(ToHandle(handle), timeoutMs, percentOut); });
}

ZA_NATIVE(jint, ConfigNominalOutputForward)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble percentOut) {
    return Code(env, kMotController, handle, "ConfigNominalOutputForward",
                [&] { return c_MotController_ConfigNominalOutputForward(ToHandle(handle), timeoutMs, percentOut); });
}

ZA_NATIVE(jint, ConfigNominalOutputReverse)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble percentOut) {
    return Code(env, kMotController, handle, "ConfigNominalOutputReverse",
                [&] { return c_MotController_ConfigNominalOutputReverse(ToHandle(handle), timeoutMs, percentOut); });
}

ZA_NATIVE(jint, ConfigNeutralDeadband)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble percentDeadband) {
    return Code(env, kMotController, handle, "ConfigNeutralDeadband",
                [&] { return c_MotController_ConfigNeutralDeadband(ToHandle(handle), timeoutMs, percentDeadband); });
}

ZA_NATIVE(jint, ConfigVoltageCompSaturation)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble volts) {
    return Code(env, kMotController, handle, "ConfigVoltageCompSaturation",
                [&] { return c_MotController_ConfigVoltageCompSaturation(ToHandle(handle), timeoutMs, volts); });
}

ZA_NATIVE(jint, ConfigVoltageMeasurementFilter)(JNIEnv* env, jclass, jlong handle, jint filterWindow, jint timeoutMs) {
    // An int setting keeps the timeout last. Both are ints, so a swap would not be caught: a
    // window of 32 with a timeout of 10 would turn into a window of 10 and a timeout of 32.
    return Code(env, kMotController, handle, "ConfigVoltageMeasurementFilter", [&] {
        return c_MotController_ConfigVoltageMeasurementFilter(ToHandle(handle), filterWindow, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigSelectedFeedbackSensor)
(JNIEnv* env, jclass, jlong handle, jint feedbackDevice, jint pidIdx, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigSelectedFeedbackSensor", [&] {
        return c_MotController_ConfigSelectedFeedbackSensor(ToHandle(handle), feedbackDevice, pidIdx, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigSelectedFeedbackCoefficient)
(JNIEnv* env, jclass, jlong handle, jint pidIdx, jint timeoutMs, jdouble coefficient) {
    return Code(env, kMotController, handle, "ConfigSelectedFeedbackCoefficient", [&] {
        return c_MotController_ConfigSelectedFeedbackCoefficient(ToHandle(handle), pidIdx, timeoutMs, coefficient);
    });
}

ZA_NATIVE(jint, ConfigRemoteFeedbackFilter)
(JNIEnv* env, jclass, jlong handle, jint deviceId, jint remoteSensorSource, jint remoteOrdinal, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigRemoteFeedbackFilter", [&] {
        // Four ints in a row. deviceId comes first and remoteOrdinal third, and nothing but their
        // position tells them apart.
        return c_MotController_ConfigRemoteFeedbackFilter(ToHandle(handle), deviceId, remoteSensorSource, remoteOrdinal,
                                                          timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigSensorTerm)
(JNIEnv* env, jclass, jlong handle, jint sensorTerm, jint feedbackDevice, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigSensorTerm", [&] {
        // Carries no pidIdx: the first int is the term and the second the device, whereas
        // ConfigSelectedFeedbackSensor starts with the device. Arguments copied from there would
        // land in the wrong places.
        return c_MotController_ConfigSensorTerm(ToHandle(handle), sensorTerm, feedbackDevice, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigVelocityMeasurementPeriod)(JNIEnv* env, jclass, jlong handle, jint period, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigVelocityMeasurementPeriod",
                [&] { return c_MotController_ConfigVelocityMeasurementPeriod(ToHandle(handle), period, timeoutMs); });
}

ZA_NATIVE(jint, ConfigVelocityMeasurementWindow)(JNIEnv* env, jclass, jlong handle, jint windowSize, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigVelocityMeasurementWindow", [&] {
        return c_MotController_ConfigVelocityMeasurementWindow(ToHandle(handle), windowSize, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigFeedbackNotContinuous)
(JNIEnv* env, jclass, jlong handle, jboolean notContinuous, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigFeedbackNotContinuous", [&] {
        // The flag has the negative sense of its name, and it is passed on without being inverted:
        // true from Java is notContinuous true in C.
        return c_MotController_ConfigFeedbackNotContinuous(ToHandle(handle), ToBool(notContinuous), timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigRemoteSensorClosedLoopDisableNeutralOnLOS)
(JNIEnv* env, jclass, jlong handle, jboolean disable, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigRemoteSensorClosedLoopDisableNeutralOnLOS", [&] {
        // true asks for the disabling, not for the behaviour being disabled; the boolean reaches C
        // in that sense, as in the other two methods with DisableNeutralOnLOS in their names.
        return c_MotController_ConfigRemoteSensorClosedLoopDisableNeutralOnLOS(ToHandle(handle), ToBool(disable),
                                                                               timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigClearPositionOnLimitF)(JNIEnv* env, jclass, jlong handle, jboolean clear, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigClearPositionOnLimitF", [&] {
        return c_MotController_ConfigClearPositionOnLimitF(ToHandle(handle), ToBool(clear), timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigClearPositionOnLimitR)(JNIEnv* env, jclass, jlong handle, jboolean clear, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigClearPositionOnLimitR", [&] {
        return c_MotController_ConfigClearPositionOnLimitR(ToHandle(handle), ToBool(clear), timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigClearPositionOnQuadIdx)(JNIEnv* env, jclass, jlong handle, jboolean clear, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigClearPositionOnQuadIdx", [&] {
        return c_MotController_ConfigClearPositionOnQuadIdx(ToHandle(handle), ToBool(clear), timeoutMs);
    });
}

// The Java name is ConfigPulseWidthPeriod_EdgesPerRot; without the 1 after the underscore in this
// symbol, the VM's lookup would not find the native.
ZA_NATIVE(jint, ConfigPulseWidthPeriod_1EdgesPerRot)
(JNIEnv* env, jclass, jlong handle, jint edgesPerRot, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigPulseWidthPeriod_EdgesPerRot", [&] {
        return c_MotController_ConfigPulseWidthPeriod_EdgesPerRot(ToHandle(handle), edgesPerRot, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigPulseWidthPeriod_1FilterWindowSz)
(JNIEnv* env, jclass, jlong handle, jint filterWindowSize, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigPulseWidthPeriod_FilterWindowSz", [&] {
        return c_MotController_ConfigPulseWidthPeriod_FilterWindowSz(ToHandle(handle), filterWindowSize, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigMotorCommutation)(JNIEnv* env, jclass, jlong handle, jint motorCommutation, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigMotorCommutation",
                [&] { return c_MotController_ConfigMotorCommutation(ToHandle(handle), motorCommutation, timeoutMs); });
}

ZA_NATIVE(jint, ConfigGetMotorCommutation)(JNIEnv* env, jclass, jlong handle, jint timeoutMs) {
    // The read counterpart of ConfigMotorCommutation. The output pointer goes ahead of the
    // timeout, and a failed read that writes nothing returns 0.
    return Value<int32_t>(env, kMotController, handle, "ConfigGetMotorCommutation", 0, [&](int32_t* out) {
        return c_MotController_ConfigGetMotorCommutation(ToHandle(handle), out, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigForwardLimitSwitchSource)
(JNIEnv* env, jclass, jlong handle, jint type, jint normalOpenOrClose, jint deviceId, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigForwardLimitSwitchSource", [&] {
        return c_MotController_ConfigForwardLimitSwitchSource(ToHandle(handle), type, normalOpenOrClose, deviceId,
                                                              timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigReverseLimitSwitchSource)
(JNIEnv* env, jclass, jlong handle, jint type, jint normalOpenOrClose, jint deviceId, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigReverseLimitSwitchSource", [&] {
        return c_MotController_ConfigReverseLimitSwitchSource(ToHandle(handle), type, normalOpenOrClose, deviceId,
                                                              timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigLimitSwitchDisableNeutralOnLOS)
(JNIEnv* env, jclass, jlong handle, jboolean disable, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigLimitSwitchDisableNeutralOnLOS", [&] {
        return c_MotController_ConfigLimitSwitchDisableNeutralOnLOS(ToHandle(handle), ToBool(disable), timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigForwardSoftLimitThreshold)(JNIEnv* env, jclass, jlong handle, jint threshold, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigForwardSoftLimitTheshold", [&] {
        return c_MotController_ConfigForwardSoftLimitThreshold(ToHandle(handle), threshold, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigReverseSoftLimitThreshold)(JNIEnv* env, jclass, jlong handle, jint threshold, jint timeoutMs) {
    // The threshold is an int and is not compared with the forward one, so a reverse limit above
    // the forward limit passes this level.
    return Code(env, kMotController, handle, "ConfigReverseSoftLimitThreshold", [&] {
        return c_MotController_ConfigReverseSoftLimitThreshold(ToHandle(handle), threshold, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigForwardSoftLimitEnable)(JNIEnv* env, jclass, jlong handle, jboolean enable, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigForwardSoftLimitEnable", [&] {
        // Only the flag travels here; the threshold has its own method, and no order between the
        // two calls is enforced at this level.
        return c_MotController_ConfigForwardSoftLimitEnable(ToHandle(handle), ToBool(enable), timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigReverseSoftLimitEnable)(JNIEnv* env, jclass, jlong handle, jboolean enable, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigReverseSoftLimitEnable", [&] {
        return c_MotController_ConfigReverseSoftLimitEnable(ToHandle(handle), ToBool(enable), timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigSoftLimitDisableNeutralOnLOS)
(JNIEnv* env, jclass, jlong handle, jboolean disable, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigSoftLimitDisableNeutralOnLOS", [&] {
        // Unlike OverrideSoftLimitsEnable, which is silent on failure, this setting returns its
        // code and logs a non-zero one.
        return c_MotController_ConfigSoftLimitDisableNeutralOnLOS(ToHandle(handle), ToBool(disable), timeoutMs);
    });
}

// _1kP is the underscore followed by kP, so Java calls Config_kP. The same escape applies to the
// other gains and to Config_IntegralZone.
ZA_NATIVE(jint, Config_1kP)(JNIEnv* env, jclass, jlong handle, jint slotIdx, jint timeoutMs, jdouble value) {
    return Code(env, kMotController, handle, "Config_kP",
                [&] { return c_MotController_Config_kP(ToHandle(handle), slotIdx, timeoutMs, value); });
}

ZA_NATIVE(jint, Config_1kI)(JNIEnv* env, jclass, jlong handle, jint slotIdx, jint timeoutMs, jdouble value) {
    // Each gain is sent by itself, so a set of four takes four calls. If the second fails, the
    // first has already been passed to the C layer and nothing here takes it back.
    return Code(env, kMotController, handle, "Config_kI",
                [&] { return c_MotController_Config_kI(ToHandle(handle), slotIdx, timeoutMs, value); });
}

ZA_NATIVE(jint, Config_1kD)(JNIEnv* env, jclass, jlong handle, jint slotIdx, jint timeoutMs, jdouble value) {
    return Code(env, kMotController, handle, "Config_kD",
                [&] { return c_MotController_Config_kD(ToHandle(handle), slotIdx, timeoutMs, value); });
}

ZA_NATIVE(jint, Config_1kF)(JNIEnv* env, jclass, jlong handle, jint slotIdx, jint timeoutMs, jdouble value) {
    return Code(env, kMotController, handle, "Config_kF",
                [&] { return c_MotController_Config_kF(ToHandle(handle), slotIdx, timeoutMs, value); });
}

ZA_NATIVE(jint, Config_1IntegralZone)(JNIEnv* env, jclass, jlong handle, jint slotIdx, jint timeoutMs, jdouble izone) {
    return Code(env, kMotController, handle, "Config_IntegralZone",
                [&] { return c_MotController_Config_IntegralZone(ToHandle(handle), slotIdx, timeoutMs, izone); });
}

ZA_NATIVE(jint, ConfigAllowableClosedloopError)
(JNIEnv* env, jclass, jlong handle, jint slotIdx, jint allowableError, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigAllowableClosedloopError", [&] {
        // allowableError is an int and stands between the slot and the timeout, while the gains
        // above put a double at the end. Copying the argument order from them would put the
        // timeout where the error belongs.
        return c_MotController_ConfigAllowableClosedloopError(ToHandle(handle), slotIdx, allowableError, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigMaxIntegralAccumulator)
(JNIEnv* env, jclass, jlong handle, jint slotIdx, jint timeoutMs, jdouble iaccum) {
    return Code(env, kMotController, handle, "ConfigMaxIntegralAccumulator", [&] {
        // Takes a slot index; the accumulator itself is read and written by pidIdx through
        // GetIntegralAccumulator and SetIntegralAccumulator.
        return c_MotController_ConfigMaxIntegralAccumulator(ToHandle(handle), slotIdx, timeoutMs, iaccum);
    });
}

ZA_NATIVE(jint, ConfigClosedLoopPeakOutput)
(JNIEnv* env, jclass, jlong handle, jint slotIdx, jint timeoutMs, jdouble percentOut) {
    return Code(env, kMotController, handle, "ConfigClosedLoopPeakOutput", [&] {
        return c_MotController_ConfigClosedLoopPeakOutput(ToHandle(handle), slotIdx, timeoutMs, percentOut);
    });
}

ZA_NATIVE(jint, ConfigClosedLoopPeriod)
(JNIEnv* env, jclass, jlong handle, jint slotIdx, jint loopTimeMs, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigClosedLoopPeriod", [&] {
        // Two times in milliseconds stand side by side: loopTimeMs is the setting and timeoutMs
        // belongs to this call alone. Arguments of 1 and 30 mean a period of 1 with a timeout of
        // 30.
        return c_MotController_ConfigClosedLoopPeriod(ToHandle(handle), slotIdx, loopTimeMs, timeoutMs);
    });
}

ZA_NATIVE(jint, SetIntegralAccumulator)
(JNIEnv* env, jclass, jlong handle, jint pidIdx, jint timeoutMs, jdouble iaccum) {
    // The first int is pidIdx, not a slot index as in the methods just above, though both are
    // plain ints and would be accepted in each other's place.
    return Code(env, kMotController, handle, "SetIntegralAccumulator",
                [&] { return c_MotController_SetIntegralAccumulator(ToHandle(handle), pidIdx, timeoutMs, iaccum); });
}

ZA_NATIVE(jint, GetClosedLoopError)(JNIEnv* env, jclass, jlong handle, jint pidIdx) {
    return Value<int32_t>(env, kMotController, handle, "GetClosedLoopError", 0, [&](int32_t* out) {
        // A failed read that writes nothing returns 0, which looks the same as a loop exactly on
        // target, so Java code that waits for a small error cannot rely on the value alone.
        return c_MotController_GetClosedLoopError(ToHandle(handle), out, pidIdx);
    });
}

ZA_NATIVE(jdouble, GetIntegralAccumulator)(JNIEnv* env, jclass, jlong handle, jint pidIdx) {
    return Value<double>(env, kMotController, handle, "GetIntegralAccumulator", 0.0, [&](double* out) {
        // Read as a double, unlike the closed-loop error, which is an int; the template argument
        // of Value has to match the pointer type the C function takes.
        return c_MotController_GetIntegralAccumulator(ToHandle(handle), out, pidIdx);
    });
}

ZA_NATIVE(jdouble, GetErrorDerivative)(JNIEnv* env, jclass, jlong handle, jint pidIdx) {
    return Value<double>(env, kMotController, handle, "GetErrorDerivative", 0.0, [&](double* out) {
        return c_MotController_GetErrorDerivative(ToHandle(handle), out, pidIdx);
    });
}

ZA_NATIVE(jint, GetClosedLoopTarget)(JNIEnv* env, jclass, jlong handle, jint pidIdx) {
    return Value<int32_t>(env, kMotController, handle, "GetClosedLoopTarget", 0, [&](int32_t* out) {
        return c_MotController_GetClosedLoopTarget(ToHandle(handle), out, pidIdx);
    });
}

ZA_NATIVE(jint, ConfigMotionCruiseVelocity)(JNIEnv* env, jclass, jlong handle, jint cruiseVelocity, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigMotionCruiseVelocity", [&] {
        return c_MotController_ConfigMotionCruiseVelocity(ToHandle(handle), cruiseVelocity, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigMotionAcceleration)(JNIEnv* env, jclass, jlong handle, jint acceleration, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigMotionAcceleration",
                [&] { return c_MotController_ConfigMotionAcceleration(ToHandle(handle), acceleration, timeoutMs); });
}

ZA_NATIVE(jint, ConfigMotionSCurveStrength)(JNIEnv* env, jclass, jlong handle, jint curveStrength, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigMotionSCurveStrength",
                [&] { return c_MotController_ConfigMotionSCurveStrength(ToHandle(handle), curveStrength, timeoutMs); });
}

ZA_NATIVE(jint, GetActiveTrajectoryPosition3)(JNIEnv* env, jclass, jlong handle, jint pidIdx) {
    // The forms ending in 3 take a pidIdx and call C functions ending in _3, but they log without
    // the number. A record labelled GetActiveTrajectoryPosition can therefore come from this
    // native or from the one without an index.
    return Value<int32_t>(env, kMotController, handle, "GetActiveTrajectoryPosition", 0, [&](int32_t* out) {
        return c_MotController_GetActiveTrajectoryPosition_3(ToHandle(handle), out, pidIdx);
    });
}

ZA_NATIVE(jint, GetActiveTrajectoryVelocity3)(JNIEnv* env, jclass, jlong handle, jint pidIdx) {
    return Value<int32_t>(env, kMotController, handle, "GetActiveTrajectoryVelocity", 0, [&](int32_t* out) {
        return c_MotController_GetActiveTrajectoryVelocity_3(ToHandle(handle), out, pidIdx);
    });
}

ZA_NATIVE(jdouble, GetActiveTrajectoryArbFeedFwd3)(JNIEnv* env, jclass, jlong handle, jint pidIdx) {
    return Value<double>(env, kMotController, handle, "GetActiveTrajectoryArbFeedFwd", 0.0, [&](double* out) {
        return c_MotController_GetActiveTrajectoryArbFeedFwd_3(ToHandle(handle), out, pidIdx);
    });
}

ZA_NATIVE(jint, GetActiveTrajectoryPosition)(JNIEnv* env, jclass, jlong handle) {
    // Calls the C function without an index rather than the _3 one with pidIdx 0; whether the two
    // agree is up to the C layer.
    return Value<int32_t>(env, kMotController, handle, "GetActiveTrajectoryPosition", 0, [&](int32_t* out) {
        return c_MotController_GetActiveTrajectoryPosition(ToHandle(handle), out);
    });
}

ZA_NATIVE(jint, GetActiveTrajectoryVelocity)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetActiveTrajectoryVelocity", 0, [&](int32_t* out) {
        return c_MotController_GetActiveTrajectoryVelocity(ToHandle(handle), out);
    });
}

ZA_NATIVE(jdouble, GetActiveTrajectoryHeading)(JNIEnv* env, jclass, jlong handle) {
    return Value<double>(env, kMotController, handle, "GetActiveTrajectoryHeading", 0.0, [&](double* out) {
        return c_MotController_GetActiveTrajectoryHeading(ToHandle(handle), out);
    });
}

ZA_NATIVE(jint, PushMotionProfileTrajectory)
(JNIEnv* env, jclass, jlong handle, jint unused0, jboolean unused1, jboolean unused2) {
    return Code(env, kMotController, handle, "PushMotionProfileTrajectory", [&] {
        // The parameters are named unused, yet all three are passed to the C function, the
        // booleans through ToBool; this level does not drop them.
        return c_MotController_PushMotionProfileTrajectory(ToHandle(handle), unused0, ToBool(unused1), ToBool(unused2));
    });
}

ZA_NATIVE(jint, GetMotionProfileStatus)(JNIEnv* env, jclass, jlong handle, jintArray status) {
    return MotionProfileStatusInto(env, handle, status, MotionProfileStatus::kShortCount, [&](MotionProfileStatus& s) {
        // Nine addresses in the C order. The four bool pointers in the middle have one type, so
        // two of them exchanged would compile and report one flag under the other's index.
        return c_MotController_GetMotionProfileStatus(
            ToHandle(handle), &s.topBufferRem, &s.topBufferCnt, &s.btmBufferCnt, &s.hasUnderrun, &s.isUnderrun,
            &s.activePointValid, &s.isLast, &s.profileSlotSelect0, &s.outputEnable);
    });
}

ZA_NATIVE(jint, GetMotionProfileStatus2)(JNIEnv* env, jclass, jlong handle, jintArray status) {
    // Asks for 11 elements, so an array sized for the short form is turned away with -2 and stays
    // unchanged, even though nine values would fit.
    return MotionProfileStatusInto(env, handle, status, MotionProfileStatus::kFullCount, [&](MotionProfileStatus& s) {
        // The first nine outputs are those of the short form in the same order; timeDurMs and
        // profileSlotSelect1 are appended, which keeps indexes 0 to 8 equal in both Java methods.
        return c_MotController_GetMotionProfileStatus_2(ToHandle(handle), &s.topBufferRem, &s.topBufferCnt,
                                                        &s.btmBufferCnt, &s.hasUnderrun, &s.isUnderrun,
                                                        &s.activePointValid, &s.isLast, &s.profileSlotSelect0,
                                                        &s.outputEnable, &s.timeDurMs, &s.profileSlotSelect1);
    });
}

ZA_NATIVE(jint, ClearMotionProfileTrajectories)(JNIEnv* env, jclass, jlong handle) {
    return Code(env, kMotController, handle, "ClearMotionProfileTrajectories",
                [&] { return c_MotController_ClearMotionProfileTrajectories(ToHandle(handle)); });
}

ZA_NATIVE(jint, GetMotionProfileTopLevelBufferCount)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetMotionProfileTopLevelBufferCount", 0, [&](int32_t* out) {
        // This count is read as int32_t, while topBufferCnt in the status is a size_t that CopyTo
        // narrows; the two pointer types are not interchangeable.
        return c_MotController_GetMotionProfileTopLevelBufferCount(ToHandle(handle), out);
    });
}

ZA_NATIVE(jint, PushMotionProfileTrajectory2)
(JNIEnv* env, jclass, jlong handle, jint profileSlotSelect0, jint profileSlotSelect1, jboolean isLastPoint,
 jboolean zeroPos, jint duration, jdouble position, jdouble velocity, jdouble auxPosition) {
    // This label carries the _2 of the C function, while the Java name has a plain 2. The third
    // form logs without a number, so labels and versions do not map one to one.
    return Code(env, kMotController, handle, "PushMotionProfileTrajectory_2", [&] {
        return c_MotController_PushMotionProfileTrajectory_2(ToHandle(handle), profileSlotSelect0, profileSlotSelect1,
                                                             ToBool(isLastPoint), ToBool(zeroPos), duration, position,
                                                             velocity, auxPosition);
    });
}

ZA_NATIVE(jint, PushMotionProfileTrajectory3)
(JNIEnv* env, jclass, jlong handle, jint profileSlotSelect0, jint profileSlotSelect1, jboolean isLastPoint,
 jboolean zeroPos, jint duration, jboolean useAuxPID, jdouble position, jdouble velocity, jdouble arbFeedFwd,
 jdouble auxPosition, jdouble auxVelocity, jdouble auxArbFeedFwd) {
    return Code(env, kMotController, handle, "PushMotionProfileTrajectory", [&] {
        // useAuxPID is a flag between duration and the doubles, and six doubles follow where the
        // second form has three. Position, velocity and arbFeedFwd come first, then the three aux
        // values in the same order.
        return c_MotController_PushMotionProfileTrajectory_3(
            ToHandle(handle), profileSlotSelect0, profileSlotSelect1, ToBool(isLastPoint), ToBool(zeroPos), duration,
            ToBool(useAuxPID), position, velocity, arbFeedFwd, auxPosition, auxVelocity, auxArbFeedFwd);
    });
}

ZA_NATIVE(jint, StartMotionProfile)
(JNIEnv* env, jclass, jlong handle, jlong pointStreamHandle, jint minBufferedPts, jint controlMode) {
    return Code(env, kMotController, handle, "StartMotionProfile", [&] {
        // Two handles go in. pointStreamHandle is converted the same way as the device handle and
        // with no check of its kind, so a device handle given here would be reinterpreted as a
        // stream. A 0 becomes a null pointer and is left to the C function.
        return c_MotController_StartMotionProfile(ToHandle(handle), ToHandle(pointStreamHandle), minBufferedPts,
                                                  controlMode);
    });
}

ZA_NATIVE(jboolean, IsMotionProfileTopLevelBufferFull)(JNIEnv* env, jclass, jlong handle) {
    return Value<bool>(env, kMotController, handle, "IsMotionProfileTopLevelBufferFull", false, [&](bool* out) {
        return c_MotController_IsMotionProfileTopLevelBufferFull(ToHandle(handle), out);
    });
}

ZA_NATIVE(jboolean, IsMotionProfileFinished)(JNIEnv* env, jclass, jlong handle) {
    // false on a failed read means that a Java loop waiting for the end keeps waiting, rather than
    // ending early.
    return Value<bool>(env, kMotController, handle, "IsMotionProfileFinished", false,
                       [&](bool* out) { return c_MotController_IsMotionProfileFinished(ToHandle(handle), out); });
}

ZA_NATIVE(jint, ProcessMotionProfileBuffer)(JNIEnv* env, jclass, jlong handle) {
    return Code(env, kMotController, handle, "ProcessMotionProfileBuffer",
                [&] { return c_MotController_ProcessMotionProfileBuffer(ToHandle(handle)); });
}

ZA_NATIVE(jint, ClearMotionProfileHasUnderrun)(JNIEnv* env, jclass, jlong handle, jint timeoutMs) {
    return Code(env, kMotController, handle, "ClearMotionProfileHasUnderrun",
                [&] { return c_MotController_ClearMotionProfileHasUnderrun(ToHandle(handle), timeoutMs); });
}

ZA_NATIVE(jint, ChangeMotionControlFramePeriod)(JNIEnv* env, jclass, jlong handle, jint periodMs) {
    return Code(env, kMotController, handle, "ChangeMotionControlFramePeriod",
                [&] { return c_MotController_ChangeMotionControlFramePeriod(ToHandle(handle), periodMs); });
}

// Logged under ChangeMotionControlFramePeriod's label, not its own.
ZA_NATIVE(jint, ConfigMotionProfileTrajectoryPeriod)
(JNIEnv* env, jclass, jlong handle, jint basePeriodMs, jint timeoutMs) {
    return Code(env, kMotController, handle, "ChangeMotionControlFramePeriod", [&] {
        return c_MotController_ConfigMotionProfileTrajectoryPeriod(ToHandle(handle), basePeriodMs, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigMotionProfileTrajectoryInterpolationEnable)
(JNIEnv* env, jclass, jlong handle, jboolean enable, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigMotionProfileTrajectoryInterpolationEnable", [&] {
        return c_MotController_ConfigMotionProfileTrajectoryInterpolationEnable(ToHandle(handle), ToBool(enable),
                                                                                timeoutMs);
    });
}

ZA_NATIVE(jint, SetStatusFramePeriod)(JNIEnv* env, jclass, jlong handle, jint frame, jint periodMs, jint timeoutMs) {
    return Code(env, kMotController, handle, "SetStatusFramePeriod",
                [&] { return c_MotController_SetStatusFramePeriod(ToHandle(handle), frame, periodMs, timeoutMs); });
}

ZA_NATIVE(jint, GetStatusFramePeriod)(JNIEnv* env, jclass, jlong handle, jint frame, jint timeoutMs) {
    return Value<int32_t>(env, kMotController, handle, "GetStatusFramePeriod", 0, [&](int32_t* out) {
        // out lies between frame and timeoutMs, at the place where the setter has periodMs, so the
        // two C signatures line up.
        return c_MotController_GetStatusFramePeriod(ToHandle(handle), frame, out, timeoutMs);
    });
}

ZA_NATIVE(jdouble, GetBusVoltage)(JNIEnv* env, jclass, jlong handle) {
    // Returns the C function's double without rounding or conversion; 0.0 also stands for a failed
    // read, so a threshold test on low voltage would fire on a failure too.
    return Value<double>(env, kMotController, handle, "GetBusVoltage", 0.0,
                         [&](double* out) { return c_MotController_GetBusVoltage(ToHandle(handle), out); });
}

ZA_NATIVE(jdouble, GetMotorOutputPercent)(JNIEnv* env, jclass, jlong handle) {
    return Value<double>(env, kMotController, handle, "GetMotorOutputPercent", 0.0,
                         [&](double* out) { return c_MotController_GetMotorOutputPercent(ToHandle(handle), out); });
}

ZA_NATIVE(jdouble, GetOutputCurrent)(JNIEnv* env, jclass, jlong handle) {
    // Output, supply and stator current come from three separate C calls, so readings taken one
    // after another need not belong to the same instant.
    return Value<double>(env, kMotController, handle, "GetOutputCurrent", 0.0,
                         [&](double* out) { return c_MotController_GetOutputCurrent(ToHandle(handle), out); });
}

ZA_NATIVE(jdouble, GetSupplyCurrent)(JNIEnv* env, jclass, jlong handle) {
    return Value<double>(env, kMotController, handle, "GetSupplyCurrent", 0.0,
                         [&](double* out) { return c_MotController_GetSupplyCurrent(ToHandle(handle), out); });
}

ZA_NATIVE(jdouble, GetStatorCurrent)(JNIEnv* env, jclass, jlong handle) {
    return Value<double>(env, kMotController, handle, "GetStatorCurrent", 0.0,
                         [&](double* out) { return c_MotController_GetStatorCurrent(ToHandle(handle), out); });
}

ZA_NATIVE(jdouble, GetTemperature)(JNIEnv* env, jclass, jlong handle) {
    return Value<double>(env, kMotController, handle, "GetTemperature", 0.0,
                         [&](double* out) { return c_MotController_GetTemperature(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetSelectedSensorPosition)(JNIEnv* env, jclass, jlong handle, jint pidIdx) {
    return Value<int32_t>(env, kMotController, handle, "GetSelectedSensorPosition", 0, [&](int32_t* out) {
        // Java's result is an int in whatever unit the C function uses; the coefficient set by
        // ConfigSelectedFeedbackCoefficient is not applied at this level.
        return c_MotController_GetSelectedSensorPosition(ToHandle(handle), out, pidIdx);
    });
}

ZA_NATIVE(jint, GetSelectedSensorVelocity)(JNIEnv* env, jclass, jlong handle, jint pidIdx) {
    return Value<int32_t>(env, kMotController, handle, "GetSelectedSensorVelocity", 0, [&](int32_t* out) {
        return c_MotController_GetSelectedSensorVelocity(ToHandle(handle), out, pidIdx);
    });
}

ZA_NATIVE(jint, SetSelectedSensorPosition)
(JNIEnv* env, jclass, jlong handle, jint sensorPos, jint pidIdx, jint timeoutMs) {
    return Code(env, kMotController, handle, "SetSelectedSensorPosition", [&] {
        // sensorPos comes before pidIdx, while the getter takes pidIdx as its one int.
        // SetIntegralAccumulator, by contrast, starts with pidIdx.
        return c_MotController_SetSelectedSensorPosition(ToHandle(handle), sensorPos, pidIdx, timeoutMs);
    });
}

ZA_NATIVE(jint, GetAnalogIn)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetAnalogIn", 0,
                          [&](int32_t* out) { return c_MotController_GetAnalogIn(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetAnalogInRaw)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetAnalogInRaw", 0,
                          [&](int32_t* out) { return c_MotController_GetAnalogInRaw(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetAnalogInVel)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetAnalogInVel", 0,
                          [&](int32_t* out) { return c_MotController_GetAnalogInVel(ToHandle(handle), out); });
}

ZA_NATIVE(jint, SetAnalogPosition)(JNIEnv* env, jclass, jlong handle, jint newPosition, jint timeoutMs) {
    return Code(env, kMotController, handle, "SetAnalogPosition",
                [&] { return c_MotController_SetAnalogPosition(ToHandle(handle), newPosition, timeoutMs); });
}

ZA_NATIVE(jint, GetQuadraturePosition)(JNIEnv* env, jclass, jlong handle) {
    // The quadrature readings take no pidIdx: they are addressed by the device handle alone,
    // whichever sensor was selected with ConfigSelectedFeedbackSensor.
    return Value<int32_t>(env, kMotController, handle, "GetQuadraturePosition", 0,
                          [&](int32_t* out) { return c_MotController_GetQuadraturePosition(ToHandle(handle), out); });
}

ZA_NATIVE(jint, SetQuadraturePosition)(JNIEnv* env, jclass, jlong handle, jint newPosition, jint timeoutMs) {
    return Code(env, kMotController, handle, "SetQuadraturePosition",
                [&] { return c_MotController_SetQuadraturePosition(ToHandle(handle), newPosition, timeoutMs); });
}

ZA_NATIVE(jint, GetQuadratureVelocity)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetQuadratureVelocity", 0,
                          [&](int32_t* out) { return c_MotController_GetQuadratureVelocity(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetPulseWidthPosition)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetPulseWidthPosition", 0,
                          [&](int32_t* out) { return c_MotController_GetPulseWidthPosition(ToHandle(handle), out); });
}

ZA_NATIVE(jint, SetPulseWidthPosition)(JNIEnv* env, jclass, jlong handle, jint newPosition, jint timeoutMs) {
    return Code(env, kMotController, handle, "SetPulseWidthPosition",
                [&] { return c_MotController_SetPulseWidthPosition(ToHandle(handle), newPosition, timeoutMs); });
}

ZA_NATIVE(jint, GetPulseWidthVelocity)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetPulseWidthVelocity", 0,
                          [&](int32_t* out) { return c_MotController_GetPulseWidthVelocity(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetPulseWidthRiseToFallUs)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetPulseWidthRiseToFallUs", 0, [&](int32_t* out) {
        return c_MotController_GetPulseWidthRiseToFallUs(ToHandle(handle), out);
    });
}

ZA_NATIVE(jint, GetPulseWidthRiseToRiseUs)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetPulseWidthRiseToRiseUs", 0, [&](int32_t* out) {
        // Together with the rise-to-fall time this would give a duty cycle, for example 1000 of
        // 4000 being 25 percent, but a failed read returns 0 here, so a division by it needs a
        // check first.
        return c_MotController_GetPulseWidthRiseToRiseUs(ToHandle(handle), out);
    });
}

ZA_NATIVE(jint, GetPinStateQuadA)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetPinStateQuadA", 0,
                          [&](int32_t* out) { return c_MotController_GetPinStateQuadA(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetPinStateQuadB)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetPinStateQuadB", 0,
                          [&](int32_t* out) { return c_MotController_GetPinStateQuadB(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetPinStateQuadIdx)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetPinStateQuadIdx", 0,
                          [&](int32_t* out) { return c_MotController_GetPinStateQuadIdx(ToHandle(handle), out); });
}

ZA_NATIVE(jint, IsFwdLimitSwitchClosed)(JNIEnv* env, jclass, jlong handle) {
    // An int rather than a bool, as for the pin states. 0 is both the start value and what Java
    // would read as not closed, so a failed read looks like an open switch.
    return Value<int32_t>(env, kMotController, handle, "IsFwdLimitSwitchClosed", 0,
                          [&](int32_t* out) { return c_MotController_IsFwdLimitSwitchClosed(ToHandle(handle), out); });
}

ZA_NATIVE(jint, IsRevLimitSwitchClosed)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "IsRevLimitSwitchClosed", 0,
                          [&](int32_t* out) { return c_MotController_IsRevLimitSwitchClosed(ToHandle(handle), out); });
}

ZA_NATIVE(jint, SetIntegratedSensorPosition)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble newPosition) {
    // Here the position is a double and follows the timeout; the analog, quadrature and
    // pulse-width setters take an int position ahead of it.
    return Code(env, kMotController, handle, "SetIntegratedSensorPosition",
                [&] { return c_MotController_SetIntegratedSensorPosition(ToHandle(handle), timeoutMs, newPosition); });
}

ZA_NATIVE(jint, SetIntegratedSensorPositionToAbsolute)(JNIEnv* env, jclass, jlong handle, jint timeoutMs) {
    return Code(env, kMotController, handle, "SetIntegratedSensorPositionToAbsolute",
                [&] { return c_MotController_SetIntegratedSensorPositionToAbsolute(ToHandle(handle), timeoutMs); });
}

ZA_NATIVE(jdouble, GetIntegratedSensorAbsolutePosition)(JNIEnv* env, jclass, jlong handle) {
    // The enumerator picks the value and the label names the caller, so the three getters stay
    // apart in the log although they make the same C call. Changing one without the other would
    // log one value under another's name.
    return IntegratedSensorValue(env, handle, "GetIntegratedSensorAbsolutePosition", kAbsolutePosition);
}

ZA_NATIVE(jdouble, GetIntegratedSensorPosition)(JNIEnv* env, jclass, jlong handle) {
    return IntegratedSensorValue(env, handle, "GetIntegratedSensorPosition", kPosition);
}

ZA_NATIVE(jdouble, GetIntegratedSensorVelocity)(JNIEnv* env, jclass, jlong handle) {
    return IntegratedSensorValue(env, handle, "GetIntegratedSensorVelocity", kVelocity);
}

ZA_NATIVE(jint, ConfigIntegratedSensorAbsoluteRange)
(JNIEnv* env, jclass, jlong handle, jint absoluteSensorRange, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigIntegratedSensorAbsoluteRange", [&] {
        return c_MotController_ConfigIntegratedSensorAbsoluteRange(ToHandle(handle), absoluteSensorRange, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigIntegratedSensorOffset)(JNIEnv* env, jclass, jlong handle, jint timeoutMs, jdouble offset) {
    return Code(env, kMotController, handle, "ConfigIntegratedSensorOffset",
                [&] { return c_MotController_ConfigIntegratedSensorOffset(ToHandle(handle), timeoutMs, offset); });
}

ZA_NATIVE(jint, ConfigIntegratedSensorInitializationStrategy)
(JNIEnv* env, jclass, jlong handle, jint initializationStrategy, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigIntegratedSensorInitializationStrategy", [&] {
        return c_MotController_ConfigIntegratedSensorInitializationStrategy(ToHandle(handle), initializationStrategy,
                                                                            timeoutMs);
    });
}

ZA_NATIVE(jint, GetFaults)(JNIEnv* env, jclass, jlong handle) {
    return Value<int32_t>(env, kMotController, handle, "GetFaults", 0,
                          [&](int32_t* out) { return c_MotController_GetFaults(ToHandle(handle), out); });
}

ZA_NATIVE(jint, GetStickyFaults)(JNIEnv* env, jclass, jlong handle) {
    // Faults and sticky faults are read through two C functions, and no clearing call is made
    // here; ClearStickyFaults is the separate call for that.
    return Value<int32_t>(env, kMotController, handle, "GetStickyFaults", 0,
                          [&](int32_t* out) { return c_MotController_GetStickyFaults(ToHandle(handle), out); });
}

ZA_NATIVE(jint, ClearStickyFaults)(JNIEnv* env, jclass, jlong handle, jint timeoutMs) {
    return Code(env, kMotController, handle, "ClearStickyFaults",
                [&] { return c_MotController_ClearStickyFaults(ToHandle(handle), timeoutMs); });
}

ZA_NATIVE(jint, ConfigPeakCurrentLimit)(JNIEnv* env, jclass, jlong handle, jint value, jint timeoutMs) {
    // Limit and duration of the peak, and the continuous limit, are three separate int settings.
    // No check here relates them to each other.
    return Code(env, kMotController, handle, "ConfigPeakCurrentLimit",
                [&] { return c_MotController_ConfigPeakCurrentLimit(ToHandle(handle), value, timeoutMs); });
}

ZA_NATIVE(jint, ConfigPeakCurrentDuration)(JNIEnv* env, jclass, jlong handle, jint value, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigPeakCurrentDuration",
                [&] { return c_MotController_ConfigPeakCurrentDuration(ToHandle(handle), value, timeoutMs); });
}

ZA_NATIVE(jint, ConfigContinuousCurrentLimit)(JNIEnv* env, jclass, jlong handle, jint value, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigContinuousCurrentLimit",
                [&] { return c_MotController_ConfigContinuousCurrentLimit(ToHandle(handle), value, timeoutMs); });
}

ZA_NATIVE(jint, ConfigSupplyCurrentLimit)(JNIEnv* env, jclass, jlong handle, jdoubleArray settings, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigSupplyCurrentLimit", [&] {
        // A minimum of 0 switches off the length check in WithArray, so the C function receives
        // the real count and has to judge it. With three elements count is 3. A null array still
        // gives -2 without a C call.
        return WithArray(env, settings, 0, [&](jdouble* values, jsize count) {
            return c_MotController_ConfigSupplyCurrentLimit(ToHandle(handle), values, count, timeoutMs);
        });
    });
}

ZA_NATIVE(jint, ConfigStatorCurrentLimit)(JNIEnv* env, jclass, jlong handle, jdoubleArray settings, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigStatorCurrentLimit", [&] {
        // Mode 0 on release copies the elements back even though this is an input array. If the VM
        // handed out a copy, a change another thread made to the array during the call would be
        // overwritten.
        return WithArray(env, settings, 0, [&](jdouble* values, jsize count) {
            return c_MotController_ConfigStatorCurrentLimit(ToHandle(handle), values, count, timeoutMs);
        });
    });
}

ZA_NATIVE(jint, ConfigSupplyCurrentLimitEnable)(JNIEnv* env, jclass, jlong handle, jboolean enable, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigSupplyCurrentLimitEnable", [&] {
        return c_MotController_ConfigSupplyCurrentLimitEnable(ToHandle(handle), ToBool(enable), timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigStatorCurrentLimitEnable)(JNIEnv* env, jclass, jlong handle, jboolean enable, jint timeoutMs) {
    return Code(env, kMotController, handle, "ConfigStatorCurrentLimitEnable", [&] {
        return c_MotController_ConfigStatorCurrentLimitEnable(ToHandle(handle), ToBool(enable), timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigGetSupplyCurrentLimit)(JNIEnv* env, jclass, jlong handle, jdoubleArray settings, jint timeoutMs) {
    // Declared outside the lambdas because it must outlive them; they capture it by reference and
    // the C function gets its address. It stays 0 if the array is null, since no C call is made
    // then.
    int32_t filled = 0;
    Code(env, kMotController, handle, "ConfigGetSupplyCurrentLimit", [&] {
        return WithArray(env, settings, 0, [&](jdouble* values, jsize capacity) {
            // The count pointer stands between the buffer and its capacity. The capacity is the
            // Java array's length, so an array of 2 elements tells the C function that it may fill
            // 2.
            return c_MotController_ConfigGetSupplyCurrentLimit(ToHandle(handle), values, &filled, capacity, timeoutMs);
        });
    });
    // The result is the number the C function reported and not an error code; a failure is visible
    // in the log and perhaps as a 0 here.
    return filled;
}

ZA_NATIVE(jint, ConfigGetStatorCurrentLimit)(JNIEnv* env, jclass, jlong handle, jdoubleArray settings, jint timeoutMs) {
    int32_t filled = 0;
    Code(env, kMotController, handle, "ConfigGetStatorCurrentLimit", [&] {
        return WithArray(env, settings, 0, [&](jdouble* values, jsize capacity) {
            return c_MotController_ConfigGetStatorCurrentLimit(ToHandle(handle), values, &filled, capacity, timeoutMs);
        });
    });
    return filled;
}

ZA_NATIVE(jint, ConfigSetParameter)
(JNIEnv* env, jclass, jlong handle, jint param, jint subValue, jint ordinal, jint timeoutMs, jdouble value) {
    return Code(env, kMotController, handle, "ConfigSetParameter", [&] {
        return c_MotController_ConfigSetParameter(ToHandle(handle), param, subValue, ordinal, timeoutMs, value);
    });
}

ZA_NATIVE(jdouble, ConfigGetParameter)(JNIEnv* env, jclass, jlong handle, jint param, jint ordinal, jint timeoutMs) {
    return Value<double>(env, kMotController, handle, "ConfigGetParameter", 0.0, [&](double* out) {
        // The read side takes no subValue. Its output pointer follows param directly, ahead of
        // ordinal and timeoutMs.
        return c_MotController_ConfigGetParameter(ToHandle(handle), param, out, ordinal, timeoutMs);
    });
}

ZA_NATIVE(jint, ConfigSetCustomParam)(JNIEnv* env, jclass, jlong handle, jint value, jint paramIndex, jint timeoutMs) {
    // The value comes before the index: Java arguments 7 and 0 mean value 7 for index 0, not the
    // reverse.
    return Code(env, kMotController, handle, "ConfigSetCustomParam",
                [&] { return c_MotController_ConfigSetCustomParam(ToHandle(handle), value, paramIndex, timeoutMs); });
}

ZA_NATIVE(jint, ConfigGetCustomParam)(JNIEnv* env, jclass, jlong handle, jint paramIndex, jint timeoutMs) {
    return Value<int32_t>(env, kMotController, handle, "ConfigGetCustomParam", 0, [&](int32_t* out) {
        return c_MotController_ConfigGetCustomParam(ToHandle(handle), out, paramIndex, timeoutMs);
    });
}

}  // extern "C"
