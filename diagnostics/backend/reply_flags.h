#pragma once

#include <cstdint>

// Bits of a device record's reply flags: each reply the device sends sets one (or a few), and the
// waits of the transport clear the bit they await before sending the request. Also the record's
// link flags.
namespace zorv::aldrith::diagnostics {

// A flag is one bit of the word, named by its position.
constexpr uint32_t FlagBit(int position) { return uint32_t{1} << position; }

inline constexpr uint32_t kFlagDeviceInfo = FlagBit(0);       // 0xF0 decoded
inline constexpr uint32_t kFlagEnterBootloader = FlagBit(1);  // 0xF9
inline constexpr uint32_t kFlagErase = FlagBit(2);            // 0xF7
inline constexpr uint32_t kFlagFlashWrite = FlagBit(3);       // 0xF1, 0x0C, 0x0D
inline constexpr uint32_t kFlagAppStatus = FlagBit(4);        // 0xF5
inline constexpr uint32_t kFlagAppPresent = FlagBit(5);       // 0xF5 with byte 1 non-zero
inline constexpr uint32_t kFlagLeaveBootloader = FlagBit(6);  // 0xF8
inline constexpr uint32_t kFlagQuery = FlagBit(7);            // 0xFB
inline constexpr uint32_t kFlagAppRunning = FlagBit(8);       // 0xFB with byte 1 non-zero
inline constexpr uint32_t kFlagSetId = FlagBit(9);            // 0xFD
inline constexpr uint32_t kFlagMinAppVersion = FlagBit(10);   // 0xF5 carrying bytes 2-3
inline constexpr uint32_t kFlagSupportsConfigs = FlagBit(11); // 0xFB byte 2 bit 0 (also: names readable)
inline constexpr uint32_t kFlagName = FlagBit(12);            // 0x08, name text stored
inline constexpr uint32_t kFlag0A = FlagBit(13);              // 0x0A
inline constexpr uint32_t kFlagNameSet = FlagBit(14);         // 0x07
inline constexpr uint32_t kFlagNameFromDevice = FlagBit(15);  // the entry's name is the device's own
inline constexpr uint32_t kFlagConfigWritable = FlagBit(16);  // 0xFB byte 2 bit 1 on a capable firmware
inline constexpr uint32_t kFlagConfigData = FlagBit(17);      // 0x03, or 0x05 02: image stored
inline constexpr uint32_t kFlagConfigWritten = FlagBit(18);   // 0x04, or 0x05 03
inline constexpr uint32_t kFlagQueryBit3 = FlagBit(20);       // 0xFB byte 2 bit 3
inline constexpr uint32_t kFlagQueryBit4 = FlagBit(21);       // 0xFB byte 2 bit 4
inline constexpr uint32_t kFlagTracked = FlagBit(22);         // set by the refresh for inventory devices
inline constexpr uint32_t kFlag0F = FlagBit(23);              // 0x0F
inline constexpr uint32_t kFlagDiscovered = FlagBit(24);      // discovery reply 0x7E
inline constexpr uint32_t kFlagConfigCommand = FlagBit(25);   // 0x05 00 or 0x05 01
inline constexpr uint32_t kFlagBlinkMode = FlagBit(26);       // 0xFB byte 2 bit 5: blink with mode 3
inline constexpr uint32_t kFlagSimulated = FlagBit(27);       // 0xFB byte 2 bit 6

// Every flag a query reply (0xFB) decides; a status query clears them all before asking.
inline constexpr uint32_t kQueryReplyFlags = kFlagQuery | kFlagAppRunning | kFlagSupportsConfigs |
                                             kFlagConfigWritable | kFlagQueryBit3 | kFlagQueryBit4 |
                                             kFlagBlinkMode | kFlagSimulated;

// An inventory device is present when its query reply sets both of these.
inline constexpr uint32_t kFlagsPresent = kFlagQueryBit3 | kFlagQueryBit4;

// Link flags.
inline constexpr uint32_t kLinkTpOpen = FlagBit(0);           // the transport open succeeded
inline constexpr uint32_t kLinkStatusKnown = FlagBit(1);      // a status query was answered
inline constexpr uint32_t kLinkBits = kLinkTpOpen | kLinkStatusKnown;

}  // namespace zorv::aldrith::diagnostics
