#pragma once

// The config parameters a simulated motor controller acts on, with the raw values they read as until
// set (and again after a factory default). Raw units are the wire's: outputs x 1023, gains x 2^22,
// volts x 256, ramps as output change per 10 ms in 1/1023.

#include <cstdint>

#include "sim/core/config_param_responder.h"

namespace zorv::aldrith::sim::mcparam {

inline constexpr uint32_t kMotionProfileClearHasUnderrun = 119;
inline constexpr uint32_t kMotionProfileBasePeriod = 120;  // ms added to every point's duration
inline constexpr uint32_t kOpenLoopRamp = 301;
inline constexpr uint32_t kClosedLoopRamp = 302;
inline constexpr uint32_t kNeutralDeadband = 303;
inline constexpr uint32_t kPeakOutputForward = 305;
inline constexpr uint32_t kNominalOutputForward = 306;
inline constexpr uint32_t kPeakOutputReverse = 307;
inline constexpr uint32_t kNominalOutputReverse = 308;
inline constexpr uint32_t kP = 310;
inline constexpr uint32_t kI = 311;
inline constexpr uint32_t kD = 312;
inline constexpr uint32_t kF = 313;
inline constexpr uint32_t kIntegralZone = 314;
inline constexpr uint32_t kMaxIntegralAccumulator = 316;
inline constexpr uint32_t kClosedLoopPeakOutput = 317;
inline constexpr uint32_t kSelectedSensorPosition = 331;
inline constexpr uint32_t kForwardSoftLimitThreshold = 340;
inline constexpr uint32_t kReverseSoftLimitThreshold = 341;
inline constexpr uint32_t kForwardSoftLimitEnable = 342;
inline constexpr uint32_t kReverseSoftLimitEnable = 343;
inline constexpr uint32_t kVoltageCompSaturation = 350;
inline constexpr uint32_t kIntegralAccumulator = 370;
inline constexpr uint32_t kClearStickyFaults = 390;
inline constexpr uint32_t kAnalogPosition = 400;
inline constexpr uint32_t kQuadraturePosition = 401;
inline constexpr uint32_t kPulseWidthPosition = 402;
inline constexpr uint32_t kIntegratedSensorPosition = 403;
inline constexpr uint32_t kMotionAcceleration = 410;
inline constexpr uint32_t kMotionCruiseVelocity = 411;
inline constexpr uint32_t kIntegratedSensorOffset = 702;  // degrees
inline constexpr uint32_t kIntegratedSensorToAbsolute = 703;

inline constexpr double kGainScale = 4194304.0;  // 2^22

inline constexpr ParameterDefault kDefaults[] = {
    {kNeutralDeadband, 41},
    {kPeakOutputForward, 1023},
    {kPeakOutputReverse, -1023},
    {kClosedLoopPeakOutput, 1023},
    {kVoltageCompSaturation, 12 * 256},
    {351, 32},     // voltage filter samples
    {339, 65536},  // feedback coefficient 1.0
    {360, 1},
    {361, 1},
    {362, 1},  // current limits
};

}  // namespace zorv::aldrith::sim::mcparam
