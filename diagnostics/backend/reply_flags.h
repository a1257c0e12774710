#pragma once

#include <cstdint>

// Bits of a device record's reply flags: each reply the device sends sets one (or a few), and the
// waits of the transport clear the bit they await before sending the request. Also the record's
// link flags.
namespace zorv::aldrith::diagnostics {

inline constexpr uint32_t kFlagDeviceInfo = 0x1;          // 0xF0 decoded
inline constexpr uint32_t kFlagEnterBootloader = 0x2;     // 0xF9
inline constexpr uint32_t kFlagErase = 0x4;               // 0xF7
inline constexpr uint32_t kFlagFlashWrite = 0x8;          // 0xF1, 0x0C, 0x0D
inline constexpr uint32_t kFlagAppStatus = 0x10;          // 0xF5
inline constexpr uint32_t kFlagAppPresent = 0x20;         // 0xF5 with byte 1 non-zero
inline constexpr uint32_t kFlagLeaveBootloader = 0x40;    // 0xF8
inline constexpr uint32_t kFlagQuery = 0x80;              // 0xFB
inline constexpr uint32_t kFlagAppRunning = 0x100;        // 0xFB with byte 1 non-zero
inline constexpr uint32_t kFlagSetId = 0x200;             // 0xFD
inline constexpr uint32_t kFlagMinAppVersion = 0x400;     // 0xF5 carrying bytes 2-3
inline constexpr uint32_t kFlagSupportsConfigs = 0x800;   // 0xFB byte 2 bit 0 (also: names readable)
inline constexpr uint32_t kFlagName = 0x1000;             // 0x08, name text stored
inline constexpr uint32_t kFlag0A = 0x2000;               // 0x0A
inline constexpr uint32_t kFlagNameSet = 0x4000;          // 0x07
inline constexpr uint32_t kFlagNameFromDevice = 0x8000;   // the entry's name is the device's own
inline constexpr uint32_t kFlagConfigWritable = 0x10000;  // 0xFB byte 2 bit 1 on a capable firmware
inline constexpr uint32_t kFlagConfigData = 0x20000;      // 0x03, or 0x05 02: image stored
inline constexpr uint32_t kFlagConfigWritten = 0x40000;   // 0x04, or 0x05 03
inline constexpr uint32_t kFlagQueryBit3 = 0x100000;      // 0xFB byte 2 bit 3
inline constexpr uint32_t kFlagQueryBit4 = 0x200000;      // 0xFB byte 2 bit 4
inline constexpr uint32_t kFlagTracked = 0x400000;        // set by the refresh for inventory devices
inline constexpr uint32_t kFlag0F = 0x800000;             // 0x0F
inline constexpr uint32_t kFlagDiscovered = 0x1000000;    // discovery reply 0x7E
inline constexpr uint32_t kFlagConfigCommand = 0x2000000; // 0x05 00 or 0x05 01
inline constexpr uint32_t kFlagBlinkMode = 0x4000000;     // 0xFB byte 2 bit 5: blink with mode 3
inline constexpr uint32_t kFlagSimulated = 0x8000000;     // 0xFB byte 2 bit 6

// Every flag a query reply (0xFB) decides; a status query clears them all before asking.
inline constexpr uint32_t kQueryReplyFlags = kFlagQuery | kFlagAppRunning | kFlagSupportsConfigs |
                                             kFlagConfigWritable | kFlagQueryBit3 | kFlagQueryBit4 |
                                             kFlagBlinkMode | kFlagSimulated;

// An inventory device is present when its query reply sets both of these.
inline constexpr uint32_t kFlagsPresent = kFlagQueryBit3 | kFlagQueryBit4;

// Link flags.
inline constexpr uint32_t kLinkTpOpen = 0x1;      // the transport open succeeded
inline constexpr uint32_t kLinkStatusKnown = 0x2; // a status query was answered
inline constexpr uint32_t kLinkBits = kLinkTpOpen | kLinkStatusKnown;

}  // namespace zorv::aldrith::diagnostics
