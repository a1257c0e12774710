#pragma once

// What the motor controller accepts as a control mode and how each mode's demands are scaled
// before they are written into the main control frame.

#include <cstdint>
#include <optional>

#include "platform/error_table.h"

namespace zorv::aldrith::motorcontrol::lowlevel {

enum class ModeCheck {
    kAccepted,      // written as given
    kFirmwareGate,  // written as given; the firmware check logs when the device is too old
    kZdOnly,        // the zd kind with a firmware gate; other models answer -907
    kUnsupported,   // 101; written as given when it fits the mode field, else as neutral
};

struct ModeRule {
    int mode;
    ModeCheck check;
    int minMajor;
    int minMinor;
    ErrorCode gateCode;
};

// The rule of a mode; modes without a row are unsupported.
ModeRule FindModeRule(int mode);
// Whether the mode fits the frame's 4-bit mode field.
bool FitsModeField(int mode);
// Modes whose demand0 is a closed-loop target that the target getter reports back.
bool IsClosedLoopTargetMode(int mode);

// A percent-output demand (-1..1) as the device's ±1023 scale.
int32_t ScalePercentDemand(double demand0);

// How demand1 travels with a given demand1 type.
struct Demand1Encoding {
    std::optional<uint32_t> typeBits;  // the frame's type field; empty: left as it is
    int32_t value;
    bool needsFirmRecheck;  // the type needs newer firmware: re-check on the next calls
};
Demand1Encoding EncodeDemand1(int demand1Type, double demand1);

}  // namespace zorv::aldrith::motorcontrol::lowlevel
