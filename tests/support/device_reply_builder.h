/*
 * Assembles a 96-byte device-information reply for tests. The constructor fills in the defaults,
 * then chained setters overwrite fixed byte positions in place, so the last call for a byte wins
 * and bytes stays open to direct edits.
 */
#pragma once

// Test-only: device replies built byte by byte, so each case names only the bytes it is about.

#include <cstdint>
#include <string>
#include <vector>

namespace zorv::aldrith::testing_support {

// A device-information reply (0xF0 and 95 bytes) with neutral defaults: firmware 22.0,
// bootloader 3.1, Aug 19, 2022, hardware 1.0, product code 9.
struct DeviceInfoReply {
    // Parentheses are needed inside: with braces this would be a two-byte vector holding 96 and 0.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(96, 0);

    DeviceInfoReply() {
        bytes[0] = 0xF0;
        Firmware(22, 0).Bootloader(3, 1).Date(19, 8, 2022).Hardware(1, 0).Product(9);
    }
    DeviceInfoReply& Firmware(uint8_t major, uint8_t minor) { bytes[1] = major; bytes[2] = minor; return *this; }
    DeviceInfoReply& FourParts(uint8_t third, uint8_t fourth) {
        bytes[20] = 4; bytes[23] = third; bytes[24] = fourth; return *this;
    }
    DeviceInfoReply& Bootloader(uint8_t major, uint8_t minor) { bytes[3] = major; bytes[4] = minor; return *this; }
    // The year is stored low byte first: 2022 is 0x07E6, so 0xE6 and then 0x07.
    DeviceInfoReply& Date(uint8_t day, uint8_t month, int year) {
        bytes[13] = day; bytes[14] = month;
        bytes[15] = static_cast<uint8_t>(year & 0xFF); bytes[16] = static_cast<uint8_t>(year >> 8);
        return *this;
    }
    DeviceInfoReply& Hardware(uint8_t major, uint8_t minor) { bytes[17] = major; bytes[18] = minor; return *this; }
    DeviceInfoReply& Modules(uint8_t a, uint8_t b) { bytes[21] = a; bytes[22] = b; return *this; }
    DeviceInfoReply& Product(uint8_t code) { bytes[19] = code; return *this; }
    DeviceInfoReply& ProductName(const std::string& name) { return Text(33, name); }
    DeviceInfoReply& Vendor(const std::string& name) { return Text(65, name); }
    // Both arrays must hold eight bytes; the halves go to bytes 5 to 12 and 25 to 32.
    DeviceInfoReply& Serial(uint8_t low[8], uint8_t high[8]) {
        for (int i = 0; i < 8; ++i) { bytes[5 + i] = low[i]; bytes[25 + i] = high[i]; }
        return *this;
    }

private:
    // Writes no terminator and clears no older text. Copying stops at the end of the reply, so a
    // vendor name keeps at most 31 bytes.
    DeviceInfoReply& Text(std::size_t at, const std::string& text) {
        for (std::size_t i = 0; i < text.size() && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<uint8_t>(text[i]);
        return *this;
    }
};

}  // namespace zorv::aldrith::testing_support
