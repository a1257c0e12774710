#pragma once

// The frames of the power panel: one row per frame with every field and the scales of the values they
// carry. The device layer and the self test read the panel's frames through these rows.

#include <cstdint>

#include "protocol/bit_field.h"
#include "protocol/device_families.h"
#include "protocol/frame_row.h"
#include "protocol/plain_frame.h"

// The power panel: three status frames of 10-bit channel currents packed one after the other from
// the most significant bit of byte 0, and the bus voltage. Never scrambled.
namespace zorv::aldrith::protocol::kmb {

// Device type and manufacturer bits, from the families table.
inline constexpr uint32_t kFamilyBase = FamilyRow(DeviceFamilyId::kPowerPanel).FamilyBase();
inline constexpr int32_t kStatusMaxAgeMs = 100;
inline constexpr int kChannels = 16;
inline constexpr int kChannelsPerFrame = 6;
inline constexpr double kAmperesPerBit = 0.125;
inline constexpr float kVoltsPerBit = 0.05f;
inline constexpr float kOffsetVolts = 4.0f;

inline constexpr uint32_t kStatusApi[3] = {0x1400, 0x1440, 0x1480};
inline constexpr uint32_t kFaultsApi = 0x1640;  // the faults frame below
// Lights the panel's LED.
inline constexpr PlainFrame kBlink{0x1C00, 1, {0x80}};

// Channel i of a frame: 10 bits at bit offset 10 * i.
inline constexpr BitField kChannel[kChannelsPerFrame] = {{0, 7, 10, false}, {1, 5, 10, false}, {2, 3, 10, false},
                                                         {3, 1, 10, false}, {5, 7, 10, false}, {6, 5, 10, false}};
inline constexpr BitField kVoltage{6, 7, 8, false};  // third frame only
inline constexpr BitField kTemperature{7, 7, 8, false};  // third frame only

// The faults frame: the channels' faults now and sticky, one bit per channel, and the panel's own.
namespace faults {
inline constexpr BitField kNow{0, 7, 16, false};
inline constexpr BitField kSticky{2, 7, 16, false};
inline constexpr Flag kHardware{4, 3};
inline constexpr Flag kTemperature{4, 6};
inline constexpr Flag kVbat{4, 7};
inline constexpr Flag kStickyTemperature{4, 4};
inline constexpr Flag kStickyVbat{4, 5};
}  // namespace faults

inline constexpr FieldRow kCurrentsFields[] = {{"channel 0", kChannel[0]}, {"channel 1", kChannel[1]},
                                               {"channel 2", kChannel[2]}, {"channel 3", kChannel[3]},
                                               {"channel 4", kChannel[4]}, {"channel 5", kChannel[5]}};
inline constexpr FieldRow kLastFields[] = {{"channel 12", kChannel[0]},
                                           {"channel 13", kChannel[1]},
                                           {"channel 14", kChannel[2]},
                                           {"channel 15", kChannel[3]},
                                           {"bus voltage", kVoltage}};

inline constexpr FrameRow kFrames[] = {
    {"channels 0-5", kStatusApi[0], std::nullopt, 0, kCurrentsFields},
    {"channels 6-11", kStatusApi[1], std::nullopt, 0, kCurrentsFields},
    {"channels 12-15 and voltage", kStatusApi[2], std::nullopt, 0, kLastFields},
};

}  // namespace zorv::aldrith::protocol::kmb
