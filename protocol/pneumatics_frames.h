#pragma once

// The status frames of the pneumatics module, as the self test reads them. First frame: solenoid
// states, compressor and fault flags, battery and solenoid voltages, compressor current; second frame:
// the solenoid faults and the compressor's current-too-low flags.

#include <cstdint>

#include "protocol/bit_field.h"
#include "protocol/device_families.h"
#include "protocol/plain_frame.h"

namespace zorv::aldrith::protocol::vxm {

// Device type and manufacturer bits, from the families table.
inline constexpr uint32_t kFamilyBase = FamilyRow(DeviceFamilyId::kPneumatics).FamilyBase();

// API parts of the two status frames.
namespace api {
inline constexpr uint32_t kStatus = 0x1400;
inline constexpr uint32_t kSolenoidFaults = 0x1440;
}  // namespace api

// Lights the module's LED.
inline constexpr PlainFrame kBlink{0x1C40, 4, {0x00, 0x00, 0x00, 0x80}};

// First frame.
inline constexpr Flag kCompressorOn{1, 0};
inline constexpr Flag kStickySolenoidFuse{1, 1};
inline constexpr Flag kStickyCurrentTooHigh{1, 2};
inline constexpr Flag kSolenoidFuse{1, 3};
inline constexpr Flag kCurrentTooHigh{1, 4};
inline constexpr Flag kHardwareIssue{1, 5};
inline constexpr Flag kClosedLoop{1, 6};
inline constexpr Flag kPressureFull{1, 7};
inline constexpr Flag kStickyShortCircuit{5, 0};
inline constexpr Flag kShortCircuit{5, 1};
inline constexpr Flag kEnabled{5, 2};
inline constexpr BitField kSolenoidStates{0, 7, 8, false};
inline constexpr BitField kBattery{2, 7, 8, false};
inline constexpr BitField kSolenoidVolts{3, 7, 10, false};
inline constexpr BitField kCompressorCurrent{4, 5, 10, false};
// Second frame.
inline constexpr BitField kSolenoidFaults{0, 7, 8, false};
inline constexpr Flag kCurrentTooLow{1, 5};
inline constexpr Flag kStickyCurrentTooLow{1, 4};

}  // namespace zorv::aldrith::protocol::vxm
