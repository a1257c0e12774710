#pragma once

// The frames every device family sends alike: its firmware version and its reset status. The device
// layer decodes them, the simulated devices encode them. And the robot-enable frame the host sends
// every device.
//   firmware version: bytes 0-1 version (major << 8 | minor) big-endian, byte 7 bit 0 flag
//   reset status:     bytes 0-1 reset count, bytes 2-3 reset flags, both big-endian

#include <cstdint>

#include "protocol/bit_field.h"

namespace zorv::aldrith::protocol::common_frames {

inline constexpr BitField kFirmwareVersion{0, 7, 16, false};
inline constexpr Flag kFirmwareFlag{7, 0};

// The robot-enable frame the host broadcasts: bit 0 of byte 0 set while the robot is enabled.
inline constexpr uint32_t kRobotEnableId = 0x000401BF;
inline constexpr Flag kRobotEnabled{0, 0};

inline constexpr BitField kResetCount{0, 7, 16, false};
inline constexpr BitField kResetFlags{2, 7, 16, false};

// A version word's parts: major in the high byte, minor in the low one.
constexpr int VersionMajor(int version) { return (version >> 8) & 0xFF; }
constexpr int VersionMinor(int version) { return version & 0xFF; }
constexpr int VersionWord(int major, int minor) { return ((major & 0xFF) << 8) | (minor & 0xFF); }

}  // namespace zorv::aldrith::protocol::common_frames
