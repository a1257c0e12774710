#include "lowlevel/mot_controller_modes.h"

#include "lowlevel/fixed_point.h"
#include "lowlevel/mot_controller_control_frame.h"

namespace zorv::aldrith::motorcontrol::lowlevel {
namespace {

using zorv::aldrith::lowlevel::PercentToRaw1023;
using zorv::aldrith::lowlevel::TruncToInt32;

constexpr ModeRule kModeRules[] = {
    {0, ModeCheck::kAccepted, 0, 0, 0},
    {1, ModeCheck::kAccepted, 0, 0, 0},
    {2, ModeCheck::kAccepted, 0, 0, 0},
    {3, ModeCheck::kAccepted, 0, 0, 0},
    {5, ModeCheck::kAccepted, 0, 0, 0},
    {6, ModeCheck::kFirmwareGate, 3, 2, 109},
    {7, ModeCheck::kAccepted, 0, 0, 0},
    {10, ModeCheck::kFirmwareGate, 3, 4, 110},
    {13, ModeCheck::kZdOnly, 20, 2, error::kFirmwareTooOld},
    {15, ModeCheck::kAccepted, 0, 0, 0},
};

constexpr int kClosedLoopTargetModes[] = {1, 2, 3, 7, 13};

}  // namespace

ModeRule FindModeRule(int mode) {
    for (const ModeRule& rule : kModeRules) {
        if (rule.mode == mode) return rule;
    }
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

Demand1Encoding EncodeDemand1(int demand1Type, double demand1) {
    switch (demand1Type) {
        case 0:
            return {control_frame::kDemand1TypeNone, TruncToInt32(demand1), false};
        case 1:
            return {control_frame::kDemand1TypeRaw, TruncToInt32(demand1), true};
        case 2:
            return {control_frame::kDemand1TypePercentScaled, PercentToRaw1023(demand1), true};
        default:
            return {std::nullopt, TruncToInt32(demand1), false};
    }
}

}  // namespace zorv::aldrith::motorcontrol::lowlevel
