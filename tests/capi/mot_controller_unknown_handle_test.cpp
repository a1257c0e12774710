// Every motor-controller call with a handle that was never registered: the result code, no output
// written, and exactly one log record (or none) carrying the call's own label.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "capi/unknown_handle_checks.h"
#include "support/log_probe.h"
#include "platform/logger.h"
#include "zorv_aldrith/mot_controller.h"

namespace mot_controller_unknown_handle_test {

using zorv::aldrith::platform::Logger;
using zorv::aldrith::platform::LogRecord;

namespace {

// Every output a call may write, preset to values no device code produces together.
struct Outputs {
    // Five slots because GetMotionProfileStatus_2, the row with the most integer outputs, writes
    // to i[0] through i[4]; a row needing a sixth must widen this array first. The preset repeats
    // one byte in all four positions, so a stray write of zero, of a small count or of a single
    // different byte changes the value. It is 1515870810 in decimal, which fits a positive
    // int32_t; a pattern above 0x7FFFFFFF would be a narrowing error inside these braces.
    int32_t i[5] = {0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A};
    // Three slots for GetIntegratedSensor, which takes d[0], d[1] and d[2]. 1234.5 has an exact
    // binary form, so the equality check needs no tolerance: an untouched slot compares equal and
    // a written 0.0 does not.
    double d[3] = {1234.5, 1234.5, 1234.5};
    // Four flags for the two GetMotionProfileStatus rows. The values alternate so that a block
    // write of one value shows whichever value it is: clearing all four changes b[0] and b[2],
    // setting all four changes b[1] and b[3]. Rows with a single flag are given b[0], where a
    // written false is what shows.
    bool b[4] = {true, false, true, false};
    // Kept apart from the int32_t slots because the two GetMotionProfileStatus rows take size_t
    // pointers here, and size_t may be wider than int32_t on the target platform.
    size_t z[2] = {777, 777};
    uint8_t u8 = 0xA5;
    // Serves both directions. ConfigSupplyCurrentLimit and ConfigStatorCurrentLimit are handed
    // this array as their values, while the two ConfigGet current limit rows get it as the place
    // to write. The element count 4 passed in those rows must stay equal to the array size, or a
    // call could run past its end.
    double currentLimits[4] = {9.5, 9.5, 9.5, 9.5};
    // The defaulted comparison (C++20) goes through all members in order and arrays element by
    // element, so a field added above is checked without touching the tests. Doubles are compared
    // by value, which means a NaN written to a slot counts as a change, and a NaN must not be used
    // as a preset because the struct would then never equal a fresh one.
    bool operator==(const Outputs&) const = default;
};

// Shared by the table's lambdas, which receive only the handle and therefore name their output
// slots directly instead of capturing them. The addresses are taken when a lambda runs, and
// resetting assigns into this same object, so they stay valid throughout. Since there is a single
// copy, rows must run one after another, with a reset before each.
Outputs g;

// One row of the table. The rows are filled by position as name, label, expected, call, so
// reordering these fields means reordering each row; name and label are both strings, and swapping
// those two would still compile. Nothing ties the name to the function the lambda calls, so a
// copied row needs both places edited.
struct UnknownHandleCase {
    // Must be the export's exact spelling after the prefix, including a numeric suffix such as the
    // _4 in Set_4. The coverage test glues it to "c_MotController_" and compares the result with
    // the header's declarations, so "Set" alone would fail there as an undeclared name.
    const char* name;   // export name without the family prefix
    // Written out per row because it can't be derived from the name. Suffixed variants drop their
    // suffix (Set_4 logs "Set"), SetLastError logs its full export name, IsMotionProfileFinished
    // logs "IsMotionProfileComplete", ConfigPeakCurrentDuration has an opening parenthesis at the
    // end, and both ConfigGet current limit rows expect "ConfigBrakeCurrentLimit". These strings
    // pin the logged text as it is, so don't tidy them to match the names.
    const char* label;  // expected log label; nullptr when the call never logs
    // Held per row rather than assumed, since SetLastError answers an unknown handle with 101
    // while the other rows expect kInvalidHandle.
    int32_t expected;
    // Gives exports with very different parameter lists one shape: the lambda fixes the remaining
    // arguments and leaves only the handle open. An output pointer passed inside it should point
    // into g, because a write to a local variable there would go unnoticed by the comparison.
    std::function<int32_t(void*)> call;
};

// Expected by the table rows other than SetLastError, and by the null handle test. It is spelled
// out as a number here, so a change of the code returned through the C interface makes these tests
// fail instead of following along.
constexpr int32_t kInvalidHandle = -601;

// clang-format off
const std::vector<UnknownHandleCase>& Cases() {
    // Built once, on the first call, and then handed out by const reference, so both tests that
    // walk the table see the same rows. Row order carries no meaning: outputs and log probe are
    // renewed for each row, and the coverage test collects the names in a set. To add an export,
    // add a row with plausible arguments, a label (or nullptr if it logs nothing) and its result;
    // give it its own slot in g for each output, so that no two outputs overwrite each other.
    static const std::vector<UnknownHandleCase> cases = {
        // Handle shapes that never log.
        {"Destroy", nullptr, kInvalidHandle, [](void* h) { return c_MotController_Destroy(h); }},
        {"GetDeviceNumber", nullptr, kInvalidHandle, [](void* h) { return c_MotController_GetDeviceNumber(h, &g.i[0]); }},
        // Identity, firmware, errors.
        {"GetBaseID", "GetBaseID", kInvalidHandle, [](void* h) { return c_MotController_GetBaseID(h, &g.i[0]); }},
        {"GetFirmwareVersion", "GetFirmwareVersion", kInvalidHandle, [](void* h) { return c_MotController_GetFirmwareVersion(h, &g.i[0]); }},
        {"HasResetOccurred", "HasResetOccurred", kInvalidHandle, [](void* h) { return c_MotController_HasResetOccurred(h, &g.b[0]); }},
        {"GetLastError", "GetLastError", kInvalidHandle, [](void* h) { return c_MotController_GetLastError(h); }},
        {"SetLastError", "c_MotController_SetLastError", 101, [](void* h) { return c_MotController_SetLastError(h, -3); }},
        // Output command.
        {"SetDemand", "SetDemand", kInvalidHandle, [](void* h) { return c_MotController_SetDemand(h, 0, 1, 2); }},
        {"Set_4", "Set", kInvalidHandle, [](void* h) { return c_MotController_Set_4(h, 0, 0, 0.5, 0.0); }},
        {"GetAppliedControlMode", "GetAppliedControlMode", kInvalidHandle, [](void* h) { return c_MotController_GetAppliedControlMode(h, &g.i[0]); }},
        {"SelectDemandType", "SelectDemandType", kInvalidHandle, [](void* h) { return c_MotController_SelectDemandType(h, true); }},
        {"SetNeutralMode", "SetNeutralMode", kInvalidHandle, [](void* h) { return c_MotController_SetNeutralMode(h, 2); }},
        {"SetSensorPhase", "SetSensorPhase", kInvalidHandle, [](void* h) { return c_MotController_SetSensorPhase(h, true); }},
        {"SetInverted", "SetInverted", kInvalidHandle, [](void* h) { return c_MotController_SetInverted(h, true); }},
        {"SetInverted_2", "SetInverted", kInvalidHandle, [](void* h) { return c_MotController_SetInverted_2(h, 3); }},
        {"GetInverted", "GetInverted", kInvalidHandle, [](void* h) { return c_MotController_GetInverted(h, &g.b[0]); }},
        {"EnableVoltageCompensation", "EnableVoltageCompensation", kInvalidHandle, [](void* h) { return c_MotController_EnableVoltageCompensation(h, true); }},
        {"OverrideLimitSwitchesEnable", "OverrideLimitSwitchesEnable", kInvalidHandle, [](void* h) { return c_MotController_OverrideLimitSwitchesEnable(h, true); }},
        {"OverrideSoftLimitsEnable", "OverrideSoftLimitsEnable", kInvalidHandle, [](void* h) { return c_MotController_OverrideSoftLimitsEnable(h, true); }},
        {"EnableCurrentLimit", "EnableCurrentLimit", kInvalidHandle, [](void* h) { return c_MotController_EnableCurrentLimit(h, true); }},
        {"SelectProfileSlot", "SelectProfileSlot", kInvalidHandle, [](void* h) { return c_MotController_SelectProfileSlot(h, 1, 0); }},
        {"SetMPEOutput", "SetMPEOutput", kInvalidHandle, [](void* h) { return c_MotController_SetMPEOutput(h, 1); }},
        {"EnableHeadingHold", "EnableHeadingHold", kInvalidHandle, [](void* h) { return c_MotController_EnableHeadingHold(h, true); }},
        {"SetControlFramePeriod", "SetControlFramePeriod", kInvalidHandle, [](void* h) { return c_MotController_SetControlFramePeriod(h, 0x40080, 20); }},
        {"SetStatusFramePeriod", "SetStatusFramePeriod", kInvalidHandle, [](void* h) { return c_MotController_SetStatusFramePeriod(h, 0x414C0, 20, 0); }},
        {"GetStatusFramePeriod", "GetStatusFramePeriod", kInvalidHandle, [](void* h) { return c_MotController_GetStatusFramePeriod(h, 0x414C0, &g.i[0], 0); }},
        // Output and sensor configuration.
        {"ConfigFactoryDefault", "ConfigFactoryDefault", kInvalidHandle, [](void* h) { return c_MotController_ConfigFactoryDefault(h, 0); }},
        {"ConfigOpenLoopRamp", "ConfigOpenLoopRamp", kInvalidHandle, [](void* h) { return c_MotController_ConfigOpenLoopRamp(h, 0, 0.5); }},
        {"ConfigClosedLoopRamp", "ConfigClosedLoopRamp", kInvalidHandle, [](void* h) { return c_MotController_ConfigClosedLoopRamp(h, 0, 0.5); }},
        {"ConfigPeakOutputForward", "ConfigPeakOutputForward", kInvalidHandle, [](void* h) { return c_MotController_ConfigPeakOutputForward(h, 0, 0.5); }},
        {"ConfigPeakOutputReverse", "ConfigPeakOutputReverse", kInvalidHandle, [](void* h) { return c_MotController_ConfigPeakOutputReverse(h, 0, -0.5); }},
        {"ConfigNominalOutputForward", "ConfigNominalOutputForward", kInvalidHandle, [](void* h) { return c_MotController_ConfigNominalOutputForward(h, 0, 0.1); }},
        {"ConfigNominalOutputReverse", "ConfigNominalOutputReverse", kInvalidHandle, [](void* h) { return c_MotController_ConfigNominalOutputReverse(h, 0, -0.1); }},
        {"ConfigNeutralDeadband", "ConfigNeutralDeadband", kInvalidHandle, [](void* h) { return c_MotController_ConfigNeutralDeadband(h, 0, 0.04); }},
        {"ConfigVoltageCompSaturation", "ConfigVoltageCompSaturation", kInvalidHandle, [](void* h) { return c_MotController_ConfigVoltageCompSaturation(h, 0, 11.0); }},
        {"ConfigVoltageMeasurementFilter", "ConfigVoltageMeasurementFilter", kInvalidHandle, [](void* h) { return c_MotController_ConfigVoltageMeasurementFilter(h, 32, 0); }},
        {"ConfigSelectedFeedbackSensor", "ConfigSelectedFeedbackSensor", kInvalidHandle, [](void* h) { return c_MotController_ConfigSelectedFeedbackSensor(h, 0, 0, 0); }},
        {"ConfigSelectedFeedbackCoefficient", "ConfigSelectedFeedbackCoefficient", kInvalidHandle, [](void* h) { return c_MotController_ConfigSelectedFeedbackCoefficient(h, 0, 0, 0.5); }},
        {"ConfigRemoteFeedbackFilter", "ConfigRemoteFeedbackFilter", kInvalidHandle, [](void* h) { return c_MotController_ConfigRemoteFeedbackFilter(h, 3, 1, 0, 0); }},
        {"ConfigSensorTerm", "ConfigSensorTerm", kInvalidHandle, [](void* h) { return c_MotController_ConfigSensorTerm(h, 0, 1, 0); }},
        {"ConfigVelocityMeasurementPeriod", "ConfigVelocityMeasurementPeriod", kInvalidHandle, [](void* h) { return c_MotController_ConfigVelocityMeasurementPeriod(h, 10, 0); }},
        {"ConfigVelocityMeasurementWindow", "ConfigVelocityMeasurementWindow", kInvalidHandle, [](void* h) { return c_MotController_ConfigVelocityMeasurementWindow(h, 16, 0); }},
        {"ConfigFeedbackNotContinuous", "ConfigFeedbackNotContinuous", kInvalidHandle, [](void* h) { return c_MotController_ConfigFeedbackNotContinuous(h, true, 0); }},
        {"ConfigRemoteSensorClosedLoopDisableNeutralOnLOS", "ConfigRemoteSensorClosedLoopDisableNeutralOnLOS", kInvalidHandle, [](void* h) { return c_MotController_ConfigRemoteSensorClosedLoopDisableNeutralOnLOS(h, true, 0); }},
        {"ConfigClearPositionOnLimitF", "ConfigClearPositionOnLimitF", kInvalidHandle, [](void* h) { return c_MotController_ConfigClearPositionOnLimitF(h, true, 0); }},
        {"ConfigClearPositionOnLimitR", "ConfigClearPositionOnLimitR", kInvalidHandle, [](void* h) { return c_MotController_ConfigClearPositionOnLimitR(h, true, 0); }},
        {"ConfigClearPositionOnQuadIdx", "ConfigClearPositionOnQuadIdx", kInvalidHandle, [](void* h) { return c_MotController_ConfigClearPositionOnQuadIdx(h, true, 0); }},
        {"ConfigPulseWidthPeriod_EdgesPerRot", "ConfigPulseWidthPeriod_EdgesPerRot", kInvalidHandle, [](void* h) { return c_MotController_ConfigPulseWidthPeriod_EdgesPerRot(h, 1, 0); }},
        {"ConfigPulseWidthPeriod_FilterWindowSz", "ConfigPulseWidthPeriod_FilterWindowSz", kInvalidHandle, [](void* h) { return c_MotController_ConfigPulseWidthPeriod_FilterWindowSz(h, 1, 0); }},
        {"ConfigMotorCommutation", "ConfigMotorCommutation", kInvalidHandle, [](void* h) { return c_MotController_ConfigMotorCommutation(h, 0, 0); }},
        {"ConfigGetMotorCommutation", "ConfigGetMotorCommutation", kInvalidHandle, [](void* h) { return c_MotController_ConfigGetMotorCommutation(h, &g.i[0], 0); }},
        // Limit switches and soft limits.
        {"ConfigForwardLimitSwitchSource", "ConfigForwardLimitSwitchSource", kInvalidHandle, [](void* h) { return c_MotController_ConfigForwardLimitSwitchSource(h, 0, 0, 0, 0); }},
        {"ConfigReverseLimitSwitchSource", "ConfigReverseLimitSwitchSource", kInvalidHandle, [](void* h) { return c_MotController_ConfigReverseLimitSwitchSource(h, 0, 0, 0, 0); }},
        {"ConfigLimitSwitchDisableNeutralOnLOS", "ConfigLimitSwitchDisableNeutralOnLOS", kInvalidHandle, [](void* h) { return c_MotController_ConfigLimitSwitchDisableNeutralOnLOS(h, true, 0); }},
        {"ConfigForwardSoftLimitThreshold", "ConfigForwardSoftLimitThreshold", kInvalidHandle, [](void* h) { return c_MotController_ConfigForwardSoftLimitThreshold(h, 1000, 0); }},
        {"ConfigReverseSoftLimitThreshold", "ConfigReverseSoftLimitThreshold", kInvalidHandle, [](void* h) { return c_MotController_ConfigReverseSoftLimitThreshold(h, -1000, 0); }},
        {"ConfigForwardSoftLimitEnable", "ConfigForwardSoftLimitEnable", kInvalidHandle, [](void* h) { return c_MotController_ConfigForwardSoftLimitEnable(h, true, 0); }},
        {"ConfigReverseSoftLimitEnable", "ConfigReverseSoftLimitEnable", kInvalidHandle, [](void* h) { return c_MotController_ConfigReverseSoftLimitEnable(h, true, 0); }},
        {"ConfigSoftLimitDisableNeutralOnLOS", "ConfigSoftLimitDisableNeutralOnLOS", kInvalidHandle, [](void* h) { return c_MotController_ConfigSoftLimitDisableNeutralOnLOS(h, true, 0); }},
        // Closed loop.
        {"Config_kP", "Config_kP", kInvalidHandle, [](void* h) { return c_MotController_Config_kP(h, 0, 0, 0.5); }},
        {"Config_kI", "Config_kI", kInvalidHandle, [](void* h) { return c_MotController_Config_kI(h, 0, 0, 0.5); }},
        {"Config_kD", "Config_kD", kInvalidHandle, [](void* h) { return c_MotController_Config_kD(h, 0, 0, 0.5); }},
        {"Config_kF", "Config_kF", kInvalidHandle, [](void* h) { return c_MotController_Config_kF(h, 0, 0, 0.5); }},
        {"Config_IntegralZone", "Config_IntegralZone", kInvalidHandle, [](void* h) { return c_MotController_Config_IntegralZone(h, 0, 0, 100.7); }},
        {"ConfigAllowableClosedloopError", "ConfigAllowableClosedloopError", kInvalidHandle, [](void* h) { return c_MotController_ConfigAllowableClosedloopError(h, 0, 5, 0); }},
        {"ConfigMaxIntegralAccumulator", "ConfigMaxIntegralAccumulator", kInvalidHandle, [](void* h) { return c_MotController_ConfigMaxIntegralAccumulator(h, 0, 0, 100.0); }},
        {"ConfigClosedLoopPeakOutput", "ConfigClosedLoopPeakOutput", kInvalidHandle, [](void* h) { return c_MotController_ConfigClosedLoopPeakOutput(h, 0, 0, 0.5); }},
        {"ConfigClosedLoopPeriod", "ConfigClosedLoopPeriod", kInvalidHandle, [](void* h) { return c_MotController_ConfigClosedLoopPeriod(h, 0, 1, 0); }},
        {"SetIntegralAccumulator", "SetIntegralAccumulator", kInvalidHandle, [](void* h) { return c_MotController_SetIntegralAccumulator(h, 0, 0, 1.0); }},
        {"GetClosedLoopError", "GetClosedLoopError", kInvalidHandle, [](void* h) { return c_MotController_GetClosedLoopError(h, &g.i[0], 0); }},
        {"GetIntegralAccumulator", "GetIntegralAccumulator", kInvalidHandle, [](void* h) { return c_MotController_GetIntegralAccumulator(h, &g.d[0], 0); }},
        {"GetErrorDerivative", "GetErrorDerivative", kInvalidHandle, [](void* h) { return c_MotController_GetErrorDerivative(h, &g.d[0], 0); }},
        {"GetClosedLoopTarget", "GetClosedLoopTarget", kInvalidHandle, [](void* h) { return c_MotController_GetClosedLoopTarget(h, &g.i[0], 0); }},
        {"ConfigMotionCruiseVelocity", "ConfigMotionCruiseVelocity", kInvalidHandle, [](void* h) { return c_MotController_ConfigMotionCruiseVelocity(h, 100, 0); }},
        {"ConfigMotionAcceleration", "ConfigMotionAcceleration", kInvalidHandle, [](void* h) { return c_MotController_ConfigMotionAcceleration(h, 100, 0); }},
        {"ConfigMotionSCurveStrength", "ConfigMotionSCurveStrength", kInvalidHandle, [](void* h) { return c_MotController_ConfigMotionSCurveStrength(h, 4, 0); }},
        // Active trajectory.
        {"GetActiveTrajectoryPosition_3", "GetActiveTrajectoryPosition", kInvalidHandle, [](void* h) { return c_MotController_GetActiveTrajectoryPosition_3(h, &g.i[0], 1); }},
        {"GetActiveTrajectoryVelocity_3", "GetActiveTrajectoryVelocity", kInvalidHandle, [](void* h) { return c_MotController_GetActiveTrajectoryVelocity_3(h, &g.i[0], 1); }},
        {"GetActiveTrajectoryArbFeedFwd_3", "GetActiveTrajectoryArbFeedForward", kInvalidHandle, [](void* h) { return c_MotController_GetActiveTrajectoryArbFeedFwd_3(h, &g.d[0], 1); }},
        {"GetActiveTrajectoryPosition", "GetActiveTrajectoryPosition", kInvalidHandle, [](void* h) { return c_MotController_GetActiveTrajectoryPosition(h, &g.i[0]); }},
        {"GetActiveTrajectoryVelocity", "GetActiveTrajectoryVelocity", kInvalidHandle, [](void* h) { return c_MotController_GetActiveTrajectoryVelocity(h, &g.i[0]); }},
        {"GetActiveTrajectoryHeading", "GetActiveTrajectoryHeading", kInvalidHandle, [](void* h) { return c_MotController_GetActiveTrajectoryHeading(h, &g.d[0]); }},
        {"GetActiveTrajectoryAll", "GetActiveTrajectoryAll", kInvalidHandle, [](void* h) { return c_MotController_GetActiveTrajectoryAll(h, &g.i[0], &g.i[1], &g.d[0]); }},
        {"GetActiveTrajectoryAll_5", "GetActiveTrajectoryAll", kInvalidHandle, [](void* h) { return c_MotController_GetActiveTrajectoryAll_5(h, &g.i[0], &g.i[1], &g.d[0], 0); }},
        // Motion profile.
        {"PushMotionProfileTrajectory", "PushMotionProfileTrajectory", kInvalidHandle, [](void* h) { return c_MotController_PushMotionProfileTrajectory(h, 1, true, false); }},
        {"GetMotionProfileStatus", "GetMotionProfileStatus", kInvalidHandle, [](void* h) { return c_MotController_GetMotionProfileStatus(h, &g.z[0], &g.z[1], &g.i[0], &g.b[0], &g.b[1], &g.b[2], &g.b[3], &g.i[1], &g.i[2]); }},
        {"ClearMotionProfileTrajectories", "ClearMotionProfileTrajectories", kInvalidHandle, [](void* h) { return c_MotController_ClearMotionProfileTrajectories(h); }},
        {"GetMotionProfileTopLevelBufferCount", "GetMotionProfileTopLevelBufferCount", kInvalidHandle, [](void* h) { return c_MotController_GetMotionProfileTopLevelBufferCount(h, &g.i[0]); }},
        {"PushMotionProfileTrajectory_2", "PushMotionProfileTrajectory", kInvalidHandle, [](void* h) { return c_MotController_PushMotionProfileTrajectory_2(h, 0, 0, false, false, 10, 100.0, 10.0, 0.0); }},
        {"PushMotionProfileTrajectory_3", "PushMotionProfileTrajectory", kInvalidHandle, [](void* h) { return c_MotController_PushMotionProfileTrajectory_3(h, 0, 1, true, false, 10, true, 100.0, 10.0, 0.5, 50.0, 5.0, -0.5); }},
        // The stream handle is unknown too: its lookup answers first, under the same label.
        {"StartMotionProfile", "StartMotionProfile", kInvalidHandle, [](void* h) { return c_MotController_StartMotionProfile(h, h, 5, 6); }},
        {"IsMotionProfileTopLevelBufferFull", "IsMotionProfileTopLevelBufferFull", kInvalidHandle, [](void* h) { return c_MotController_IsMotionProfileTopLevelBufferFull(h, &g.b[0]); }},
        {"IsMotionProfileFinished", "IsMotionProfileComplete", kInvalidHandle, [](void* h) { return c_MotController_IsMotionProfileFinished(h, &g.b[0]); }},
        {"ProcessMotionProfileBuffer", "ProcessMotionProfileBuffer", kInvalidHandle, [](void* h) { return c_MotController_ProcessMotionProfileBuffer(h); }},
        {"GetMotionProfileStatus_2", "GetMotionProfileStatus", kInvalidHandle, [](void* h) { return c_MotController_GetMotionProfileStatus_2(h, &g.z[0], &g.z[1], &g.i[0], &g.b[0], &g.b[1], &g.b[2], &g.b[3], &g.i[1], &g.i[2], &g.i[3], &g.i[4]); }},
        {"ClearMotionProfileHasUnderrun", "ClearMotionProfileHasUnderrun", kInvalidHandle, [](void* h) { return c_MotController_ClearMotionProfileHasUnderrun(h, 0); }},
        {"ChangeMotionControlFramePeriod", "ChangeMotionControlFramePeriod", kInvalidHandle, [](void* h) { return c_MotController_ChangeMotionControlFramePeriod(h, 20); }},
        {"ConfigMotionProfileTrajectoryPeriod", "ConfigMotionProfileTrajectoryPeriod", kInvalidHandle, [](void* h) { return c_MotController_ConfigMotionProfileTrajectoryPeriod(h, 10, 0); }},
        {"ConfigMotionProfileTrajectoryInterpolationEnable", "ConfigMotionProfileTrajectoryInterpolationEnable", kInvalidHandle, [](void* h) { return c_MotController_ConfigMotionProfileTrajectoryInterpolationEnable(h, true, 0); }},
        // Status frames and sensors.
        {"GetBusVoltage", "GetBusVoltage", kInvalidHandle, [](void* h) { return c_MotController_GetBusVoltage(h, &g.d[0]); }},
        {"GetMotorOutputPercent", "GetMotorOutputPercent", kInvalidHandle, [](void* h) { return c_MotController_GetMotorOutputPercent(h, &g.d[0]); }},
        {"GetOutputCurrent", "GetOutputCurrent", kInvalidHandle, [](void* h) { return c_MotController_GetOutputCurrent(h, &g.d[0]); }},
        {"GetSupplyCurrent", "GetSupplyCurrent", kInvalidHandle, [](void* h) { return c_MotController_GetSupplyCurrent(h, &g.d[0]); }},
        {"GetStatorCurrent", "GetStatorCurrent", kInvalidHandle, [](void* h) { return c_MotController_GetStatorCurrent(h, &g.d[0]); }},
        {"GetTemperature", "GetTemperature", kInvalidHandle, [](void* h) { return c_MotController_GetTemperature(h, &g.d[0]); }},
        {"GetSelectedSensorPosition", "GetSelectedSensorPosition", kInvalidHandle, [](void* h) { return c_MotController_GetSelectedSensorPosition(h, &g.i[0], 0); }},
        {"GetSelectedSensorVelocity", "GetSelectedSensorVelocity", kInvalidHandle, [](void* h) { return c_MotController_GetSelectedSensorVelocity(h, &g.i[0], 0); }},
        {"SetSelectedSensorPosition", "SetSelectedSensorPosition", kInvalidHandle, [](void* h) { return c_MotController_SetSelectedSensorPosition(h, 0, 0, 0); }},
        {"GetAnalogIn", "GetAnalogIn", kInvalidHandle, [](void* h) { return c_MotController_GetAnalogIn(h, &g.i[0]); }},
        {"GetAnalogInRaw", "GetAnalogInRaw", kInvalidHandle, [](void* h) { return c_MotController_GetAnalogInRaw(h, &g.i[0]); }},
        {"GetAnalogInVel", "GetAnalogInVel", kInvalidHandle, [](void* h) { return c_MotController_GetAnalogInVel(h, &g.i[0]); }},
        {"GetAnalogInAll", "GetAnalogInAll", kInvalidHandle, [](void* h) { return c_MotController_GetAnalogInAll(h, &g.i[0], &g.i[1], &g.i[2]); }},
        {"SetAnalogPosition", "SetAnalogPosition", kInvalidHandle, [](void* h) { return c_MotController_SetAnalogPosition(h, 0, 0); }},
        {"GetQuadraturePosition", "GetQuadraturePosition", kInvalidHandle, [](void* h) { return c_MotController_GetQuadraturePosition(h, &g.i[0]); }},
        {"SetQuadraturePosition", "SetQuadraturePosition", kInvalidHandle, [](void* h) { return c_MotController_SetQuadraturePosition(h, 0, 0); }},
        {"GetQuadratureVelocity", "GetQuadratureVelocity", kInvalidHandle, [](void* h) { return c_MotController_GetQuadratureVelocity(h, &g.i[0]); }},
        {"GetQuadratureSensor", "GetQuadratureSensor", kInvalidHandle, [](void* h) { return c_MotController_GetQuadratureSensor(h, &g.i[0], &g.i[1]); }},
        {"GetPulseWidthPosition", "GetPulseWidthPosition", kInvalidHandle, [](void* h) { return c_MotController_GetPulseWidthPosition(h, &g.i[0]); }},
        {"SetPulseWidthPosition", "SetPulseWidthPosition", kInvalidHandle, [](void* h) { return c_MotController_SetPulseWidthPosition(h, 0, 0); }},
        {"GetPulseWidthVelocity", "GetPulseWidthVelocity", kInvalidHandle, [](void* h) { return c_MotController_GetPulseWidthVelocity(h, &g.i[0]); }},
        {"GetPulseWidthRiseToFallUs", "GetPulseWidthRiseToFallUs", kInvalidHandle, [](void* h) { return c_MotController_GetPulseWidthRiseToFallUs(h, &g.i[0]); }},
        {"GetPulseWidthRiseToRiseUs", "GetPulseWidthRiseToRiseUs", kInvalidHandle, [](void* h) { return c_MotController_GetPulseWidthRiseToRiseUs(h, &g.i[0]); }},
        {"GetPulseWidthAll", "GetPulseWidthAll", kInvalidHandle, [](void* h) { return c_MotController_GetPulseWidthAll(h, &g.i[0], &g.i[1], &g.i[2], &g.i[3]); }},
        {"GetPinStateQuadA", "GetPinStateQuadA", kInvalidHandle, [](void* h) { return c_MotController_GetPinStateQuadA(h, &g.i[0]); }},
        {"GetPinStateQuadB", "GetPinStateQuadB", kInvalidHandle, [](void* h) { return c_MotController_GetPinStateQuadB(h, &g.i[0]); }},
        {"GetPinStateQuadIdx", "GetPinStateQuadIdx", kInvalidHandle, [](void* h) { return c_MotController_GetPinStateQuadIdx(h, &g.i[0]); }},
        {"GetQuadPinStates", "GetQuadPinStates", kInvalidHandle, [](void* h) { return c_MotController_GetQuadPinStates(h, &g.i[0], &g.i[1], &g.i[2]); }},
        {"IsFwdLimitSwitchClosed", "IsFwdLimitSwitchClosed", kInvalidHandle, [](void* h) { return c_MotController_IsFwdLimitSwitchClosed(h, &g.i[0]); }},
        {"IsRevLimitSwitchClosed", "IsRevLimitSwitchClosed", kInvalidHandle, [](void* h) { return c_MotController_IsRevLimitSwitchClosed(h, &g.i[0]); }},
        {"GetLimitSwitchState", "GetLimitSwitchState", kInvalidHandle, [](void* h) { return c_MotController_GetLimitSwitchState(h, &g.i[0], &g.i[1]); }},
        {"SetIntegratedSensorPosition", "SetIntegratedSensorPosition", kInvalidHandle, [](void* h) { return c_MotController_SetIntegratedSensorPosition(h, 0, 10.0); }},
        {"SetIntegratedSensorPositionToAbsolute", "SetIntegratedSensorPositionToAbsolute", kInvalidHandle, [](void* h) { return c_MotController_SetIntegratedSensorPositionToAbsolute(h, 0); }},
        {"GetIntegratedSensor", "GetIntegratedSensor", kInvalidHandle, [](void* h) { return c_MotController_GetIntegratedSensor(h, &g.d[0], &g.d[1], &g.d[2]); }},
        {"ConfigIntegratedSensorAbsoluteRange", "ConfigIntegratedSensorAbsoluteRange", kInvalidHandle, [](void* h) { return c_MotController_ConfigIntegratedSensorAbsoluteRange(h, 1, 0); }},
        {"ConfigIntegratedSensorOffset", "ConfigIntegratedSensorOffset", kInvalidHandle, [](void* h) { return c_MotController_ConfigIntegratedSensorOffset(h, 0, 90.0); }},
        {"ConfigIntegratedSensorInitializationStrategy", "ConfigIntegratedSensorInitializationStrategy", kInvalidHandle, [](void* h) { return c_MotController_ConfigIntegratedSensorInitializationStrategy(h, 1, 0); }},
        // Faults.
        {"GetFaults", "GetFaults", kInvalidHandle, [](void* h) { return c_MotController_GetFaults(h, &g.i[0]); }},
        {"GetStickyFaults", "GetStickyFaults", kInvalidHandle, [](void* h) { return c_MotController_GetStickyFaults(h, &g.i[0]); }},
        {"ClearStickyFaults", "ClearStickyFaults", kInvalidHandle, [](void* h) { return c_MotController_ClearStickyFaults(h, 0); }},
        // Current limits.
        {"ConfigPeakCurrentLimit", "ConfigPeakCurrentLimit", kInvalidHandle, [](void* h) { return c_MotController_ConfigPeakCurrentLimit(h, 30, 0); }},
        {"ConfigPeakCurrentDuration", "ConfigPeakCurrentDuration(", kInvalidHandle, [](void* h) { return c_MotController_ConfigPeakCurrentDuration(h, 100, 0); }},
        {"ConfigContinuousCurrentLimit", "ConfigContinuousCurrentLimit", kInvalidHandle, [](void* h) { return c_MotController_ConfigContinuousCurrentLimit(h, 20, 0); }},
        {"ConfigSupplyCurrentLimit", "ConfigSupplyCurrentLimit", kInvalidHandle, [](void* h) { return c_MotController_ConfigSupplyCurrentLimit(h, g.currentLimits, 4, 0); }},
        {"ConfigStatorCurrentLimit", "ConfigStatorCurrentLimit", kInvalidHandle, [](void* h) { return c_MotController_ConfigStatorCurrentLimit(h, g.currentLimits, 4, 0); }},
        {"ConfigSupplyCurrentLimitEnable", "ConfigSupplyCurrentLimitEnable", kInvalidHandle, [](void* h) { return c_MotController_ConfigSupplyCurrentLimitEnable(h, true, 0); }},
        {"ConfigStatorCurrentLimitEnable", "ConfigStatorCurrentLimitEnable", kInvalidHandle, [](void* h) { return c_MotController_ConfigStatorCurrentLimitEnable(h, true, 0); }},
        {"ConfigGetSupplyCurrentLimit", "ConfigBrakeCurrentLimit", kInvalidHandle, [](void* h) { return c_MotController_ConfigGetSupplyCurrentLimit(h, g.currentLimits, &g.i[0], 4, 0); }},
        {"ConfigGetStatorCurrentLimit", "ConfigBrakeCurrentLimit", kInvalidHandle, [](void* h) { return c_MotController_ConfigGetStatorCurrentLimit(h, g.currentLimits, &g.i[0], 4, 0); }},
        // Raw parameters.
        {"ConfigSetParameter", "ConfigSetParameter", kInvalidHandle, [](void* h) { return c_MotController_ConfigSetParameter(h, 310, 0, 0, 0, 1.0); }},
        {"ConfigGetParameter", "ConfigGetParameter", kInvalidHandle, [](void* h) { return c_MotController_ConfigGetParameter(h, 310, &g.d[0], 0, 0); }},
        {"ConfigGetParameter_6", "ConfigGetParameter", kInvalidHandle, [](void* h) { return c_MotController_ConfigGetParameter_6(h, 300, 0, &g.i[0], &g.u8, 0, 0); }},
        {"ConfigSetCustomParam", "ConfigSetCustomParam", kInvalidHandle, [](void* h) { return c_MotController_ConfigSetCustomParam(h, 7, 0, 0); }},
        {"ConfigGetCustomParam", "ConfigGetCustomParam", kInvalidHandle, [](void* h) { return c_MotController_ConfigGetCustomParam(h, &g.i[0], 0, 0); }},
    };
    return cases;
}
// clang-format on

using zorv::aldrith::testing_support::DeclaredNames;
using zorv::aldrith::testing_support::ExpectEmptyUnloggedDescription;
using zorv::aldrith::testing_support::LogProbe;

// Only the address matters; the tests never read the value. As a static object it exists for the
// whole run, so nothing the library allocates can have the same address, and the pointer is
// certain not to equal the address of a created controller. It is also non-null, which keeps this
// case distinct from the null handle tested separately below.
int g_neverRegistered = 0;
// Returns the same pointer each time, so the Destroy row and the rows after it all use one handle.
// That works because no call is expected to register it; a call that did would make later rows
// answer differently.
void* UnknownHandle() { return &g_neverRegistered; }


// Keeps the table in step with the header. Names are gathered as full export names and compared as
// sets, so a difference in either direction fails: an export declared without a row, or a row
// whose name string is misspelled. The compiler catches a lambda calling an undeclared function,
// but only this test catches a wrong name string. No export is called here.
TEST(MotControllerUnknownHandle, TableCoversEveryHandleCallOfTheHeader) {
    // Exports excused from having a row. The two Create functions and DestroyAll are not called by
    // these tests, and GetDescription has its own test below. Adding a name here silences the
    // coverage check for it, so a new export that takes a handle belongs in the table. The seeds
    // also take part in the duplicate check: a row named "GetDescription" would be reported as
    // listed twice.
    std::set<std::string> covered = {"c_MotController_Create1", "c_MotController_Create2", "c_MotController_DestroyAll",
                                     "c_MotController_GetDescription"};
    for (const auto& c : Cases()) {
        // insert() reports false in second when the name is already present. Without looking at
        // it, a repeated row would go unnoticed, because the set keeps one copy and the final
        // comparison would still hold: two "SetDemand" rows collapse into one entry. The name has
        // to match in full, so the "Destroy" row, giving c_MotController_Destroy, does not clash
        // with the seeded c_MotController_DestroyAll. EXPECT rather than ASSERT lets one run list
        // all duplicates.
        EXPECT_TRUE(covered.insert(std::string("c_MotController_") + c.name).second) << c.name << " listed twice";
    }
    // Compares the complete sets, so on failure the message shows both sides and the odd name has
    // to be found by comparing them. The prefix given here must be the same one that is put before
    // the row names above, or no entry would match.
    EXPECT_EQ(covered, DeclaredNames(ZA_MOT_CONTROLLER_HEADER, "c_MotController_"));
}

// Runs each row through the same fixed order: reset the outputs, start a probe, make the call,
// then check the result, the outputs and the log. The checks are non-fatal, so a row that fails
// one of them still gets the others, and the remaining rows still run.
TEST(MotControllerUnknownHandle, EveryCallAnswersWithoutTouchingOutputsAndLogsItsLabelOnce) {
    for (const auto& c : Cases()) {
        // Adds the row's name to each failure message raised until the end of this iteration,
        // including those from inside the shared log check, whose own location would not tell
        // which export was being called.
        SCOPED_TRACE(c.name);
        // Restores the presets before each call so that rows stay independent. If GetBaseID wrote
        // 0 to i[0] and nothing reset it, GetFirmwareVersion and the rows after it would be blamed
        // for the same write. The reset also gives the current limit setters their 9.5 inputs
        // again.
        g = Outputs{};
        // A new probe per row, created before the call and destroyed at the end of the iteration,
        // so that the records examined below belong to this row. Moving it out of the loop would
        // let records of earlier rows add up and break the check for a single record.
        LogProbe probe;
        EXPECT_EQ(c.call(UnknownHandle()), c.expected);
        // Compares the whole struct and not just the slots this row passed, so a write to a
        // neighbour is caught as well: IsFwdLimitSwitchClosed is given i[0] only, yet a changed
        // i[1] fails too. The message doesn't say which slot changed; the trace above names the
        // call, and its row shows the slots involved.
        EXPECT_TRUE(g == Outputs{}) << "an output was written";
        const auto records = probe.Records();
        // The label is passed on even when it is nullptr, as in the Destroy and GetDeviceNumber
        // rows, which is how the helper learns that no record is expected. The expected code goes
        // along with it, so SetLastError is checked against 101 here too and not against
        // kInvalidHandle.
        zorv::aldrith::testing_support::ExpectUnknownHandleRecord(records, c.expected, c.label);
    }
}

// Separate from the table because Outputs has no text buffer for a description to be checked in.
// The export is passed by address and the shared helper makes the call, so its parameter list has
// to stay compatible with what that helper accepts.
TEST(MotControllerUnknownHandle, DescriptionIsEmptyAndNotLogged) {
    ExpectEmptyUnloggedDescription(c_MotController_GetDescription, UnknownHandle());
}

// The table always passes a non-null pointer, so null gets a case of its own. One export stands in
// for the rest: GetAppliedControlMode, whose table row expects the same code and label. Null must
// be answered as an ordinary unknown handle, with a result code and a log record, and must not
// crash or be skipped silently.
TEST(MotControllerUnknownHandle, NullHandleIsUnknownToo) {
    LogProbe probe;
    // A local preset instead of g, so this test neither depends on nor disturbs the state left by
    // the table test. The later comparison with 77 shows that the output was left alone.
    int32_t mode = 77;
    EXPECT_EQ(c_MotController_GetAppliedControlMode(nullptr, &mode), kInvalidHandle);
    EXPECT_EQ(mode, 77);
    // ASSERT is needed here: it leaves the test when the count is wrong, whereas continuing with
    // no records would index an empty vector on the next line, which is undefined behaviour. The
    // count also rules out a second record for the same call.
    ASSERT_EQ(probe.Records().size(), 1u);
    // Asks the probe for its records a second time, so reading them must not clear them. The
    // expected text is the short label without the c_MotController_ prefix, the same as in this
    // export's table row; the two must be changed together.
    EXPECT_EQ(probe.Records()[0].function, "GetAppliedControlMode");
}

}  // namespace

}  // namespace mot_controller_unknown_handle_test
