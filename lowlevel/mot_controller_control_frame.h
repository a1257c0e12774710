#pragma once

// The motor controller's main control frame (8 bytes) as plain data: where each field lives and how
// the commanded mode and demands are written. Pure functions on a caller's buffer; the device object
// reads the stored frame, edits it with these and hands it back.

#include <cstdint>

namespace zorv::aldrith::motorcontrol::lowlevel::control_frame {

// A bit field of one byte of the frame.
struct Field {
    int byte;
    int lsb;
    int width;
};

inline constexpr Field kSoftLimitsOverridden{5, 5, 1};  // 1 = soft limits off
inline constexpr Field kVoltageCompensation{5, 4, 1};
inline constexpr Field kMode{5, 0, 4};
inline constexpr Field kLimitSwitchesOverridden{6, 7, 1};  // 1 = limit switches off
inline constexpr Field kDemand1Type{6, 5, 2};              // 0 none, 1 raw, 2 percent scaled
inline constexpr Field kDemand1TypePercent{6, 6, 1};
inline constexpr Field kInversionType{6, 2, 1};  // set by inversion types 2 and 3
inline constexpr Field kNeutralMode{6, 0, 2};
inline constexpr Field kSensorPhase{7, 7, 1};
inline constexpr Field kInvertOutput{7, 6, 1};
inline constexpr Field kFirmStatusFrameDisabled{7, 5, 1};
inline constexpr Field kCurrentLimit{7, 4, 1};
inline constexpr Field kProfileSlotPid1{7, 2, 2};
inline constexpr Field kProfileSlotPid0{7, 0, 2};

inline constexpr int kDemand0Bits = 24;  // bytes 0-2
inline constexpr int kDemand1Bits = 18;  // bytes 3-4 and byte 5 bits 7-6

// Demand1 types as written into kDemand1Type.
inline constexpr uint32_t kDemand1TypeNone = 0;
inline constexpr uint32_t kDemand1TypeRaw = 1;
inline constexpr uint32_t kDemand1TypePercentScaled = 2;

// The neutral mode the refusal of old firmware writes.
inline constexpr uint32_t kNeutralModeCoast = 1;

void SetField(uint8_t frame[8], Field field, uint32_t value);
uint32_t GetField(const uint8_t frame[8], Field field);

// Demands that do not fit their fields saturate at the field's ends instead of wrapping.
void WriteDemand0(uint8_t frame[8], int32_t demand0);
void WriteDemand1(uint8_t frame[8], int32_t demand1);
int32_t ReadDemand0(const uint8_t frame[8]);
int32_t ReadDemand1(const uint8_t frame[8]);

}  // namespace zorv::aldrith::motorcontrol::lowlevel::control_frame
