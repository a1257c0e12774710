#pragma once

// The motor controller's main control frame (8 bytes) as plain data: where each field lives and how
// the commanded mode and demands are written. Pure functions on a caller's buffer; the device object
// reads the stored frame, edits it with these and hands it back.

#include <cstdint>

#include "protocol/mot_controller_frames.h"

namespace zorv::aldrith::motorcontrol::lowlevel::control_frame {

namespace row = protocol::mot_controller::main_control;

// A bit field of one byte of the frame.
struct Field {
    int byte;
    int lsb;
    int width;
};

// The one-byte fields of the frame's row in protocol/.
constexpr Field FieldOf(protocol::BitField f) { return {f.byte, f.bit - f.width + 1, f.width}; }
constexpr Field FieldOf(protocol::Flag f) { return {f.byte, f.bit, 1}; }

inline constexpr Field kSoftLimitsOverridden = FieldOf(row::kSoftLimitsOff);  // 1 = soft limits off
inline constexpr Field kVoltageCompensation = FieldOf(row::kVoltageCompensation);
inline constexpr Field kMode = FieldOf(row::kMode);
inline constexpr Field kLimitSwitchesOverridden = FieldOf(row::kLimitSwitchesOff);  // 1 = limit switches off
inline constexpr Field kDemand1Type = FieldOf(row::kDemand1Type);  // 0 none, 1 raw, 2 percent scaled
inline constexpr Field kDemand1TypePercent = FieldOf(row::kDemand1TypePercent);
inline constexpr Field kInversionType = FieldOf(row::kInversionType);  // set by inversion types 2 and 3
inline constexpr Field kNeutralMode = FieldOf(row::kNeutralMode);
inline constexpr Field kSensorPhase = FieldOf(row::kSensorPhase);
inline constexpr Field kInvertOutput = FieldOf(row::kInvertOutput);
inline constexpr Field kFirmStatusFrameDisabled = FieldOf(row::kFirmwareFrameOff);
inline constexpr Field kCurrentLimit = FieldOf(row::kCurrentLimit);
inline constexpr Field kProfileSlotPid1 = FieldOf(row::kProfileSlot1);
inline constexpr Field kProfileSlotPid0 = FieldOf(row::kProfileSlot0);

inline constexpr int kDemand0Bits = row::kDemand0.width;  // bytes 0-2
inline constexpr int kDemand1Bits = row::kDemand1.width;  // bytes 3-4 and byte 5 bits 7-6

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
