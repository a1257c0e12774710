/*
 * Holds only compile-time constants: integers that pick out one controller setting each, and
 * multipliers that turn a physical value into the raw number for a setting, or back again by
 * division. The integers are protocol values with gaps between them, not positions in a table, so
 * changing one addresses a different setting. Nothing here ties a number to its scale, so code
 * that uses a parameter must pair the two itself, and the same way when writing and reading.
 */
#pragma once

// The motor controller's parameter numbers and the scales its raw parameter values carry. The
// device layer's setters and getters and the simulated controllers both read them from here.

#include <cstdint>

namespace zorv::aldrith::protocol::mot_controller::param {

inline constexpr int kMotionProfileClearHasUnderrun = 119;
// With a base of 10, a point whose own duration is 5 ms lasts 15 ms.
inline constexpr int kMotionProfileBasePeriod = 120;  // ms added to every point's duration
inline constexpr int kMotionProfileTrajectoryInterpolation = 121;  // 1 interpolates between points
inline constexpr int kOpenLoopRamp = 301;
inline constexpr int kClosedLoopRamp = 302;
inline constexpr int kNeutralDeadband = 303;
inline constexpr int kPeakOutputForward = 305;
inline constexpr int kNominalOutputForward = 306;
inline constexpr int kPeakOutputReverse = 307;
inline constexpr int kNominalOutputReverse = 308;
// In 10.22 fixed point a gain of 0.5 is the raw value 2097152. Ten bits remain above the point, so
// a gain of 1024 would need 2^32 and no longer fits in 32 bits.
inline constexpr int kSlotP = 310;
inline constexpr int kSlotI = 311;
inline constexpr int kSlotD = 312;
inline constexpr int kSlotF = 313;
inline constexpr int kSlotIntegralZone = 314;
inline constexpr int kSlotAllowableError = 315;
inline constexpr int kSlotMaxIntegralAccumulator = 316;
inline constexpr int kSlotPeakOutput = 317;
inline constexpr int kClearPositionOnLimitF = 320;
inline constexpr int kClearPositionOnLimitR = 321;
inline constexpr int kClearPositionOnQuadIdx = 322;
inline constexpr int kVelocityMeasurementPeriod = 325;
inline constexpr int kVelocityMeasurementWindow = 326;
inline constexpr int kSelectedFeedbackSensor = 330;
inline constexpr int kSelectedSensorPosition = 331;
inline constexpr int kFeedbackNotContinuous = 332;
inline constexpr int kRemoteSensorSource = 333;
inline constexpr int kRemoteSensorDeviceId = 334;
inline constexpr int kSensorTerm = 335;
inline constexpr int kRemoteSensorClosedLoopDisableNeutralOnLOS = 336;
inline constexpr int kSlotClosedLoopPeriod = 338;
inline constexpr int kSelectedFeedbackCoefficient = 339;
inline constexpr int kForwardSoftLimitThreshold = 340;
inline constexpr int kReverseSoftLimitThreshold = 341;
inline constexpr int kForwardSoftLimitEnable = 342;
inline constexpr int kReverseSoftLimitEnable = 343;
inline constexpr int kVoltageCompSaturation = 350;
inline constexpr int kVoltageMeasurementFilter = 351;
inline constexpr int kContinuousCurrentLimit = 360;
inline constexpr int kPeakCurrentDuration = 361;
inline constexpr int kPeakCurrentLimit = 362;
inline constexpr int kCurrentLimitEnable = 363;
inline constexpr int kCurrentLimitTriggerTime = 364;
inline constexpr int kIntegralAccumulator = 370;
inline constexpr int kClearStickyFaults = 390;
inline constexpr int kAnalogPosition = 400;
inline constexpr int kQuadraturePosition = 401;
inline constexpr int kPulseWidthPosition = 402;
inline constexpr int kIntegratedSensorPosition = 403;
// The trapezoidal move, control mode 7, takes its limits from this parameter and the next.
inline constexpr int kMotionAcceleration = 410;
inline constexpr int kMotionCruiseVelocity = 411;
inline constexpr int kMotionSCurveStrength = 412;
inline constexpr int kLimitSwitchSource = 421;
inline constexpr int kLimitSwitchNormalOpenOrClose = 422;
inline constexpr int kLimitSwitchDisableNeutralOnLOS = 423;
inline constexpr int kLimitSwitchRemoteDeviceId = 424;
inline constexpr int kSoftLimitDisableNeutralOnLOS = 425;
inline constexpr int kPulseWidthPeriodEdgesPerRot = 430;
inline constexpr int kPulseWidthPeriodFilterWindowSz = 431;
inline constexpr int kFactoryDefault = 500;
inline constexpr int kMotorCommutation = 650;
inline constexpr int kIntegratedSensorInitializationStrategy = 700;
inline constexpr int kIntegratedSensorOffset = 702;  // degrees
inline constexpr int kIntegratedSensorPositionToAbsolute = 703;
inline constexpr int kIntegratedSensorAbsoluteRange = 704;

// Raw units of the values: gains are 10.22 fixed point, outputs a fraction of 1023, volts in
// 1/256, the feedback coefficient 16.16 fixed point, the current-limit trigger time in ms.
inline constexpr double kGainScale = 4194304.0;  // 2^22
// Full output is 1023, not 1024, so 1.0 still fits ten bits plus sign. Half output gives 511.5, so
// conversion to an integer loses the fraction.
inline constexpr double kOutputScale = 1023.0;
// 12 V becomes 3072; one raw step is about 0.004 V.
inline constexpr double kVoltScale = 256.0;
// A coefficient of 1.0 is 65536 and 0.25 is 16384; anything below 1/65536 is lost in an integer.
inline constexpr double kFeedbackCoefficientScale = 65536.0;
// Converts seconds to the raw milliseconds: 0.5 s becomes 500.
inline constexpr double kTriggerTimeScale = 1000.0;

}  // namespace zorv::aldrith::protocol::mot_controller::param
