// Motor-controller output command: the calls that edit the main control frame, and frame periods.
// The bit editors report refusals only through the device's last error, so they answer 0 for a
// registered handle.

#include "capi/mot_controller_registry.h"
#include "zorv_aldrith/mot_controller.h"

using zorv::aldrith::capi::MotControllers;
using Mc = zorv::aldrith::capi::MotControllerObject;

extern "C" {

// Mode and both demands go on as the caller's raw integers, with no scaling or range check at this
// layer. Unlike the bit editors below, it uses Call, so the device method's own code comes back to
// the caller.
ZA_API int32_t c_MotController_SetDemand(void* handle, int32_t mode, int32_t demand0, int32_t demand1) {
    return MotControllers().Call(handle, "SetDemand", [&](Mc& m) { return m.SetDemand(mode, demand0, demand1); });
}

// Its address is stored in the orchestra's instrument port, so the player calls it as well as
// outside callers; a change of signature or meaning has to suit both. The two integers come first
// and the two doubles after them, and the lambda keeps that order.
ZA_API int32_t c_MotController_Set_4(void* handle, int32_t controlMode, int32_t demand1Type, double demand0,
                                     double demand1) {
    return MotControllers().Call(handle, "Set",
                                 [&](Mc& m) { return m.Set(controlMode, demand1Type, demand0, demand1); });
}

// This is the other half of the orchestra's instrument port, through which the player asks an
// instrument for its applied mode.
ZA_API int32_t c_MotController_GetAppliedControlMode(void* handle, int32_t* mode) {
    return MotControllers().Call(
        handle, "GetAppliedControlMode", [&](Mc& m) { return m.GetAppliedControlMode(mode); }, mode);
}

ZA_API int32_t c_MotController_SelectDemandType(void* handle, bool enable) {
    return MotControllers().CallVoid(handle, "SelectDemandType", [&](Mc& m) { m.SelectDemandType(enable); });
}

// The integer is passed on unchecked. CallVoid gets no code from the lambda, so a caller that
// needs to know whether the mode was accepted has to read the device's last error afterwards.
ZA_API int32_t c_MotController_SetNeutralMode(void* handle, int32_t neutralMode) {
    return MotControllers().CallVoid(handle, "SetNeutralMode", [&](Mc& m) { m.SetNeutralMode(neutralMode); });
}

ZA_API int32_t c_MotController_SetSensorPhase(void* handle, bool phaseSensor) {
    return MotControllers().CallVoid(handle, "SetSensorPhase", [&](Mc& m) { m.SetSensorPhase(phaseSensor); });
}

ZA_API int32_t c_MotController_SetInverted(void* handle, bool invert) {
    return MotControllers().CallVoid(handle, "SetInverted", [&](Mc& m) { m.SetInverted(invert); });
}

// This form takes an integer invert type where the one above takes a bool. Both give the label
// "SetInverted", so the label alone does not tell which export was called.
ZA_API int32_t c_MotController_SetInverted_2(void* handle, int32_t invertType) {
    return MotControllers().CallVoid(handle, "SetInverted", [&](Mc& m) { m.SetInverted_2(invertType); });
}

// The answer is one bool, so it can tell two states apart; a caller that set an integer invert
// type and needs that exact value back must remember it.
ZA_API int32_t c_MotController_GetInverted(void* handle, bool* inverted) {
    return MotControllers().Call(
        handle, "GetInverted", [&](Mc& m) { return m.GetInverted(inverted); }, inverted);
}

ZA_API int32_t c_MotController_EnableVoltageCompensation(void* handle, bool enable) {
    return MotControllers().CallVoid(handle, "EnableVoltageCompensation",
                                     [&](Mc& m) { m.EnableVoltageCompensation(enable); });
}

ZA_API int32_t c_MotController_OverrideLimitSwitchesEnable(void* handle, bool enable) {
    return MotControllers().CallVoid(handle, "OverrideLimitSwitchesEnable",
                                     [&](Mc& m) { m.OverrideLimitSwitchesEnable(enable); });
}

ZA_API int32_t c_MotController_OverrideSoftLimitsEnable(void* handle, bool enable) {
    return MotControllers().CallVoid(handle, "OverrideSoftLimitsEnable",
                                     [&](Mc& m) { m.OverrideSoftLimitsEnable(enable); });
}

ZA_API int32_t c_MotController_EnableCurrentLimit(void* handle, bool enable) {
    return MotControllers().CallVoid(handle, "EnableCurrentLimit", [&](Mc& m) { m.EnableCurrentLimit(enable); });
}

// The slot comes first and the PID index second. Both are int32_t, so swapped arguments compile
// without complaint. The method's code is returned here, unlike the enable calls around it.
ZA_API int32_t c_MotController_SelectProfileSlot(void* handle, int32_t slotIdx, int32_t pidIdx) {
    return MotControllers().Call(handle, "SelectProfileSlot",
                                 [&](Mc& m) { return m.SelectProfileSlot(slotIdx, pidIdx); });
}

ZA_API int32_t c_MotController_SetMPEOutput(void* handle, int32_t mpeOutput) {
    return MotControllers().CallVoid(handle, "SetMPEOutput", [&](Mc& m) { m.SetMPEOutput(mpeOutput); });
}

ZA_API int32_t c_MotController_EnableHeadingHold(void* handle, bool enable) {
    return MotControllers().CallVoid(handle, "EnableHeadingHold", [&](Mc& m) { m.EnableHeadingHold(enable); });
}

// The period goes on as a full int32_t, with no narrowing to a byte here, and there is no timeout
// argument, unlike the status frame setter.
ZA_API int32_t c_MotController_SetControlFramePeriod(void* handle, int32_t frame, int32_t periodMs) {
    return MotControllers().Call(handle, "SetControlFramePeriod",
                                 [&](Mc& m) { return m.SetControlFramePeriod(frame, periodMs); });
}

// The device takes the period as one byte: only its low 8 bits are sent.
ZA_API int32_t c_MotController_SetStatusFramePeriod(void* handle, int32_t frame, int32_t periodMs, int32_t timeoutMs) {
    const uint8_t period = zorv::aldrith::capi::ClampStatusFramePeriodMs(periodMs);
    return MotControllers().Call(handle, "SetStatusFramePeriod",
                                 [&](Mc& m) { return m.SetStatusFramePeriod(frame, period, timeoutMs); });
}

// The period comes back through an int32_t although the setter hands the device object a single
// byte, so the caller's variable must be a full int32_t.
ZA_API int32_t c_MotController_GetStatusFramePeriod(void* handle, int32_t frame, int32_t* periodMs, int32_t timeoutMs) {
    return MotControllers().Call(
        handle, "GetStatusFramePeriod", [&](Mc& m) { return m.GetStatusFramePeriod(frame, periodMs, timeoutMs); },
        periodMs);
}

}  // extern "C"
