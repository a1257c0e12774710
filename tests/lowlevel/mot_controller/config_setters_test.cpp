// The parameter setters: the exact set frames the device receives (parameter, ordinal, value after
// scaling and clamping), the results, and the refusals that must send nothing at all.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lowlevel/mot_controller/mot_controller_test_fixture.h"

namespace {

using namespace mc_test;

using Call = std::function<ErrorCode(ll::MotController_LowLevel&)>;

// One table row: a setter call, the code it must return and the parameter set frames it must
// cause. An empty frames list is an expectation of its own, that the call sent nothing.
struct SetterCase {
    const char* what;
    // The tables fill this with generic lambdas, and the signature of Call fixes their auto& to
    // the motor-controller object. Each lambda returns the setter's own result so that Check can
    // compare it.
    Call call;
    // Expected twice, as the return value and as the stored last error. A code other than 0 does
    // not by itself mean silence: the s-curve rows return -2 and still send a clamped value.
    ErrorCode result;
    // Whole 8-byte frames are compared in order, so a swapped pair or a single wrong byte fails
    // the row. For example P(301, 10) is 12 D0 00 00 00 0A 00 00: 301 is 0x12D, split over byte 0
    // and the high half of byte 1, with the ordinal in the low half.
    std::vector<Frame> frames;  // in sending order
};

// One set frame: parameter, value, ordinal.
Frame P(int param, int32_t value, int ordinal = 0) { return ParamSetBytes(param, value, ordinal); }

// Each test gets a new device object from the fixture, but the rows of one table share it. Check
// therefore has to separate the rows itself, by emptying the recorder and overwriting the last
// error before each call.
class ConfigSetters : public MotControllerOnQuietBus {
protected:
    // Takes each row through the same steps: clear what is left over, make the call, then compare
    // the result, the last error and the recorded frames. The checks are EXPECTs, so one bad row
    // does not stop the rest of the table.
    void Check(const std::vector<SetterCase>& cases) {
        for (const SetterCase& c : cases) {
            SCOPED_TRACE(c.what);
            // Called for its side effect: reading the recorded frames also clears them, so frames
            // of an earlier row cannot be counted for this one.
            TakeParamSets();
            // 12345 is a code no row expects. A setter that returned 0 but left the last error
            // untouched would still show 12345 here and fail.
            Device().SetLastError(12345);
            EXPECT_EQ(c.call(Device()), c.result);
            EXPECT_EQ(Device().GetLastError(), c.result);
            // Only parameter set frames addressed to this device are returned, so other recorded
            // traffic does not disturb the comparison.
            EXPECT_EQ(TakeParamSets(), c.frames);
        }
    }
};

// timeoutMs 0 everywhere: each set goes out once and nobody waits for an echo.
TEST_F(ConfigSetters, RampsOutputLimitsDeadbandAndVoltage) {
    // Outputs are fractions of 1023, clamped to -1 to 1 and then truncated toward zero: 0.25 gives
    // 255.75 and sends 255, -0.5 gives -511.5 and sends -511. The deadband uses the same scale but
    // stays between 0 and 254. Volts are sent times 256, so 12 becomes 3072. A longer ramp gives a
    // smaller number, and as 0 stands for no ramp, a positive time that would truncate to 0 is
    // sent as 1.
    Check({
        {"factory default", [](auto& d) { return d.ConfigFactoryDefault(0); }, 0, {P(500, 0xA5A5)}},
        {"ramp 1 s", [](auto& d) { return d.ConfigOpenLoopRamp(0, 1.0); }, 0, {P(301, 10)}},
        {"ramp so long it truncates to 0 sends 1",
         [](auto& d) { return d.ConfigOpenLoopRamp(0, 20.0); },
         0,
         {P(301, 1)}},
        {"no ramp", [](auto& d) { return d.ConfigOpenLoopRamp(0, 0.0); }, 0, {P(301, 0)}},
        {"negative ramp", [](auto& d) { return d.ConfigOpenLoopRamp(0, -2.0); }, 0, {P(301, 0)}},
        {"closed-loop ramp", [](auto& d) { return d.ConfigClosedLoopRamp(0, 0.5); }, 0, {P(302, 20)}},
        {"peak forward above 1", [](auto& d) { return d.ConfigPeakOutputForward(0, 1.5); }, 0, {P(305, 1023)}},
        {"peak forward negative", [](auto& d) { return d.ConfigPeakOutputForward(0, -0.5); }, 0, {P(305, -511)}},
        {"peak reverse below -1", [](auto& d) { return d.ConfigPeakOutputReverse(0, -2.0); }, 0, {P(307, -1023)}},
        {"nominal forward", [](auto& d) { return d.ConfigNominalOutputForward(0, 0.25); }, 0, {P(306, 255)}},
        {"nominal reverse", [](auto& d) { return d.ConfigNominalOutputReverse(0, -1.0); }, 0, {P(308, -1023)}},
        {"deadband clamps high", [](auto& d) { return d.ConfigNeutralDeadband(0, 0.5); }, 0, {P(303, 254)}},
        {"deadband clamps low", [](auto& d) { return d.ConfigNeutralDeadband(0, -0.1); }, 0, {P(303, 0)}},
        {"deadband", [](auto& d) { return d.ConfigNeutralDeadband(0, 0.04); }, 0, {P(303, 40)}},
        {"saturation voltage", [](auto& d) { return d.ConfigVoltageCompSaturation(0, 12.0); }, 0, {P(350, 3072)}},
        {"saturation voltage is not clamped",
         [](auto& d) { return d.ConfigVoltageCompSaturation(0, 300.0); },
         0,
         {P(350, 76800)}},
        {"filter below 1", [](auto& d) { return d.ConfigVoltageMeasurementFilter(0, 0); }, 0, {P(351, 1)}},
        {"filter", [](auto& d) { return d.ConfigVoltageMeasurementFilter(32, 0); }, 0, {P(351, 32)}},
    });
}

// Covers how the loop index, filter ordinal and sensor term turn into the frame's ordinal, and
// which values of them are refused before anything is sent.
TEST_F(ConfigSetters, FeedbackSensorsAndPositions) {
    // Argument order and frame order differ in places. The remote filter call (7, 13, 1) sends its
    // second argument first, as parameter 333, and then the 7 as parameter 334, both with ordinal
    // 1. The sensor term call (3, 4) sends 4 as the value and 3 as the ordinal. The coefficient is
    // scaled by 65536, so 0.5 becomes 32768. Setting a position works for loop 0 only: loop 1
    // gives 107 and loop 2 gives -2, both without a frame.
    Check({
        {"sensor of loop 1", [](auto& d) { return d.ConfigSelectedFeedbackSensor(2, 1, 0); }, 0, {P(330, 2, 1)}},
        {"sensor of loop 2", [](auto& d) { return d.ConfigSelectedFeedbackSensor(2, 2, 0); }, -2, {}},
        {"sensor of loop -1", [](auto& d) { return d.ConfigSelectedFeedbackSensor(2, -1, 0); }, -2, {}},
        {"newer sensor", [](auto& d) { return d.ConfigSelectedFeedbackSensor(12, 0, 0); }, 0, {P(330, 12, 0)}},
        {"coefficient", [](auto& d) { return d.ConfigSelectedFeedbackCoefficient(1, 0, 0.5); }, 0, {P(339, 32768, 1)}},
        {"remote filter",
         [](auto& d) { return d.ConfigRemoteFeedbackFilter(7, 13, 1, 0); },
         0,
         {P(333, 13, 1), P(334, 7, 1)}},
        {"remote filter, ordinal 2", [](auto& d) { return d.ConfigRemoteFeedbackFilter(7, 1, 2, 0); }, -2, {}},
        {"sensor term", [](auto& d) { return d.ConfigSensorTerm(3, 4, 0); }, 0, {P(335, 4, 3)}},
        {"sensor term, device 9", [](auto& d) { return d.ConfigSensorTerm(3, 9, 0); }, -2, {}},
        {"sensor term, device 10", [](auto& d) { return d.ConfigSensorTerm(0, 10, 0); }, -2, {}},
        {"position of loop 0", [](auto& d) { return d.SetSelectedSensorPosition(-1234, 0, 0); }, 0, {P(331, -1234)}},
        {"position of loop 1", [](auto& d) { return d.SetSelectedSensorPosition(5, 1, 0); }, 107, {}},
        {"position of loop 2", [](auto& d) { return d.SetSelectedSensorPosition(5, 2, 0); }, -2, {}},
        {"velocity period", [](auto& d) { return d.ConfigVelocityMeasurementPeriod(25, 0); }, 0, {P(325, 25)}},
        {"velocity window", [](auto& d) { return d.ConfigVelocityMeasurementWindow(16, 0); }, 0, {P(326, 16)}},
        {"analog position", [](auto& d) { return d.SetAnalogPosition(-7, 0); }, 0, {P(400, -7)}},
        {"quadrature position", [](auto& d) { return d.SetQuadraturePosition(8, 0); }, 0, {P(401, 8)}},
        {"pulse-width position", [](auto& d) { return d.SetPulseWidthPosition(9, 0); }, 0, {P(402, 9)}},
        {"not continuous", [](auto& d) { return d.ConfigFeedbackNotContinuous(true, 0); }, 0, {P(332, 1)}},
        {"remote loss",
         [](auto& d) { return d.ConfigRemoteSensorClosedLoopDisableNeutralOnLOS(false, 0); },
         0,
         {P(336, 0)}},
        {"edges per rotation", [](auto& d) { return d.ConfigPulseWidthPeriod_EdgesPerRot(4, 0); }, 0, {P(430, 4)}},
        {"filter window", [](auto& d) { return d.ConfigPulseWidthPeriod_FilterWindowSz(2, 0); }, 0, {P(431, 2)}},
    });
}

// One call must produce three frames in a fixed order: 421 with the source, 422 with the
// normal-open/closed choice and 424 with the remote device number. The forward switch uses ordinal
// 0 and the reverse switch ordinal 1 in all three.
TEST_F(ConfigSetters, LimitSwitchSources) {
    // A device number of -1 is accepted with source 0 and goes out as 0 in parameter 424, so the
    // frame never carries the negative number.
    Check({
        {"forward local, no remote device",
         [](auto& d) { return d.ConfigForwardLimitSwitchSource(0, 1, -1, 0); },
         0,
         {P(421, 0, 0), P(422, 1, 0), P(424, 0, 0)}},
        {"reverse remote",
         [](auto& d) { return d.ConfigReverseLimitSwitchSource(1, 0, 9, 0); },
         0,
         {P(421, 1, 1), P(422, 0, 1), P(424, 9, 1)}},
        {"forward deactivated",
         [](auto& d) { return d.ConfigForwardLimitSwitchSource(3, 2, 4, 0); },
         0,
         {P(421, 3, 0), P(422, 2, 0), P(424, 4, 0)}},
    });
}

// A refused limit-switch configuration leaves the device as it was: nothing at all is sent.
TEST_F(ConfigSetters, RefusedLimitSwitchSourcesSendNothing) {
    // The arguments have to be checked before the first of the three frames goes out, or a refusal
    // would leave the device half configured. Sources 1 and 2 need a device number, and -1 gives
    // -504. The second row also passes 5 as the normal-open/closed choice and still expects -504,
    // so the missing device is reported ahead of that bad value.
    Check({
        {"remote source 1 without a device",
         [](auto& d) { return d.ConfigForwardLimitSwitchSource(1, 0, -1, 0); },
         -504,
         {}},
        {"remote source 2 without a device",
         [](auto& d) { return d.ConfigReverseLimitSwitchSource(2, 5, -1, 0); },
         -504,
         {}},
        {"unknown source", [](auto& d) { return d.ConfigForwardLimitSwitchSource(4, 0, 3, 0); }, -2, {}},
        {"negative source", [](auto& d) { return d.ConfigReverseLimitSwitchSource(-1, 0, 3, 0); }, -2, {}},
        {"unknown normal-open/closed", [](auto& d) { return d.ConfigForwardLimitSwitchSource(0, 3, 3, 0); }, -2, {}},
    });
}

// Thresholds pass through unscaled with their sign, and the switches become 1 or 0. The forward
// and reverse settings have separate parameter numbers here, unlike the limit-switch sources,
// which share numbers and differ by ordinal.
TEST_F(ConfigSetters, SoftLimitsAndLimitBehaviour) {
    // The rows mix true and false, so a setter that ignored its argument and sent a constant would
    // be caught in at least one of the two directions for the soft-limit enables.
    Check({
        {"forward threshold", [](auto& d) { return d.ConfigForwardSoftLimitThreshold(-500, 0); }, 0, {P(340, -500)}},
        {"reverse threshold", [](auto& d) { return d.ConfigReverseSoftLimitThreshold(800, 0); }, 0, {P(341, 800)}},
        {"forward enable", [](auto& d) { return d.ConfigForwardSoftLimitEnable(true, 0); }, 0, {P(342, 1)}},
        {"reverse enable", [](auto& d) { return d.ConfigReverseSoftLimitEnable(false, 0); }, 0, {P(343, 0)}},
        {"clear on forward limit", [](auto& d) { return d.ConfigClearPositionOnLimitF(true, 0); }, 0, {P(320, 1)}},
        {"clear on reverse limit", [](auto& d) { return d.ConfigClearPositionOnLimitR(true, 0); }, 0, {P(321, 1)}},
        {"clear on index", [](auto& d) { return d.ConfigClearPositionOnQuadIdx(false, 0); }, 0, {P(322, 0)}},
        {"limit switch loss", [](auto& d) { return d.ConfigLimitSwitchDisableNeutralOnLOS(true, 0); }, 0, {P(423, 1)}},
        {"soft limit loss", [](auto& d) { return d.ConfigSoftLimitDisableNeutralOnLOS(true, 0); }, 0, {P(425, 1)}},
    });
}

// Supply and stator limits share parameters 360, 362, 363 and 364 and are told apart by ordinal
// alone, 0 for supply and 1 for stator. A wrong ordinal would silently change the other limit.
TEST_F(ConfigSetters, CurrentLimits) {
    // Captured by reference in the supply row, so it must outlive the Check call. Its fields are
    // enable, continuous limit, peak limit and peak time in seconds.
    const ll::CurrentLimitConfiguration config{true, 40.9, 60.0, 0.5};
    // Amperes are truncated, 40.9 to 40, and seconds become milliseconds, 0.5 to 500. The frames
    // do not follow the field order: the continuous limit goes first, then the time, the peak
    // limit and finally the enable. The single peak setters raise anything below 1 to 1.
    Check({
        {"peak limit below 1", [](auto& d) { return d.ConfigPeakCurrentLimit(0, 0); }, 0, {P(362, 1)}},
        {"peak duration below 1", [](auto& d) { return d.ConfigPeakCurrentDuration(-5, 0); }, 0, {P(361, 1)}},
        {"continuous limit", [](auto& d) { return d.ConfigContinuousCurrentLimit(40, 0); }, 0, {P(360, 40)}},
        {"supply limit",
         [&](auto& d) { return d.ConfigSupplyCurrentLimit(config, 0); },
         0,
         {P(360, 40, 0), P(364, 500, 0), P(362, 60, 0), P(363, 1, 0)}},
        {"stator limit",
         [](auto& d) {
             // Here the enable is false, yet all four frames are expected: a disabled limit still
             // sends its numbers, with 0 in parameter 363 at the end.
             return d.ConfigStatorCurrentLimit({false, 10.0, 15.5, 1.25}, 0);
         },
         0,
         {P(360, 10, 1), P(364, 1250, 1), P(362, 15, 1), P(363, 0, 1)}},
        {"supply enable", [](auto& d) { return d.ConfigSupplyCurrentLimitEnable(true, 0); }, 0, {P(363, 1, 0)}},
        {"stator enable", [](auto& d) { return d.ConfigStatorCurrentLimitEnable(false, 0); }, 0, {P(363, 0, 1)}},
    });
}

// The slot number becomes the frame's ordinal. The position of the timeout varies: the gain
// setters take slot, timeout, value, while the integral zone, allowable error and period take
// slot, value, timeout.
TEST_F(ConfigSetters, ClosedLoopSlots) {
    // Gains are fixed-point with 22 fraction bits, truncated: 0.5 becomes 2097152, 0.001 becomes
    // 4194 from 4194.3, and -1.5 becomes -6291456. The slot peak output uses the 1023 scale with
    // its clamp at 1. The accumulators are only truncated, so -12.9 is sent as -12.
    Check({
        {"kP", [](auto& d) { return d.Config_kP(2, 0, 0.5); }, 0, {P(310, 1 << 21, 2)}},
        {"kI", [](auto& d) { return d.Config_kI(0, 0, 0.001); }, 0, {P(311, 4194, 0)}},
        {"kD", [](auto& d) { return d.Config_kD(3, 0, 10.0); }, 0, {P(312, 10 << 22, 3)}},
        {"kF is signed", [](auto& d) { return d.Config_kF(1, 0, -1.5); }, 0, {P(313, -6291456, 1)}},
        {"integral zone", [](auto& d) { return d.Config_IntegralZone(1, 300, 0); }, 0, {P(314, 300, 1)}},
        {"allowable error", [](auto& d) { return d.ConfigAllowableClosedloopError(3, 20, 0); }, 0, {P(315, 20, 3)}},
        {"max integral", [](auto& d) { return d.ConfigMaxIntegralAccumulator(0, 0, 1000.7); }, 0, {P(316, 1000, 0)}},
        {"slot peak output", [](auto& d) { return d.ConfigClosedLoopPeakOutput(1, 0, 0.5); }, 0, {P(317, 511, 1)}},
        {"slot peak output above 1",
         [](auto& d) { return d.ConfigClosedLoopPeakOutput(1, 0, 1.5); },
         0,
         {P(317, 1023, 1)}},
        {"slot period", [](auto& d) { return d.ConfigClosedLoopPeriod(2, 5, 0); }, 0, {P(338, 5, 2)}},
        {"integral accumulator", [](auto& d) { return d.SetIntegralAccumulator(1, 0, -12.9); }, 0, {P(370, -12, 1)}},
    });
}

// Mostly plain pass-through values. The s-curve strength is the exception to the pattern of
// refusals: out of range it is reported as -2 and also sent, clamped to 0 or 8.
TEST_F(ConfigSetters, CruiseMotionFaultsAndIntegratedSensor) {
    // Fractions are dropped toward zero rather than rounded down, so -99.9 is sent as -99 and 45.9
    // as 45. Calls without a value of their own, such as clearing the sticky faults, still send a
    // set frame, with value 0.
    Check({
        {"cruise velocity", [](auto& d) { return d.ConfigMotionCruiseVelocity(1500, 0); }, 0, {P(411, 1500)}},
        {"acceleration", [](auto& d) { return d.ConfigMotionAcceleration(600, 0); }, 0, {P(410, 600)}},
        {"s-curve", [](auto& d) { return d.ConfigMotionSCurveStrength(4, 0); }, 0, {P(412, 4)}},
        {"s-curve above 8 sends 8", [](auto& d) { return d.ConfigMotionSCurveStrength(12, 0); }, -2, {P(412, 8)}},
        {"s-curve below 0 sends 0", [](auto& d) { return d.ConfigMotionSCurveStrength(-3, 0); }, -2, {P(412, 0)}},
        {"clear sticky faults", [](auto& d) { return d.ClearStickyFaults(0); }, 0, {P(390, 0)}},
        {"commutation", [](auto& d) { return d.ConfigMotorCommutation(1, 0); }, 0, {P(650, 1)}},
        {"to absolute", [](auto& d) { return d.SetIntegratedSensorPositionToAbsolute(0); }, 0, {P(703, 0)}},
        {"integrated position", [](auto& d) { return d.SetIntegratedSensorPosition(0, -99.9); }, 0, {P(403, -99)}},
        {"absolute range", [](auto& d) { return d.ConfigIntegratedSensorAbsoluteRange(1, 0); }, 0, {P(704, 1)}},
        {"offset", [](auto& d) { return d.ConfigIntegratedSensorOffset(0, 45.9); }, 0, {P(702, 45)}},
        {"initialization",
         [](auto& d) { return d.ConfigIntegratedSensorInitializationStrategy(2, 0); },
         0,
         {P(700, 2)}},
    });
}

}  // namespace
