// Motor-controller configuration: output shaping, sensors, limit switches and soft limits, closed-loop
// gains, cruise velocity and acceleration, and the integrated sensor. Each call sets device parameters and returns the
// device's code.

#include "capi/mot_controller_registry.h"
#include "lowlevel/fixed_point.h"
#include "zorv_aldrith/mot_controller.h"

using zorv::aldrith::capi::MotControllers;
using Mc = zorv::aldrith::capi::MotControllerObject;

extern "C" {

// ---- Output shaping ----

ZA_API int32_t c_MotController_ConfigFactoryDefault(void* handle, int32_t timeoutMs) {
    // Call finishes the lambda before it returns the code, which is why the lambdas in these
    // exports can capture arguments by reference. The device lock is held meanwhile, so a slow
    // configuration call keeps other threads' calls on the same device waiting.
    return MotControllers().Call(handle, "ConfigFactoryDefault",
                                 [&](Mc& m) { return m.ConfigFactoryDefault(timeoutMs); });
}

// In these exports a double comes last, right after timeoutMs; without a double, timeoutMs itself
// is last. Swapping the two would still compile: a ramp of 0.5 with a timeout of 30 would turn
// into a timeout of 0 and a ramp of 30.0.
ZA_API int32_t c_MotController_ConfigOpenLoopRamp(void* handle, int32_t timeoutMs, double ramp) {
    return MotControllers().Call(handle, "ConfigOpenLoopRamp",
                                 [&](Mc& m) { return m.ConfigOpenLoopRamp(timeoutMs, ramp); });
}

// Goes to a different device method than the open-loop ramp, so a caller who wants the same ramp
// in both modes has to make both calls.
ZA_API int32_t c_MotController_ConfigClosedLoopRamp(void* handle, int32_t timeoutMs, double ramp) {
    return MotControllers().Call(handle, "ConfigClosedLoopRamp",
                                 [&](Mc& m) { return m.ConfigClosedLoopRamp(timeoutMs, ramp); });
}

// Forward and reverse are set by separate calls, each taking the device lock on its own. Another
// thread's call can run between them, and one can fail after the other has succeeded, so check
// both codes.
ZA_API int32_t c_MotController_ConfigPeakOutputForward(void* handle, int32_t timeoutMs, double percentOut) {
    return MotControllers().Call(handle, "ConfigPeakOutputForward",
                                 [&](Mc& m) { return m.ConfigPeakOutputForward(timeoutMs, percentOut); });
}

// The sign of percentOut is forwarded as given; nothing is negated here for the reverse direction.
ZA_API int32_t c_MotController_ConfigPeakOutputReverse(void* handle, int32_t timeoutMs, double percentOut) {
    return MotControllers().Call(handle, "ConfigPeakOutputReverse",
                                 [&](Mc& m) { return m.ConfigPeakOutputReverse(timeoutMs, percentOut); });
}

// The nominal output isn't compared with the peak output set above, so keeping the two consistent
// is up to the caller.
ZA_API int32_t c_MotController_ConfigNominalOutputForward(void* handle, int32_t timeoutMs, double percentOut) {
    return MotControllers().Call(handle, "ConfigNominalOutputForward",
                                 [&](Mc& m) { return m.ConfigNominalOutputForward(timeoutMs, percentOut); });
}

// As with the reverse peak, the caller's sign reaches the device method untouched.
ZA_API int32_t c_MotController_ConfigNominalOutputReverse(void* handle, int32_t timeoutMs, double percentOut) {
    return MotControllers().Call(handle, "ConfigNominalOutputReverse",
                                 [&](Mc& m) { return m.ConfigNominalOutputReverse(timeoutMs, percentOut); });
}

// Despite the word percent, no scaling takes place: 0.04 arrives as 0.04 and 4 as 4.
ZA_API int32_t c_MotController_ConfigNeutralDeadband(void* handle, int32_t timeoutMs, double percentDeadband) {
    return MotControllers().Call(handle, "ConfigNeutralDeadband",
                                 [&](Mc& m) { return m.ConfigNeutralDeadband(timeoutMs, percentDeadband); });
}

// Hands over the voltage alone; no flag that would switch compensation on or off goes with it.
ZA_API int32_t c_MotController_ConfigVoltageCompSaturation(void* handle, int32_t timeoutMs, double volts) {
    return MotControllers().Call(handle, "ConfigVoltageCompSaturation",
                                 [&](Mc& m) { return m.ConfigVoltageCompSaturation(timeoutMs, volts); });
}

// Both arguments are int32_t, so a swapped window and timeout would compile without even a
// conversion.
ZA_API int32_t c_MotController_ConfigVoltageMeasurementFilter(void* handle, int32_t filterWindow, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigVoltageMeasurementFilter",
                                 [&](Mc& m) { return m.ConfigVoltageMeasurementFilter(filterWindow, timeoutMs); });
}

// ---- Sensors ----

ZA_API int32_t c_MotController_ConfigSelectedFeedbackSensor(void* handle, int32_t feedbackDevice, int32_t pidIdx,
                                                            int32_t timeoutMs) {
    // The pidIdx here is a different index from the slotIdx of the gain calls below. Both are
    // plain integers, so the compiler can't catch one used for the other.
    return MotControllers().Call(handle, "ConfigSelectedFeedbackSensor", [&](Mc& m) {
        return m.ConfigSelectedFeedbackSensor(feedbackDevice, pidIdx, timeoutMs);
    });
}

ZA_API int32_t c_MotController_ConfigSelectedFeedbackCoefficient(void* handle, int32_t pidIdx, int32_t timeoutMs,
                                                                 double coefficient) {
    // Set apart from the sensor choice, so a caller changing both must give the same pidIdx twice
    // and expect a moment when only one has taken effect.
    return MotControllers().Call(handle, "ConfigSelectedFeedbackCoefficient", [&](Mc& m) {
        return m.ConfigSelectedFeedbackCoefficient(pidIdx, timeoutMs, coefficient);
    });
}

ZA_API int32_t c_MotController_ConfigRemoteFeedbackFilter(void* handle, int32_t deviceId, int32_t remoteSensorSource,
                                                          int32_t remoteOrdinal, int32_t timeoutMs) {
    // Four integers in a row carry the whole meaning by position, with deviceId first. The
    // limit-switch sources take their deviceId third.
    return MotControllers().Call(handle, "ConfigRemoteFeedbackFilter", [&](Mc& m) {
        return m.ConfigRemoteFeedbackFilter(deviceId, remoteSensorSource, remoteOrdinal, timeoutMs);
    });
}

ZA_API int32_t c_MotController_ConfigSensorTerm(void* handle, int32_t sensorTerm, int32_t feedbackDevice,
                                                int32_t timeoutMs) {
    // The term comes first and the sensor second, whereas ConfigSelectedFeedbackSensor starts with
    // the sensor.
    return MotControllers().Call(handle, "ConfigSensorTerm",
                                 [&](Mc& m) { return m.ConfigSensorTerm(sensorTerm, feedbackDevice, timeoutMs); });
}

// The period is forwarded as a raw number, with no conversion to or from milliseconds.
ZA_API int32_t c_MotController_ConfigVelocityMeasurementPeriod(void* handle, int32_t period, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigVelocityMeasurementPeriod",
                                 [&](Mc& m) { return m.ConfigVelocityMeasurementPeriod(period, timeoutMs); });
}

// The window is separate from the period above, so tuning the velocity measurement takes two calls
// and two codes.
ZA_API int32_t c_MotController_ConfigVelocityMeasurementWindow(void* handle, int32_t windowSize, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigVelocityMeasurementWindow",
                                 [&](Mc& m) { return m.ConfigVelocityMeasurementWindow(windowSize, timeoutMs); });
}

// The flag is negative and isn't inverted on the way, so a wrapper that offers a "continuous"
// option must negate it before calling.
ZA_API int32_t c_MotController_ConfigFeedbackNotContinuous(void* handle, bool notContinuous, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigFeedbackNotContinuous",
                                 [&](Mc& m) { return m.ConfigFeedbackNotContinuous(notContinuous, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigRemoteSensorClosedLoopDisableNeutralOnLOS(void* handle, bool disable,
                                                                               int32_t timeoutMs) {
    // True is the value that disables, and it is passed on without inversion.
    return MotControllers().Call(handle, "ConfigRemoteSensorClosedLoopDisableNeutralOnLOS", [&](Mc& m) {
        return m.ConfigRemoteSensorClosedLoopDisableNeutralOnLOS(disable, timeoutMs);
    });
}

// This flag and the two that follow are three separate settings with a call each, so turning one
// on doesn't send anything for the others.
ZA_API int32_t c_MotController_ConfigClearPositionOnLimitF(void* handle, bool clear, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigClearPositionOnLimitF",
                                 [&](Mc& m) { return m.ConfigClearPositionOnLimitF(clear, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigClearPositionOnLimitR(void* handle, bool clear, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigClearPositionOnLimitR",
                                 [&](Mc& m) { return m.ConfigClearPositionOnLimitR(clear, timeoutMs); });
}

// Takes the same form as the two limit variants, but goes to its own device method.
ZA_API int32_t c_MotController_ConfigClearPositionOnQuadIdx(void* handle, bool clear, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigClearPositionOnQuadIdx",
                                 [&](Mc& m) { return m.ConfigClearPositionOnQuadIdx(clear, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigPulseWidthPeriod_EdgesPerRot(void* handle, int32_t edgesPerRot,
                                                                  int32_t timeoutMs) {
    // The edge count is passed on as given, zero and negative numbers included, so any limit on it
    // belongs to the device method.
    return MotControllers().Call(handle, "ConfigPulseWidthPeriod_EdgesPerRot",
                                 [&](Mc& m) { return m.ConfigPulseWidthPeriod_EdgesPerRot(edgesPerRot, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigPulseWidthPeriod_FilterWindowSz(void* handle, int32_t filterWindowSize,
                                                                     int32_t timeoutMs) {
    // Belongs with the edge count above but is sent separately, so the device can briefly hold a
    // new count with an old window.
    return MotControllers().Call(handle, "ConfigPulseWidthPeriod_FilterWindowSz", [&](Mc& m) {
        return m.ConfigPulseWidthPeriod_FilterWindowSz(filterWindowSize, timeoutMs);
    });
}

// The commutation is a plain integer, not an enum, so the compiler accepts a number that names no
// mode.
ZA_API int32_t c_MotController_ConfigMotorCommutation(void* handle, int32_t motorCommutation, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigMotorCommutation",
                                 [&](Mc& m) { return m.ConfigMotorCommutation(motorCommutation, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigGetMotorCommutation(void* handle, int32_t* motorCommutation, int32_t timeoutMs) {
    // The one read among these configuration calls. As in the LED getters, the out pointer is used
    // by the lambda and also given to Call as a trailing argument.
    return MotControllers().Call(
        handle, "ConfigGetMotorCommutation",
        [&](Mc& m) { return m.ConfigGetMotorCommutation(motorCommutation, timeoutMs); }, motorCommutation);
}

// ---- Limit switches and soft limits ----

ZA_API int32_t c_MotController_ConfigForwardLimitSwitchSource(void* handle, int32_t type, int32_t normalOpenOrClose,
                                                              int32_t deviceId, int32_t timeoutMs) {
    // The first three arguments are all integer codes or ids. The normalOpenOrClose argument is an
    // int32_t as well and not a bool, so it can carry more than two values.
    return MotControllers().Call(handle, "ConfigForwardLimitSwitchSource", [&](Mc& m) {
        return m.ConfigForwardLimitSwitchSource(type, normalOpenOrClose, deviceId, timeoutMs);
    });
}

ZA_API int32_t c_MotController_ConfigReverseLimitSwitchSource(void* handle, int32_t type, int32_t normalOpenOrClose,
                                                              int32_t deviceId, int32_t timeoutMs) {
    // Same argument order as the forward switch; keep the two alike, since a difference would not
    // show up at compile time.
    return MotControllers().Call(handle, "ConfigReverseLimitSwitchSource", [&](Mc& m) {
        return m.ConfigReverseLimitSwitchSource(type, normalOpenOrClose, deviceId, timeoutMs);
    });
}

// There is no direction argument, so one flag is sent for the device rather than one for each
// switch.
ZA_API int32_t c_MotController_ConfigLimitSwitchDisableNeutralOnLOS(void* handle, bool disable, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigLimitSwitchDisableNeutralOnLOS",
                                 [&](Mc& m) { return m.ConfigLimitSwitchDisableNeutralOnLOS(disable, timeoutMs); });
}

// The threshold is a whole number, while SetIntegratedSensorPosition takes a double; a caller
// working in fractions has to round before it gets here.
ZA_API int32_t c_MotController_ConfigForwardSoftLimitThreshold(void* handle, int32_t threshold, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigForwardSoftLimitThreshold",
                                 [&](Mc& m) { return m.ConfigForwardSoftLimitThreshold(threshold, timeoutMs); });
}

// Not compared with the forward threshold, so nothing at this level notices a reverse limit above
// the forward one.
ZA_API int32_t c_MotController_ConfigReverseSoftLimitThreshold(void* handle, int32_t threshold, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigReverseSoftLimitThreshold",
                                 [&](Mc& m) { return m.ConfigReverseSoftLimitThreshold(threshold, timeoutMs); });
}

// Threshold and enable are separate calls. Set the threshold first: enabling first leaves the
// limit active with whatever threshold the device held until the second call arrives.
ZA_API int32_t c_MotController_ConfigForwardSoftLimitEnable(void* handle, bool enable, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigForwardSoftLimitEnable",
                                 [&](Mc& m) { return m.ConfigForwardSoftLimitEnable(enable, timeoutMs); });
}

// Independent of the forward flag, so limiting travel at both ends takes two enable calls.
ZA_API int32_t c_MotController_ConfigReverseSoftLimitEnable(void* handle, bool enable, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigReverseSoftLimitEnable",
                                 [&](Mc& m) { return m.ConfigReverseSoftLimitEnable(enable, timeoutMs); });
}

// One flag with no direction, like its limit-switch counterpart. Here true switches something off,
// while in the two calls above true switches something on.
ZA_API int32_t c_MotController_ConfigSoftLimitDisableNeutralOnLOS(void* handle, bool disable, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigSoftLimitDisableNeutralOnLOS",
                                 [&](Mc& m) { return m.ConfigSoftLimitDisableNeutralOnLOS(disable, timeoutMs); });
}

// ---- Closed loop ----

ZA_API int32_t c_MotController_Config_kP(void* handle, int32_t slotIdx, int32_t timeoutMs, double value) {
    // Each gain is written by its own call under its own lock. Updating all four takes four calls,
    // and if the third fails, the first two stay changed, so a slot can hold a mix of old and new
    // gains.
    return MotControllers().Call(handle, "Config_kP", [&](Mc& m) { return m.Config_kP(slotIdx, timeoutMs, value); });
}

ZA_API int32_t c_MotController_Config_kI(void* handle, int32_t slotIdx, int32_t timeoutMs, double value) {
    // The slot is chosen afresh in each call and not remembered here, so the same slotIdx must be
    // repeated for each gain of a set.
    return MotControllers().Call(handle, "Config_kI", [&](Mc& m) { return m.Config_kI(slotIdx, timeoutMs, value); });
}

ZA_API int32_t c_MotController_Config_kD(void* handle, int32_t slotIdx, int32_t timeoutMs, double value) {
    // The gain stays a double up to the device method; no rounding or fixed-point conversion is
    // done at this level.
    return MotControllers().Call(handle, "Config_kD", [&](Mc& m) { return m.Config_kD(slotIdx, timeoutMs, value); });
}

ZA_API int32_t c_MotController_Config_kF(void* handle, int32_t slotIdx, int32_t timeoutMs, double value) {
    // Same order as the other three gains: slot, timeout, value. The slot and the timeout are both
    // int32_t and can be swapped unnoticed.
    return MotControllers().Call(handle, "Config_kF", [&](Mc& m) { return m.Config_kF(slotIdx, timeoutMs, value); });
}

// The device keeps the integral zone in whole sensor units.
ZA_API int32_t c_MotController_Config_IntegralZone(void* handle, int32_t slotIdx, int32_t timeoutMs, double izone) {
    // Converted before Call, so a fraction can't get through: an izone of 50.75 reaches the device
    // as a whole number. This line also runs for an unknown handle.
    const int32_t zone = zorv::aldrith::lowlevel::TruncToInt32(izone);
    // The device method takes the zone before the timeout, the reverse of the C signature. After
    // the conversion both are int32_t, so putting them back in the C order would compile and use
    // the timeout as the zone.
    return MotControllers().Call(handle, "Config_IntegralZone",
                                 [&](Mc& m) { return m.Config_IntegralZone(slotIdx, zone, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigAllowableClosedloopError(void* handle, int32_t slotIdx, int32_t allowableError,
                                                              int32_t timeoutMs) {
    // Already a whole number in the C signature, so it needs no conversion like the integral
    // zone's.
    return MotControllers().Call(handle, "ConfigAllowableClosedloopError", [&](Mc& m) {
        return m.ConfigAllowableClosedloopError(slotIdx, allowableError, timeoutMs);
    });
}

ZA_API int32_t c_MotController_ConfigMaxIntegralAccumulator(void* handle, int32_t slotIdx, int32_t timeoutMs,
                                                            double iaccum) {
    // The limit goes on as a double, unlike the integral zone, which is made whole first.
    return MotControllers().Call(handle, "ConfigMaxIntegralAccumulator",
                                 [&](Mc& m) { return m.ConfigMaxIntegralAccumulator(slotIdx, timeoutMs, iaccum); });
}

ZA_API int32_t c_MotController_ConfigClosedLoopPeakOutput(void* handle, int32_t slotIdx, int32_t timeoutMs,
                                                          double percentOut) {
    // One value for each slot, with no forward and reverse pair as the general peak outputs have.
    return MotControllers().Call(handle, "ConfigClosedLoopPeakOutput",
                                 [&](Mc& m) { return m.ConfigClosedLoopPeakOutput(slotIdx, timeoutMs, percentOut); });
}

ZA_API int32_t c_MotController_ConfigClosedLoopPeriod(void* handle, int32_t slotIdx, int32_t loopTimeMs,
                                                      int32_t timeoutMs) {
    // Both times are int32_t milliseconds, so order is all that separates them: swapping a loop
    // time of 1 and a timeout of 50 would ask for a 50 ms loop.
    return MotControllers().Call(handle, "ConfigClosedLoopPeriod",
                                 [&](Mc& m) { return m.ConfigClosedLoopPeriod(slotIdx, loopTimeMs, timeoutMs); });
}

// Addressed by pidIdx, while the maximum for the accumulator above is addressed by slotIdx.
ZA_API int32_t c_MotController_SetIntegralAccumulator(void* handle, int32_t pidIdx, int32_t timeoutMs, double iaccum) {
    return MotControllers().Call(handle, "SetIntegralAccumulator",
                                 [&](Mc& m) { return m.SetIntegralAccumulator(pidIdx, timeoutMs, iaccum); });
}

// The velocity is passed on as a whole number with no unit conversion, so the caller must already
// use the unit the device method expects.
ZA_API int32_t c_MotController_ConfigMotionCruiseVelocity(void* handle, int32_t cruiseVelocity, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigMotionCruiseVelocity",
                                 [&](Mc& m) { return m.ConfigMotionCruiseVelocity(cruiseVelocity, timeoutMs); });
}

// Sent apart from the cruise velocity, so a change of both passes through a state with one new
// value and one old.
ZA_API int32_t c_MotController_ConfigMotionAcceleration(void* handle, int32_t acceleration, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigMotionAcceleration",
                                 [&](Mc& m) { return m.ConfigMotionAcceleration(acceleration, timeoutMs); });
}

// No clamping is done here, so an out-of-range strength reaches the device method as it is.
ZA_API int32_t c_MotController_ConfigMotionSCurveStrength(void* handle, int32_t curveStrength, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigMotionSCurveStrength",
                                 [&](Mc& m) { return m.ConfigMotionSCurveStrength(curveStrength, timeoutMs); });
}

// ---- Integrated sensor ----

ZA_API int32_t c_MotController_SetIntegratedSensorPosition(void* handle, int32_t timeoutMs, double newPosition) {
    // The timeout comes before the position, following the rule that a double is last.
    return MotControllers().Call(handle, "SetIntegratedSensorPosition",
                                 [&](Mc& m) { return m.SetIntegratedSensorPosition(timeoutMs, newPosition); });
}

// Takes no position: the caller only triggers the change, and the value has to come from the
// device side.
ZA_API int32_t c_MotController_SetIntegratedSensorPositionToAbsolute(void* handle, int32_t timeoutMs) {
    return MotControllers().Call(handle, "SetIntegratedSensorPositionToAbsolute",
                                 [&](Mc& m) { return m.SetIntegratedSensorPositionToAbsolute(timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigIntegratedSensorAbsoluteRange(void* handle, int32_t absoluteSensorRange,
                                                                   int32_t timeoutMs) {
    // The range is passed as an integer code, not as a pair of bounds.
    return MotControllers().Call(handle, "ConfigIntegratedSensorAbsoluteRange", [&](Mc& m) {
        return m.ConfigIntegratedSensorAbsoluteRange(absoluteSensorRange, timeoutMs);
    });
}

ZA_API int32_t c_MotController_ConfigIntegratedSensorOffset(void* handle, int32_t timeoutMs, double offset) {
    // The offset is forwarded with its sign and fraction intact.
    return MotControllers().Call(handle, "ConfigIntegratedSensorOffset",
                                 [&](Mc& m) { return m.ConfigIntegratedSensorOffset(timeoutMs, offset); });
}

ZA_API int32_t c_MotController_ConfigIntegratedSensorInitializationStrategy(void* handle,
                                                                            int32_t initializationStrategy,
                                                                            int32_t timeoutMs) {
    // The strategy is an unchecked integer code, so a new strategy needs no change to this export
    // as long as the device method understands the number.
    return MotControllers().Call(handle, "ConfigIntegratedSensorInitializationStrategy", [&](Mc& m) {
        return m.ConfigIntegratedSensorInitializationStrategy(initializationStrategy, timeoutMs);
    });
}

}  // extern "C"
