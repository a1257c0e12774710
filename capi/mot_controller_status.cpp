// Motor-controller status: values decoded from the device's status frames, fault words and the
// active trajectory. Each getter writes its outputs for a registered handle, also when no frame
// arrived, and returns the receive code.

#include "capi/mot_controller_registry.h"
#include "zorv_aldrith/mot_controller.h"

namespace {

using zorv::aldrith::ErrorCode;
using zorv::aldrith::capi::MotControllers;
using zorv::aldrith::motorcontrol::lowlevel::MotControllerFaults;
using zorv::aldrith::motorcontrol::lowlevel::MotControllerStickyFaults;
using Mc = zorv::aldrith::capi::MotControllerObject;

// Flag i of a fault record goes into bit i of the word.
template <typename Flags>
int32_t PackFlags(const Flags& flags) {
    // The word is built unsigned because flag 31 lands in the top bit, which a signed shift should
    // not touch. With flags 0 and 3 set, the loop gives 1 + 8 = 9.
    uint32_t word = 0;
    // The record must have at most 32 flags: a shift of a 32-bit value by 32 or more is undefined.
    // Reordering the flags in a record changes the public bit numbers, since the index is the bit
    // position.
    for (size_t i = 0; i < flags.bits.size(); ++i) {
        if (flags.bits[i]) word |= uint32_t{1} << i;
    }
    // The cast keeps the bit pattern, so a word with flag 31 set reaches the caller as a negative
    // number. Callers should test single bits rather than compare the word with zero by sign.
    return static_cast<int32_t>(word);
}

// The word is written for a registered handle whatever the receive code.
template <typename Flags, typename Read>
int32_t GetFaultWord(void* handle, const char* label, int32_t* faultBits, Read&& read) {
    // Flags cannot be deduced from the arguments, so each caller names the record type explicitly,
    // while the type of the reader is deduced.
    return MotControllers().Call(
        handle, label,
        [&](Mc& m) {
            // The record is value-initialised before the read, so packing has defined flags to
            // work on even if the reader fails without filling it in. It lives on this stack
            // frame, so the reader must not keep its address.
            Flags flags{};
            // The code is kept aside while the word is packed, so a failed receive is still
            // reported after the output is written. Returning early on an error would leave the
            // caller's variable unset.
            const ErrorCode code = read(m, &flags);
            *faultBits = PackFlags(flags);
            return code;
        },
        faultBits);
}

}  // namespace

extern "C" {

// ---- Power and output ----

ZA_API int32_t c_MotController_GetBusVoltage(void* handle, double* volts) {
    // The getters in this section share one shape: the lambda hands the caller's pointer straight
    // to the device object, and the same pointer follows the lambda as an argument of Call. A new
    // getter has to name its outputs in both places. No scaling is done at this layer.
    return MotControllers().Call(
        handle, "GetBusVoltage", [&](Mc& m) { return m.GetBusVoltage(volts); }, volts);
}

ZA_API int32_t c_MotController_GetMotorOutputPercent(void* handle, double* percent) {
    return MotControllers().Call(
        handle, "GetMotorOutputPercent", [&](Mc& m) { return m.GetMotorOutputPercent(percent); }, percent);
}

ZA_API int32_t c_MotController_GetOutputCurrent(void* handle, double* amps) {
    return MotControllers().Call(
        handle, "GetOutputCurrent", [&](Mc& m) { return m.GetOutputCurrent(amps); }, amps);
}

// Supply and stator current are separate device methods with separate labels, and neither is
// worked out from the other or from GetOutputCurrent here.
ZA_API int32_t c_MotController_GetSupplyCurrent(void* handle, double* amps) {
    return MotControllers().Call(
        handle, "GetSupplyCurrent", [&](Mc& m) { return m.GetSupplyCurrent(amps); }, amps);
}

ZA_API int32_t c_MotController_GetStatorCurrent(void* handle, double* amps) {
    return MotControllers().Call(
        handle, "GetStatorCurrent", [&](Mc& m) { return m.GetStatorCurrent(amps); }, amps);
}

ZA_API int32_t c_MotController_GetTemperature(void* handle, double* temperature) {
    return MotControllers().Call(
        handle, "GetTemperature", [&](Mc& m) { return m.GetTemperature(temperature); }, temperature);
}

// ---- Selected sensor and closed loop ----

ZA_API int32_t c_MotController_GetSelectedSensorPosition(void* handle, int32_t* position, int32_t pidIdx) {
    // The PID index is passed on without a range check, so what an unsupported index does is
    // decided by the device object. The position is an integer and is not converted to other units
    // here.
    return MotControllers().Call(
        handle, "GetSelectedSensorPosition", [&](Mc& m) { return m.GetSelectedSensorPosition(position, pidIdx); },
        position);
}

ZA_API int32_t c_MotController_GetSelectedSensorVelocity(void* handle, int32_t* velocity, int32_t pidIdx) {
    return MotControllers().Call(
        handle, "GetSelectedSensorVelocity", [&](Mc& m) { return m.GetSelectedSensorVelocity(velocity, pidIdx); },
        velocity);
}

// The new position, the PID index and the timeout are three int32_t in a row, so a swapped pair
// compiles silently. As the call has no output, nothing follows the lambda in Call.
ZA_API int32_t c_MotController_SetSelectedSensorPosition(void* handle, int32_t sensorPos, int32_t pidIdx,
                                                         int32_t timeoutMs) {
    return MotControllers().Call(handle, "SetSelectedSensorPosition",
                                 [&](Mc& m) { return m.SetSelectedSensorPosition(sensorPos, pidIdx, timeoutMs); });
}

// The error and the target are integers, while the integral accumulator and the error derivative
// are doubles; the pointer types have to follow the device methods, because no conversion happens
// in between.
ZA_API int32_t c_MotController_GetClosedLoopError(void* handle, int32_t* error, int32_t pidIdx) {
    return MotControllers().Call(
        handle, "GetClosedLoopError", [&](Mc& m) { return m.GetClosedLoopError(error, pidIdx); }, error);
}

ZA_API int32_t c_MotController_GetIntegralAccumulator(void* handle, double* iaccum, int32_t pidIdx) {
    return MotControllers().Call(
        handle, "GetIntegralAccumulator", [&](Mc& m) { return m.GetIntegralAccumulator(iaccum, pidIdx); }, iaccum);
}

ZA_API int32_t c_MotController_GetErrorDerivative(void* handle, double* derivError, int32_t pidIdx) {
    return MotControllers().Call(
        handle, "GetErrorDerivative", [&](Mc& m) { return m.GetErrorDerivative(derivError, pidIdx); }, derivError);
}

ZA_API int32_t c_MotController_GetClosedLoopTarget(void* handle, int32_t* target, int32_t pidIdx) {
    return MotControllers().Call(
        handle, "GetClosedLoopTarget", [&](Mc& m) { return m.GetClosedLoopTarget(target, pidIdx); }, target);
}

// ---- Analog input ----

ZA_API int32_t c_MotController_GetAnalogIn(void* handle, int32_t* value) {
    // This is the full analog position. The raw getter below starts from this same method and cuts
    // its result down.
    return MotControllers().Call(
        handle, "GetAnalogIn", [&](Mc& m) { return m.GetAnalogIn(value); }, value);
}

// The raw reading is the 10-bit converter value inside the analog position.
ZA_API int32_t c_MotController_GetAnalogInRaw(void* handle, int32_t* value) {
    return MotControllers().Call(
        handle, "GetAnalogInRaw",
        [&](Mc& m) {
            // The full position is first written into the caller's variable and then masked in
            // place, so no temporary is needed. This relies on GetAnalogIn writing its output even
            // when the receive fails; otherwise the mask would work on whatever the caller had
            // there.
            const ErrorCode code = m.GetAnalogIn(value);
            *value &= 0x3FF;
            // Masking with 0x3FF keeps the low ten bits, 0 to 1023, and drops the whole turns
            // above them: a position of 2500 is 2 * 1024 + 452 and gives 452. A position of -1 has
            // all bits set and gives 1023, so the result is not negative. The receive code is
            // unaffected by the mask.
            return code;
        },
        value);
}

ZA_API int32_t c_MotController_GetAnalogInVel(void* handle, int32_t* velocity) {
    return MotControllers().Call(
        handle, "GetAnalogInVel", [&](Mc& m) { return m.GetAnalogInVel(velocity); }, velocity);
}

// The three values come from one device call instead of three separate exports. The outputs are
// all int32_t pointers in the order position, raw, velocity, so the compiler will not catch a
// swap.
ZA_API int32_t c_MotController_GetAnalogInAll(void* handle, int32_t* position, int32_t* raw, int32_t* velocity) {
    return MotControllers().Call(
        handle, "GetAnalogInAll", [&](Mc& m) { return m.GetAnalogInAll(position, raw, velocity); }, position, raw,
        velocity);
}

// The position is forwarded as given: the ten-bit mask of the raw getter is not applied on the way
// in.
ZA_API int32_t c_MotController_SetAnalogPosition(void* handle, int32_t newPosition, int32_t timeoutMs) {
    return MotControllers().Call(handle, "SetAnalogPosition",
                                 [&](Mc& m) { return m.SetAnalogPosition(newPosition, timeoutMs); });
}

// ---- Quadrature encoder ----

ZA_API int32_t c_MotController_GetQuadraturePosition(void* handle, int32_t* position) {
    return MotControllers().Call(
        handle, "GetQuadraturePosition", [&](Mc& m) { return m.GetQuadraturePosition(position); }, position);
}

// The setter returns the device method's code, and its timeout is handed on unchanged; this layer
// does no waiting or retrying of its own.
ZA_API int32_t c_MotController_SetQuadraturePosition(void* handle, int32_t newPosition, int32_t timeoutMs) {
    return MotControllers().Call(handle, "SetQuadraturePosition",
                                 [&](Mc& m) { return m.SetQuadraturePosition(newPosition, timeoutMs); });
}

ZA_API int32_t c_MotController_GetQuadratureVelocity(void* handle, int32_t* velocity) {
    return MotControllers().Call(
        handle, "GetQuadratureVelocity", [&](Mc& m) { return m.GetQuadratureVelocity(velocity); }, velocity);
}

// Position comes before velocity here, the reverse of the trajectory getters further down, and
// both are int32_t pointers.
ZA_API int32_t c_MotController_GetQuadratureSensor(void* handle, int32_t* position, int32_t* velocity) {
    return MotControllers().Call(
        handle, "GetQuadratureSensor", [&](Mc& m) { return m.GetQuadratureSensor(position, velocity); }, position,
        velocity);
}

// The pin states are written as int32_t, not bool, so the caller's variables must be four bytes
// wide. This holds for the three single-pin getters and for the combined one.
ZA_API int32_t c_MotController_GetPinStateQuadA(void* handle, int32_t* pinState) {
    return MotControllers().Call(
        handle, "GetPinStateQuadA", [&](Mc& m) { return m.GetPinStateQuadA(pinState); }, pinState);
}

ZA_API int32_t c_MotController_GetPinStateQuadB(void* handle, int32_t* pinState) {
    return MotControllers().Call(
        handle, "GetPinStateQuadB", [&](Mc& m) { return m.GetPinStateQuadB(pinState); }, pinState);
}

ZA_API int32_t c_MotController_GetPinStateQuadIdx(void* handle, int32_t* pinState) {
    return MotControllers().Call(
        handle, "GetPinStateQuadIdx", [&](Mc& m) { return m.GetPinStateQuadIdx(pinState); }, pinState);
}

// One device call fills A, B and index, in that order.
ZA_API int32_t c_MotController_GetQuadPinStates(void* handle, int32_t* quadA, int32_t* quadB, int32_t* quadIdx) {
    return MotControllers().Call(
        handle, "GetQuadPinStates", [&](Mc& m) { return m.GetQuadPinStates(quadA, quadB, quadIdx); }, quadA, quadB,
        quadIdx);
}

// ---- Pulse-width input ----

ZA_API int32_t c_MotController_GetPulseWidthPosition(void* handle, int32_t* position) {
    return MotControllers().Call(
        handle, "GetPulseWidthPosition", [&](Mc& m) { return m.GetPulseWidthPosition(position); }, position);
}

ZA_API int32_t c_MotController_SetPulseWidthPosition(void* handle, int32_t newPosition, int32_t timeoutMs) {
    return MotControllers().Call(handle, "SetPulseWidthPosition",
                                 [&](Mc& m) { return m.SetPulseWidthPosition(newPosition, timeoutMs); });
}

ZA_API int32_t c_MotController_GetPulseWidthVelocity(void* handle, int32_t* velocity) {
    return MotControllers().Call(
        handle, "GetPulseWidthVelocity", [&](Mc& m) { return m.GetPulseWidthVelocity(velocity); }, velocity);
}

// This is the time from rising to falling edge, in microseconds as the device object gives it; the
// next getter has the time from one rising edge to the next. Both are int32_t, so only the names
// keep them apart.
ZA_API int32_t c_MotController_GetPulseWidthRiseToFallUs(void* handle, int32_t* microseconds) {
    return MotControllers().Call(
        handle, "GetPulseWidthRiseToFallUs", [&](Mc& m) { return m.GetPulseWidthRiseToFallUs(microseconds); },
        microseconds);
}

ZA_API int32_t c_MotController_GetPulseWidthRiseToRiseUs(void* handle, int32_t* microseconds) {
    return MotControllers().Call(
        handle, "GetPulseWidthRiseToRiseUs", [&](Mc& m) { return m.GetPulseWidthRiseToRiseUs(microseconds); },
        microseconds);
}

// The rise-to-rise time comes before the rise-to-fall time, the reverse of the order in which the
// two single getters stand above. All four outputs are int32_t pointers, so this order must be
// kept by hand in the export, the lambda and the trailing arguments.
ZA_API int32_t c_MotController_GetPulseWidthAll(void* handle, int32_t* position, int32_t* velocity,
                                                int32_t* riseToRiseUs, int32_t* riseToFallUs) {
    return MotControllers().Call(
        handle, "GetPulseWidthAll",
        [&](Mc& m) { return m.GetPulseWidthAll(position, velocity, riseToRiseUs, riseToFallUs); }, position, velocity,
        riseToRiseUs, riseToFallUs);
}

// ---- Limit switches ----

ZA_API int32_t c_MotController_IsFwdLimitSwitchClosed(void* handle, int32_t* isClosed) {
    // Closed is reported through an int32_t rather than a bool, in the single getters and in the
    // combined one alike.
    return MotControllers().Call(
        handle, "IsFwdLimitSwitchClosed", [&](Mc& m) { return m.IsFwdLimitSwitchClosed(isClosed); }, isClosed);
}

ZA_API int32_t c_MotController_IsRevLimitSwitchClosed(void* handle, int32_t* isClosed) {
    return MotControllers().Call(
        handle, "IsRevLimitSwitchClosed", [&](Mc& m) { return m.IsRevLimitSwitchClosed(isClosed); }, isClosed);
}

// Forward comes first and reverse second. Swapping the two pointers would compile and report each
// switch as the other.
ZA_API int32_t c_MotController_GetLimitSwitchState(void* handle, int32_t* forwardClosed, int32_t* reverseClosed) {
    return MotControllers().Call(
        handle, "GetLimitSwitchState", [&](Mc& m) { return m.GetLimitSwitchState(forwardClosed, reverseClosed); },
        forwardClosed, reverseClosed);
}

// ---- Integrated sensor ----

ZA_API int32_t c_MotController_GetIntegratedSensor(void* handle, double* position, double* absolutePosition,
                                                   double* velocity) {
    // All three outputs are doubles, with the absolute position between the position and the
    // velocity.
    return MotControllers().Call(
        handle, "GetIntegratedSensor",
        [&](Mc& m) { return m.GetIntegratedSensor(position, absolutePosition, velocity); }, position, absolutePosition,
        velocity);
}

// ---- Faults ----

ZA_API int32_t c_MotController_GetFaults(void* handle, int32_t* faultBits) {
    // The record type selects the layout that GetFaultWord packs. The lambda captures nothing,
    // because the record arrives as an argument and the helper writes the caller's word.
    return GetFaultWord<MotControllerFaults>(handle, "GetFaults", faultBits,
                                             [](Mc& m, MotControllerFaults* flags) { return m.GetFaults(flags); });
}

// The sticky faults have their own record type, so their bit numbers follow that record's order
// and need not match those of GetFaults. Decode each word with its own layout.
ZA_API int32_t c_MotController_GetStickyFaults(void* handle, int32_t* faultBits) {
    return GetFaultWord<MotControllerStickyFaults>(
        handle, "GetStickyFaults", faultBits,
        [](Mc& m, MotControllerStickyFaults* flags) { return m.GetStickyFaults(flags); });
}

// The clear request writes no fault word; a caller that wants to see the result has to call
// GetStickyFaults again.
ZA_API int32_t c_MotController_ClearStickyFaults(void* handle, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ClearStickyFaults", [&](Mc& m) { return m.ClearStickyFaults(timeoutMs); });
}

// ---- Active trajectory ----

ZA_API int32_t c_MotController_GetActiveTrajectoryPosition_3(void* handle, int32_t* position, int32_t pidIdx) {
    // The label leaves out the _3 suffix, so calls through this form and through the PID 0 form
    // below carry the same name.
    return MotControllers().Call(
        handle, "GetActiveTrajectoryPosition", [&](Mc& m) { return m.GetActiveTrajectoryPosition(position, pidIdx); },
        position);
}

ZA_API int32_t c_MotController_GetActiveTrajectoryVelocity_3(void* handle, int32_t* velocity, int32_t pidIdx) {
    return MotControllers().Call(
        handle, "GetActiveTrajectoryVelocity", [&](Mc& m) { return m.GetActiveTrajectoryVelocity(velocity, pidIdx); },
        velocity);
}

// The label spells out "ArbFeedForward" where the export says ArbFeedFwd, which matters when
// searching for it.
ZA_API int32_t c_MotController_GetActiveTrajectoryArbFeedFwd_3(void* handle, double* arbFeedFwd, int32_t pidIdx) {
    return MotControllers().Call(
        handle, "GetActiveTrajectoryArbFeedForward",
        [&](Mc& m) { return m.GetActiveTrajectoryArbFeedFwd(arbFeedFwd, pidIdx); }, arbFeedFwd);
}

// The PID 0 forms: the numbered call logs, so these must not log again.
ZA_API int32_t c_MotController_GetActiveTrajectoryPosition(void* handle, int32_t* position) {
    // Forwarding also leaves the handle lookup and the output pointer to the numbered form, so the
    // two cannot drift apart: calling this equals calling _3 with a pidIdx of 0.
    return c_MotController_GetActiveTrajectoryPosition_3(handle, position, 0);
}

ZA_API int32_t c_MotController_GetActiveTrajectoryVelocity(void* handle, int32_t* velocity) {
    return c_MotController_GetActiveTrajectoryVelocity_3(handle, velocity, 0);
}

// The heading takes no PID index, so this is a full Family call of its own and not a forward to a
// numbered form.
ZA_API int32_t c_MotController_GetActiveTrajectoryHeading(void* handle, double* heading) {
    return MotControllers().Call(
        handle, "GetActiveTrajectoryHeading", [&](Mc& m) { return m.GetActiveTrajectoryHeading(heading); }, heading);
}

// Velocity comes before position, both as int32_t pointers, so code copied from the sensor getters
// would swap the two without a compiler warning.
ZA_API int32_t c_MotController_GetActiveTrajectoryAll(void* handle, int32_t* velocity, int32_t* position,
                                                      double* heading) {
    return MotControllers().Call(
        handle, "GetActiveTrajectoryAll", [&](Mc& m) { return m.GetActiveTrajectoryAll(velocity, position, heading); },
        velocity, position, heading);
}

// This form has the arbitrary feed-forward where the shorter one has the heading, and adds the PID
// index. Both third outputs are double pointers, so the two exports are easy to mix up, and both
// use the same label.
ZA_API int32_t c_MotController_GetActiveTrajectoryAll_5(void* handle, int32_t* velocity, int32_t* position,
                                                        double* arbFeedFwd, int32_t pidIdx) {
    return MotControllers().Call(
        handle, "GetActiveTrajectoryAll",
        [&](Mc& m) { return m.GetActiveTrajectoryAll_5(velocity, position, arbFeedFwd, pidIdx); }, velocity, position,
        arbFeedFwd);
}

}  // extern "C"
