/*
 * Answers table lookups about control modes and turns demands into the integers the main control
 * frame carries. FindModeRule says how a mode is checked and which firmware it needs, and
 * IsClosedLoopTargetMode says whether its demand0 is kept for reading back. The two scaling
 * functions prepare demand0 and demand1. Nothing here keeps state or touches the frame, so the
 * calls can come in any order.
 */
#include "lowlevel/mot_controller_modes.h"

#include "lowlevel/fixed_point.h"
#include "lowlevel/mot_controller_control_frame.h"
#include "lowlevel/mot_controller_lowlevel.h"

namespace zorv::aldrith::motorcontrol::lowlevel {
namespace {

using zorv::aldrith::lowlevel::PercentToRaw1023;
using zorv::aldrith::lowlevel::TruncToInt32;

// The two numbers after the check are the minimum major and minor firmware version. They stay 0 in
// accepted rows, where no gate applies.
constexpr ModeRule kModeRules[] = {
    {control_mode::kPercentOutput, ModeCheck::kAccepted, 0, 0, 0},
    {control_mode::kPosition, ModeCheck::kAccepted, 0, 0, 0},
    {control_mode::kVelocity, ModeCheck::kAccepted, 0, 0, 0},
    {control_mode::kCurrent, ModeCheck::kAccepted, 0, 0, 0},
    {control_mode::kFollower, ModeCheck::kAccepted, 0, 0, 0},
    {control_mode::kMotionProfile, ModeCheck::kFirmwareGate, 3, 2, 109},
    {control_mode::kTrapezoidMove, ModeCheck::kAccepted, 0, 0, 0},
    {control_mode::kMotionProfileArc, ModeCheck::kFirmwareGate, 3, 4, 110},
    {control_mode::kMusicTone, ModeCheck::kZdOnly, 20, 2, error::kFirmwareTooOld},
    {control_mode::kDisabled, ModeCheck::kAccepted, 0, 0, 0},
};

constexpr int kClosedLoopTargetModes[] = {control_mode::kPosition, control_mode::kVelocity, control_mode::kCurrent,
                                          control_mode::kTrapezoidMove, control_mode::kMusicTone};

}  // namespace

ModeRule FindModeRule(int mode) {
    for (const ModeRule& rule : kModeRules) {
        if (rule.mode == mode) return rule;
    }
    // The unknown mode is echoed in the rule, so the caller can still test it with FitsModeField.
    return ModeRule{mode, ModeCheck::kUnsupported, 0, 0, 0};
}

bool FitsModeField(int mode) { return mode >= 0 && mode <= 15; }

bool IsClosedLoopTargetMode(int mode) {
    for (const int m : kClosedLoopTargetModes) {
        if (m == mode) return true;
    }
    return false;
}

int32_t ScalePercentDemand(double demand0) { return PercentToRaw1023(demand0); }

// Types 0 and 1 drop the fraction, so 300.7 travels as 300. Type 2 scales a fraction of full
// output instead.
Demand1Encoding EncodeDemand1(int demand1Type, double demand1) {
    switch (demand1Type) {
        case 0:
            return {control_frame::kDemand1TypeNone, TruncToInt32(demand1), false};
        case 1:
            return {control_frame::kDemand1TypeRaw, TruncToInt32(demand1), true};
        case 2:
            return {control_frame::kDemand1TypePercentScaled, PercentToRaw1023(demand1), true};
        default:
            // An unknown type still yields a truncated value, but no type bits.
            return {std::nullopt, TruncToInt32(demand1), false};
    }
}

}  // namespace zorv::aldrith::motorcontrol::lowlevel
