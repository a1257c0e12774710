// The motor controller's parameter setters and getters: each is a small rule (scaling, clamping,
// argument checks, firmware gates) over the base class's parameter protocol. Setters that refuse an
// argument refuse it before anything is sent, so a rejected call never changes the device.

#include <algorithm>

#include "lowlevel/fixed_point.h"
#include "lowlevel/mot_controller_lowlevel.h"
#include "protocol/mot_controller_params.h"

namespace zorv::aldrith::motorcontrol::lowlevel {

using zorv::aldrith::lowlevel::PercentToRaw1023;
using zorv::aldrith::lowlevel::TruncToInt32;

namespace {

namespace param = protocol::mot_controller::param;

// Sent as the value of the factory-default parameter; ConfigFactoryDefault is the one place that
// uses it.
constexpr int kFactoryDefaultKey = 0xA5A5;
// Upper end of the deadband on the 1/1023 scale, about 24.8 percent of full output (254 / 1023).
constexpr int kNeutralDeadbandMaxRaw = 254;
// Strengths run from 0 to 8, both ends included; ConfigMotionSCurveStrength pulls other values to
// the nearer end.
constexpr int kMaxSCurveStrength = 8;
// Callers pass -1 as the device ID when the limit switch is not on another device. It is a marker
// for the checks and is never sent: ConfigLimitSwitchSource replaces it with 0.
constexpr int kNoRemoteDevice = -1;
// Remote sensor source that needs firmware 20.1.
constexpr int kRemoteSourceNeedingFirm20_1 = 13;

// Ordinals of the parameters that exist once per direction or per current kind.
constexpr int kForwardOrdinal = 0;
// Forward and reverse share the same limit-switch parameters and differ just in this ordinal, so a
// swapped ordinal would configure the opposite direction without any error.
constexpr int kReverseOrdinal = 1;
// Ordinal 0 is also what the older-style calls ConfigPeakCurrentLimit and
// ConfigContinuousCurrentLimit send, so those write the same entries as the supply limit does.
constexpr int kSupplyOrdinal = 0;
constexpr int kStatorOrdinal = 1;

// Limit-switch sources: 0 local input, 1 and 2 a remote device's input, 3 deactivated.
constexpr int kLimitSourceMax = 3;
// Sources 1 and 2 read another device's input, so they make sense only with a device ID; 0 and 3
// work without one.
constexpr bool IsRemoteLimitSource(int source) { return source == 1 || source == 2; }
// Normally open / normally closed / disabled.
constexpr int kNormalOpenOrCloseMax = 2;

// Both codes come from argument checks in this file, before any request goes out, so seeing one of
// them means that the device was not asked.
constexpr ErrorCode kRemoteDeviceMissing = -504;
constexpr ErrorCode kAuxiliarySensorPositionNotSettable = 107;

// Sensors that arrived with firmware 3.8.
constexpr bool SensorNeedsFirm3_8(int device) { return device == 11 || device == 12; }
// Sensor terms that the device cannot sum or difference.
constexpr bool IsRejectedSensorTermDevice(int device) { return device == 9 || device == 10; }

// Ramp parameters carry the output change per 10 ms step in units of 1/1023: 0 means no ramp, and
// any real ramp sends at least 1 so that a long ramp never turns into no ramp.
int RampSecondsToRaw(double seconds) {
    // Written as a negated comparison so that NaN lands here too, along with zero and negative
    // times. It also keeps the division below away from zero.
    if (!(seconds > 0.0)) return 0;
    // One second is 100 steps of 10 ms, so 1023 / 100 = 10.23 is sent as 10, and half a second
    // gives 20.46, sent as 20. At 20 seconds the quotient is about 0.51, which truncates to 0 and
    // is raised to 1. The slowest ramp that can be expressed is therefore 1023 steps, or 10.23
    // seconds, and longer requests get that same ramp.
    return std::max(TruncToInt32(1023.0 / (100.0 * seconds)), 1);
}

// The callers have already run all their requests and stored the codes, so this picks what to
// report and does not cut a sequence short. List order sets the priority: {0, -3, -7} reports -3.
constexpr ErrorCode FirstNonZero(std::initializer_list<ErrorCode> codes) {
    for (const ErrorCode code : codes)
        if (code != 0) return code;
    // Reached when each code is 0, and also for an empty list.
    return 0;
}

}  // namespace

// ---- Ramps, output limits, deadband, voltage ------------------------------------------------------

ErrorCode MotController_LowLevel::ConfigFactoryDefault(int timeoutMs) {
    // The result of the version check is not looked at here, so the gate does not hold the request
    // back; the parameter is sent whatever the check finds.
    CheckFirmVers(3, 10, -702);
    ArmFirmRecheck();
    return ConfigSetParameterRaw(param::kFactoryDefault, kFactoryDefaultKey, 0, 0, timeoutMs);
}

// In this file the setters that take a double have the timeout before the value. Swapped arguments
// still compile, because int and double convert into each other, so check the order at each call
// site.
ErrorCode MotController_LowLevel::ConfigOpenLoopRamp(int timeoutMs, double seconds) {
    return ConfigSetParameterRaw(param::kOpenLoopRamp, RampSecondsToRaw(seconds), 0, 0, timeoutMs);
}

// Uses the same conversion as the open-loop ramp but a separate parameter, so setting one ramp
// leaves the other as it was.
ErrorCode MotController_LowLevel::ConfigClosedLoopRamp(int timeoutMs, double seconds) {
    return ConfigSetParameterRaw(param::kClosedLoopRamp, RampSecondsToRaw(seconds), 0, 0, timeoutMs);
}

// The four output limits share PercentToRaw1023, so a change to that helper affects peak and
// nominal limits in both directions. Each call sends one direction; nothing here compares peak
// with nominal or forward with reverse.
ErrorCode MotController_LowLevel::ConfigPeakOutputForward(int timeoutMs, double percent) {
    return ConfigSetParameterRaw(param::kPeakOutputForward, PercentToRaw1023(percent), 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigPeakOutputReverse(int timeoutMs, double percent) {
    return ConfigSetParameterRaw(param::kPeakOutputReverse, PercentToRaw1023(percent), 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigNominalOutputForward(int timeoutMs, double percent) {
    return ConfigSetParameterRaw(param::kNominalOutputForward, PercentToRaw1023(percent), 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigNominalOutputReverse(int timeoutMs, double percent) {
    return ConfigSetParameterRaw(param::kNominalOutputReverse, PercentToRaw1023(percent), 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigNeutralDeadband(int timeoutMs, double percent) {
    // The fraction is scaled first and clamped afterwards, as an integer. 0.04 gives 40.92 and is
    // sent as 40; 0.5 gives 511 and is cut to 254; a negative fraction becomes 0. The call does
    // not report that a value was clamped.
    const int raw = std::clamp(TruncToInt32(percent * 1023.0), 0, kNeutralDeadbandMaxRaw);
    return ConfigSetParameterRaw(param::kNeutralDeadband, raw, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigVoltageCompSaturation(int timeoutMs, double volts) {
    // The device takes volts in steps of 1/256, so 12.0 V is sent as 3072 and 11.5 V as 2944.
    // Whatever lies below one step is dropped.
    return ConfigSetParameterRaw(param::kVoltageCompSaturation, TruncToInt32(volts * 256.0), 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigVoltageMeasurementFilter(int samples, int timeoutMs) {
    // A filter needs at least one sample, so 0 and negative counts are sent as 1 without an error.
    // No upper bound is applied here.
    return ConfigSetParameterRaw(param::kVoltageMeasurementFilter, std::max(samples, 1), 0, 0, timeoutMs);
}

// ---- Feedback sensors -------------------------------------------------------------------------------

ErrorCode MotController_LowLevel::ConfigSelectedFeedbackSensor(int device, int pidIdx, int timeoutMs) {
    // The cast turns negative indexes into very large numbers, so this single comparison accepts 0
    // and 1 and refuses the rest. It stands before the firmware check, so a refused index has no
    // side effect beyond the last error.
    if (static_cast<unsigned>(pidIdx) > 1) return SetLastError(error::kInvalidParam);
    // The version check is limited to sensors 11 and 12, so selecting another sensor on older
    // firmware raises no version error from this method.
    if (SensorNeedsFirm3_8(device)) {
        CheckFirmVers(3, 8, -701);
        ArmFirmRecheck();
    }
    // The sensor is the value and the loop index is the ordinal, which lets the two loops hold
    // different sensors under one parameter.
    return ConfigSetParameterRaw(param::kSelectedFeedbackSensor, device, 0, pidIdx, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigSelectedFeedbackCoefficient(int pidIdx, int timeoutMs, double coefficient) {
    CheckFirmVers(3, 8, -701);
    ArmFirmRecheck();
    // Goes through ConfigSetParameter with the double as given, not through the raw variant, so no
    // scaling is done in this method. Using the raw call instead would cut a coefficient such as
    // 0.5 to an integer.
    return ConfigSetParameter(param::kSelectedFeedbackCoefficient, coefficient, 0, pidIdx, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigRemoteFeedbackFilter(int deviceId, int remoteSource, int remoteOrdinal,
                                                             int timeoutMs) {
    CheckFirmVers(3, 8, -701);
    ArmFirmRecheck();
    // Two remote filters exist, ordinals 0 and 1, and the cast refuses negative values as well.
    // The version check above has already run by this point, so a refused ordinal can still leave
    // its trace there.
    if (static_cast<unsigned>(remoteOrdinal) > 1) return SetLastError(error::kInvalidParam);
    // This source has a stricter gate on top of the 3.8 check above. As with that one, the result
    // is not tested and both requests below still go out.
    if (remoteSource == kRemoteSourceNeedingFirm20_1) CheckFirmVers(20, 1, error::kFirmwareTooOld);
    // Source and device ID are two separate requests, and the second is sent even when the first
    // fails. A failure can therefore leave the filter with one new and one old setting; callers
    // should repeat the whole call.
    const ErrorCode sourceResult =
        ConfigSetParameterRaw(param::kRemoteSensorSource, remoteSource, 0, remoteOrdinal, timeoutMs);
    const ErrorCode deviceResult =
        ConfigSetParameterRaw(param::kRemoteSensorDeviceId, deviceId, 0, remoteOrdinal, timeoutMs);
    // If both requests fail, the source's code is the one reported, because it is listed first.
    return SetLastErrorFirstNonZero(sourceResult, deviceResult);
}

ErrorCode MotController_LowLevel::ConfigSensorTerm(int sensorTerm, int device, int timeoutMs) {
    CheckFirmVers(3, 8, -701);
    ArmFirmRecheck();
    // Refused before the request, so the term keeps the sensor it had.
    if (IsRejectedSensorTermDevice(device)) return SetLastError(error::kInvalidParam);
    // The term number travels as the ordinal and the sensor as the value; reversing them would
    // write to a different term.
    return SetLastError(ConfigSetParameterRaw(param::kSensorTerm, device, 0, sensorTerm, timeoutMs));
}

ErrorCode MotController_LowLevel::SetSelectedSensorPosition(int position, int pidIdx, int timeoutMs) {
    // Only the primary loop's position can be written, so the ordinal is the constant 0.
    if (pidIdx == 0) return ConfigSetParameterRaw(param::kSelectedSensorPosition, position, 0, 0, timeoutMs);
    // The auxiliary loop's position follows its sensor and cannot be set on its own.
    if (pidIdx == 1) return SetLastError(kAuxiliarySensorPositionNotSettable);
    // Index 1 has its own code above, so that a caller can tell a loop that exists but cannot be
    // set from an index that does not exist.
    return SetLastError(error::kInvalidParam);
}

// The period is passed on as given, with no range check or rounding here; the same holds for the
// window below.
ErrorCode MotController_LowLevel::ConfigVelocityMeasurementPeriod(int period, int timeoutMs) {
    return ConfigSetParameterRaw(param::kVelocityMeasurementPeriod, period, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigVelocityMeasurementWindow(int window, int timeoutMs) {
    return ConfigSetParameterRaw(param::kVelocityMeasurementWindow, window, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigFeedbackNotContinuous(bool enable, int timeoutMs) {
    // Flags are sent as the integers 1 and 0, because the raw parameter call carries an int.
    return ConfigSetParameterRaw(param::kFeedbackNotContinuous, enable ? 1 : 0, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigRemoteSensorClosedLoopDisableNeutralOnLOS(bool enable, int timeoutMs) {
    // The flag has the sense of the parameter: true sends 1 and so turns the disabling on.
    return ConfigSetParameterRaw(param::kRemoteSensorClosedLoopDisableNeutralOnLOS, enable ? 1 : 0, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigPulseWidthPeriod_EdgesPerRot(int edges, int timeoutMs) {
    return ConfigSetParameterRaw(param::kPulseWidthPeriodEdgesPerRot, edges, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigPulseWidthPeriod_FilterWindowSz(int window, int timeoutMs) {
    return ConfigSetParameterRaw(param::kPulseWidthPeriodFilterWindowSz, window, 0, 0, timeoutMs);
}

// The three position setters from here on write separate parameters, and SetSelectedSensorPosition
// writes a fourth. Use the one that matches the position you want to change.
ErrorCode MotController_LowLevel::SetAnalogPosition(int position, int timeoutMs) {
    return ConfigSetParameterRaw(param::kAnalogPosition, position, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::SetQuadraturePosition(int position, int timeoutMs) {
    return ConfigSetParameterRaw(param::kQuadraturePosition, position, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::SetPulseWidthPosition(int position, int timeoutMs) {
    return ConfigSetParameterRaw(param::kPulseWidthPosition, position, 0, 0, timeoutMs);
}

// ---- Limit switches and soft limits ------------------------------------------------------------------

namespace {

// The checks come first: a refused source, normal-open/closed setting or remote device sends
// nothing, so the device keeps its previous, consistent limit-switch configuration.
ErrorCode ConfigLimitSwitchSource(MotController_LowLevel& device, int ordinal, int source, int normalOpenOrClose,
                                  int deviceId, int timeoutMs) {
    // Tested before the range check so that the caller learns the more specific reason. Source 1
    // with device -1 gives -504, while source 5 with device -1 is not a remote source and falls
    // through to the invalid-argument code below.
    if (deviceId == kNoRemoteDevice && IsRemoteLimitSource(source)) return device.SetLastError(kRemoteDeviceMissing);
    if (source < 0 || source > kLimitSourceMax || normalOpenOrClose > kNormalOpenOrCloseMax)
        return device.SetLastError(error::kInvalidParam);
    // The device ID is sent even for sources that do not use one, so the marker -1 has to become a
    // plain number. A local or deactivated source therefore overwrites an earlier remote ID with
    // 0.
    const int remoteDevice = deviceId == kNoRemoteDevice ? 0 : deviceId;
    // From here on the three requests are sent regardless of each other's outcome. The checks
    // above rule out bad arguments, but a request that times out halfway can still leave a mix of
    // old and new settings.
    const ErrorCode sourceResult =
        device.ConfigSetParameterRaw(param::kLimitSwitchSource, source, 0, ordinal, timeoutMs);
    const ErrorCode normalResult =
        device.ConfigSetParameterRaw(param::kLimitSwitchNormalOpenOrClose, normalOpenOrClose, 0, ordinal, timeoutMs);
    const ErrorCode deviceResult =
        device.ConfigSetParameterRaw(param::kLimitSwitchRemoteDeviceId, remoteDevice, 0, ordinal, timeoutMs);
    // Reports the first failure in the order sent, and stores it as the last error in place of
    // whatever the single requests left there.
    return device.SetLastError(FirstNonZero({sourceResult, normalResult, deviceResult}));
}

}  // namespace

// Forward and reverse share one helper, so both directions follow the same checks and the same
// request order.
ErrorCode MotController_LowLevel::ConfigForwardLimitSwitchSource(int source, int normalOpenOrClose, int deviceId,
                                                                 int timeoutMs) {
    return ConfigLimitSwitchSource(*this, kForwardOrdinal, source, normalOpenOrClose, deviceId, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigReverseLimitSwitchSource(int source, int normalOpenOrClose, int deviceId,
                                                                 int timeoutMs) {
    return ConfigLimitSwitchSource(*this, kReverseOrdinal, source, normalOpenOrClose, deviceId, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigLimitSwitchDisableNeutralOnLOS(bool enable, int timeoutMs) {
    return ConfigSetParameterRaw(param::kLimitSwitchDisableNeutralOnLOS, enable ? 1 : 0, 0, 0, timeoutMs);
}

// Forward and reverse limits and the quadrature index have separate flags, so clearing the
// position on one event can be switched on without the others.
ErrorCode MotController_LowLevel::ConfigClearPositionOnLimitF(bool enable, int timeoutMs) {
    return ConfigSetParameterRaw(param::kClearPositionOnLimitF, enable ? 1 : 0, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigClearPositionOnLimitR(bool enable, int timeoutMs) {
    return ConfigSetParameterRaw(param::kClearPositionOnLimitR, enable ? 1 : 0, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigClearPositionOnQuadIdx(bool enable, int timeoutMs) {
    return ConfigSetParameterRaw(param::kClearPositionOnQuadIdx, enable ? 1 : 0, 0, 0, timeoutMs);
}

// Sends the threshold alone. Whether the limit acts is a separate parameter, set through
// ConfigForwardSoftLimitEnable, so set the threshold first when switching a limit on.
ErrorCode MotController_LowLevel::ConfigForwardSoftLimitThreshold(int threshold, int timeoutMs) {
    return ConfigSetParameterRaw(param::kForwardSoftLimitThreshold, threshold, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigReverseSoftLimitThreshold(int threshold, int timeoutMs) {
    return ConfigSetParameterRaw(param::kReverseSoftLimitThreshold, threshold, 0, 0, timeoutMs);
}

// The enable flag leaves the threshold alone, so a limit can be switched off and on again without
// sending its position anew.
ErrorCode MotController_LowLevel::ConfigForwardSoftLimitEnable(bool enable, int timeoutMs) {
    return ConfigSetParameterRaw(param::kForwardSoftLimitEnable, enable ? 1 : 0, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigReverseSoftLimitEnable(bool enable, int timeoutMs) {
    return ConfigSetParameterRaw(param::kReverseSoftLimitEnable, enable ? 1 : 0, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigSoftLimitDisableNeutralOnLOS(bool enable, int timeoutMs) {
    return ConfigSetParameterRaw(param::kSoftLimitDisableNeutralOnLOS, enable ? 1 : 0, 0, 0, timeoutMs);
}

// ---- Current limits ------------------------------------------------------------------------------------

ErrorCode MotController_LowLevel::ConfigPeakCurrentLimit(int amps, int timeoutMs) {
    // Zero and negative currents are raised to 1, so passing 0 does not switch the limit off. This
    // is the same parameter and ordinal as the trigger current of ConfigSupplyCurrentLimit;
    // whichever call comes last decides the value.
    return ConfigSetParameterRaw(param::kPeakCurrentLimit, std::max(amps, 1), 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigPeakCurrentDuration(int ms, int timeoutMs) {
    // Also at least 1, so 0 ms is not available. This is a different parameter from the trigger
    // time that ConfigCurrentLimit writes.
    return ConfigSetParameterRaw(param::kPeakCurrentDuration, std::max(ms, 1), 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigContinuousCurrentLimit(int amps, int timeoutMs) {
    // Shares its parameter and ordinal with the currentLimit that ConfigSupplyCurrentLimit sends,
    // so the two calls overwrite each other. The minimum of 1 applies to this path and not to the
    // one that takes the structure.
    return ConfigSetParameterRaw(param::kContinuousCurrentLimit, std::max(amps, 1), 0, 0, timeoutMs);
}

namespace {

// All four parameters are always sent, so one refused value still leaves the others configured.
ErrorCode ConfigCurrentLimit(MotController_LowLevel& device, int ordinal, const CurrentLimitConfiguration& config,
                             int timeoutMs) {
    // The values go out as doubles through ConfigSetParameter, so fractional amps and times are
    // not cut to integers in this helper.
    const ErrorCode limit =
        device.ConfigSetParameter(param::kContinuousCurrentLimit, config.currentLimit, 0, ordinal, timeoutMs);
    const ErrorCode time =
        device.ConfigSetParameter(param::kCurrentLimitTriggerTime, config.triggerThresholdTime, 0, ordinal, timeoutMs);
    const ErrorCode trigger =
        device.ConfigSetParameter(param::kPeakCurrentLimit, config.triggerThresholdCurrent, 0, ordinal, timeoutMs);
    // The enable flag goes last, so when a limit is being switched on, its thresholds have already
    // been sent. It is still sent if one of them failed, so a nonzero result does not mean that
    // the limit stayed off.
    const ErrorCode enable =
        device.ConfigSetParameterRaw(param::kCurrentLimitEnable, config.enable ? 1 : 0, 0, ordinal, timeoutMs);
    return device.SetLastError(FirstNonZero({limit, time, trigger, enable}));
}

// All four parameters are always asked.
ErrorCode ConfigGetCurrentLimit(MotController_LowLevel& device, int ordinal, CurrentLimitConfiguration* out,
                                int timeoutMs) {
    // The caller must pass a valid structure, since its fields are written through the pointer
    // without a null check. Each value has its own request, so after an error some fields can be
    // fresh while others are not.
    const ErrorCode limit =
        device.ConfigGetParameter(param::kContinuousCurrentLimit, &out->currentLimit, ordinal, timeoutMs);
    const ErrorCode time =
        device.ConfigGetParameter(param::kCurrentLimitTriggerTime, &out->triggerThresholdTime, ordinal, timeoutMs);
    const ErrorCode trigger =
        device.ConfigGetParameter(param::kPeakCurrentLimit, &out->triggerThresholdCurrent, ordinal, timeoutMs);
    // Read into an int because the parameter is an integer, and started at 0 so that the
    // conversion below has a defined value even if the read stores nothing.
    int enable = 0;
    const ErrorCode enableResult =
        device.ConfigGetParameterInt(param::kCurrentLimitEnable, &enable, ordinal, timeoutMs);
    out->enable = enable != 0;
    return device.SetLastError(FirstNonZero({limit, time, trigger, enableResult}));
}

}  // namespace

ErrorCode MotController_LowLevel::ConfigSupplyCurrentLimit(const CurrentLimitConfiguration& config, int timeoutMs) {
    return ConfigCurrentLimit(*this, kSupplyOrdinal, config, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigStatorCurrentLimit(const CurrentLimitConfiguration& config, int timeoutMs) {
    return ConfigCurrentLimit(*this, kStatorOrdinal, config, timeoutMs);
}

// Writes the same flag as the last step of ConfigSupplyCurrentLimit and leaves currents and time
// alone, so a limit can be toggled without sending the thresholds again.
ErrorCode MotController_LowLevel::ConfigSupplyCurrentLimitEnable(bool enable, int timeoutMs) {
    return ConfigSetParameterRaw(param::kCurrentLimitEnable, enable ? 1 : 0, 0, kSupplyOrdinal, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigStatorCurrentLimitEnable(bool enable, int timeoutMs) {
    return ConfigSetParameterRaw(param::kCurrentLimitEnable, enable ? 1 : 0, 0, kStatorOrdinal, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigGetSupplyCurrentLimit(CurrentLimitConfiguration* out, int timeoutMs) {
    return ConfigGetCurrentLimit(*this, kSupplyOrdinal, out, timeoutMs);
}

// Reads the entries that ConfigStatorCurrentLimit writes, by way of the same stator ordinal, so a
// configuration can be read back and compared.
ErrorCode MotController_LowLevel::ConfigGetStatorCurrentLimit(CurrentLimitConfiguration* out, int timeoutMs) {
    return ConfigGetCurrentLimit(*this, kStatorOrdinal, out, timeoutMs);
}

// ---- Closed-loop slots -----------------------------------------------------------------------------------

ErrorCode MotController_LowLevel::Config_kP(int slotIdx, int timeoutMs, double value) {
    return ConfigSetParameter(param::kSlotP, value, 0, slotIdx, timeoutMs);
}

ErrorCode MotController_LowLevel::Config_kI(int slotIdx, int timeoutMs, double value) {
    return ConfigSetParameter(param::kSlotI, value, 0, slotIdx, timeoutMs);
}

ErrorCode MotController_LowLevel::Config_kD(int slotIdx, int timeoutMs, double value) {
    return ConfigSetParameter(param::kSlotD, value, 0, slotIdx, timeoutMs);
}

ErrorCode MotController_LowLevel::Config_kF(int slotIdx, int timeoutMs, double value) {
    return ConfigSetParameter(param::kSlotF, value, 0, slotIdx, timeoutMs);
}

// The zone and the allowable error below are integers and use the raw call, whereas the four gains
// above are doubles and leave the scaling to ConfigSetParameter.
ErrorCode MotController_LowLevel::Config_IntegralZone(int slotIdx, int izone, int timeoutMs) {
    return ConfigSetParameterRaw(param::kSlotIntegralZone, izone, 0, slotIdx, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigAllowableClosedloopError(int slotIdx, int error, int timeoutMs) {
    return ConfigSetParameterRaw(param::kSlotAllowableError, error, 0, slotIdx, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigMaxIntegralAccumulator(int slotIdx, int timeoutMs, double value) {
    // This gate asks for firmware 3.2 and, unlike the 3.8 gates, does not arm a later recheck.
    CheckFirmVers(3, 2, error::kFirmwareTooOld);
    return ConfigSetParameter(param::kSlotMaxIntegralAccumulator, value, 0, slotIdx, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigClosedLoopPeakOutput(int slotIdx, int timeoutMs, double percent) {
    CheckFirmVers(3, 8, -701);
    ArmFirmRecheck();
    // The fraction is handed on unconverted, in contrast to the peak output setters above, which
    // turn it into 1/1023 units first. Converting it here as well would send a value about a
    // thousand times too large.
    return ConfigSetParameter(param::kSlotPeakOutput, percent, 0, slotIdx, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigClosedLoopPeriod(int slotIdx, int ms, int timeoutMs) {
    CheckFirmVers(3, 8, -701);
    ArmFirmRecheck();
    return ConfigSetParameterRaw(param::kSlotClosedLoopPeriod, ms, 0, slotIdx, timeoutMs);
}

// The ordinal here is the loop index, not a slot: the accumulator belongs to a running loop, while
// its maximum is configured per slot.
ErrorCode MotController_LowLevel::SetIntegralAccumulator(int pidIdx, int timeoutMs, double value) {
    return ConfigSetParameter(param::kIntegralAccumulator, value, 0, pidIdx, timeoutMs);
}

// ---- Cruise motion ------------------------------------------------------------------------------------------

ErrorCode MotController_LowLevel::ConfigMotionCruiseVelocity(int velocity, int timeoutMs) {
    return ConfigSetParameterRaw(param::kMotionCruiseVelocity, velocity, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigMotionAcceleration(int acceleration, int timeoutMs) {
    return ConfigSetParameterRaw(param::kMotionAcceleration, acceleration, 0, 0, timeoutMs);
}

// An out-of-range strength is clamped and sent, and the call still reports the bad argument.
ErrorCode MotController_LowLevel::ConfigMotionSCurveStrength(int strength, int timeoutMs) {
    // Carries its own error code and minimum version, 4.16, and as with the other gates the
    // request follows whatever the check finds.
    CheckFirmVers(4, 16, -703);
    const int sent = std::clamp(strength, 0, kMaxSCurveStrength);
    const ErrorCode result = ConfigSetParameterRaw(param::kMotionSCurveStrength, sent, 0, 0, timeoutMs);
    // A strength of 12 is sent as 8 and reports the invalid argument even if the device accepted
    // the 8; -3 is sent as 0 in the same way. For a clamped call, the outcome of the request
    // itself is not returned.
    return sent == strength ? result : SetLastError(error::kInvalidParam);
}

// ---- Faults, commutation, integrated sensor -----------------------------------------------------------------

ErrorCode MotController_LowLevel::ClearStickyFaults(int timeoutMs) {
    // The parameter itself is the command, so its value is a plain 0.
    return ConfigSetParameterRaw(param::kClearStickyFaults, 0, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigMotorCommutation(int commutation, int timeoutMs) {
    return ConfigSetParameterRaw(param::kMotorCommutation, commutation, 0, 0, timeoutMs);
}

// Reads ordinal 0 of the parameter that ConfigMotorCommutation writes, so the pair must keep using
// the same ordinal.
ErrorCode MotController_LowLevel::ConfigGetMotorCommutation(int* out, int timeoutMs) {
    return ConfigGetParameterInt(param::kMotorCommutation, out, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::SetIntegratedSensorPositionToAbsolute(int timeoutMs) {
    // Takes no position from the caller and sends 0 as a filler value; SetIntegratedSensorPosition
    // is the call for a chosen position.
    return ConfigSetParameterRaw(param::kIntegratedSensorPositionToAbsolute, 0, 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::SetIntegratedSensorPosition(int timeoutMs, double position) {
    // The position is a double in the interface but an integer on the wire, so 100.9 is sent as
    // 100.
    return ConfigSetParameterRaw(param::kIntegratedSensorPosition, TruncToInt32(position), 0, 0, timeoutMs);
}

ErrorCode MotController_LowLevel::ConfigIntegratedSensorAbsoluteRange(int range, int timeoutMs) {
    // Passes the result through SetLastError so that the stored last error agrees with the code
    // returned, success included.
    return SetLastError(ConfigSetParameterRaw(param::kIntegratedSensorAbsoluteRange, range, 0, 0, timeoutMs));
}

ErrorCode MotController_LowLevel::ConfigIntegratedSensorOffset(int timeoutMs, double degrees) {
    return SetLastError(ConfigSetParameterRaw(param::kIntegratedSensorOffset, TruncToInt32(degrees), 0, 0, timeoutMs));
}

ErrorCode MotController_LowLevel::ConfigIntegratedSensorInitializationStrategy(int strategy, int timeoutMs) {
    return SetLastError(
        ConfigSetParameterRaw(param::kIntegratedSensorInitializationStrategy, strategy, 0, 0, timeoutMs));
}

}  // namespace zorv::aldrith::motorcontrol::lowlevel
