#pragma once

// The config parameters a simulated motor controller acts on, with the raw values they read as until
// set (and again after a factory default); they are also the factory config image, whose words show
// them. Raw units are the wire's: outputs x 1023, gains x 2^22, volts x 256, ramps as output change
// per 10 ms in 1/1023.

#include <cstdint>

#include "protocol/mot_controller_params.h"
#include "sim/core/config_param_responder.h"

namespace zorv::aldrith::sim::mcparam {

// Numbers and scales are the protocol layer's.
using namespace protocol::mot_controller::param;

inline constexpr ParameterDefault kDefaults[] = {
    {kNeutralDeadband, 41},
    {kPeakOutputForward, 1023},
    {kPeakOutputReverse, -1023},
    {kSlotPeakOutput, 1023},
    {kVoltageCompSaturation, 12 * 256},
    {kVelocityMeasurementPeriod, 100},
    {kVelocityMeasurementWindow, 64},
    {kSlotClosedLoopPeriod, 1},  // ms, every slot
    {kMotionProfileTrajectoryInterpolation, 1},
    {kSelectedFeedbackCoefficient, 65536},  // 1.0, both loops
};

}  // namespace zorv::aldrith::sim::mcparam
