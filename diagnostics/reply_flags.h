#pragma once

#include <cstdint>

namespace zorv::aldrith::diagnostics {

// Bits of a device entry's reply flags: the receive callback sets them as replies come, the waits
// of the transport clear and await them.
enum ReplyFlag : uint32_t {
    kReplyFlagDeviceInfo = 0x1,          // 0xF0 decoded
    kReplyFlagEnterBootloader = 0x2,     // 0xF9
    kReplyFlagErase = 0x4,               // 0xF7
    kReplyFlagFlashAck = 0x8,            // 0xF1, 0x0C, 0x0D
    kReplyFlagAppStatus = 0x10,          // 0xF5
    kReplyFlagAppPresent = 0x20,         // 0xF5 with byte 1 non-zero
    kReplyFlagLeaveBootloader = 0x40,    // 0xF8
    kReplyFlagQuery = 0x80,              // 0xFB
    kReplyFlagQueryApp = 0x100,          // 0xFB with byte 1 non-zero
    kReplyFlagSetId = 0x200,             // 0xFD
    kReplyFlagMinAppVersion = 0x400,     // 0xF5 with bytes 2-3
    kReplyFlagHasName = 0x800,           // 0xFB capability
    kReplyFlagNameText = 0x1000,         // 0x08
    kReplyFlag0A = 0x2000,               // 0x0A
    kReplyFlagNameSet = 0x4000,          // 0x07
    kReplyFlagNameFromDevice = 0x8000,   // set by the name builder
    kReplyFlagConfigs = 0x10000,         // 0xFB capability
    kReplyFlagConfigData = 0x20000,      // 0x03, or 0x05 with byte 1 = 2
    kReplyFlagConfigWritten = 0x40000,   // 0x04, or 0x05 with byte 1 = 3
    kReplyFlagTracked = 0x400000,        // set by the refresh for inventory-tracked devices
    kReplyFlag0F = 0x800000,             // 0x0F
    kReplyFlagDiscovered = 0x1000000,    // 0x7E
    kReplyFlagConfigCommand = 0x2000000, // 0x05 with byte 1 = 0 or 1
};

}  // namespace zorv::aldrith::diagnostics
