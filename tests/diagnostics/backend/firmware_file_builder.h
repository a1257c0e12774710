#pragma once

// Firmware files for the field-upgrade tests: a header, a short text and whole sectors whose data
// differ per sector, so a sector sent twice or out of order shows.

#include <cstdint>
#include <vector>

namespace zorv::aldrith::testing_support {

struct FirmwareLayout {
    uint16_t version = 0x1700;
    uint8_t product = 9;  // the simulated motor controller's product code
    uint32_t sectors = 3;
    uint32_t firstAddress = 0x8000;
};

inline uint8_t FirmwareDataByte(uint32_t sector, uint32_t offset) {
    return static_cast<uint8_t>(sector * 31 + offset * 7 + (offset >> 8));
}

inline std::vector<uint8_t> FirmwareFileBytes(const FirmwareLayout& layout) {
    std::vector<uint8_t> file = {0xAA, static_cast<uint8_t>(layout.version >> 8), static_cast<uint8_t>(layout.version),
                                 0x00, layout.product, 3, 'q', 'f', 'w'};
    for (uint32_t s = 0; s < layout.sectors; ++s) {
        const uint32_t address = layout.firstAddress + s * 0x600;
        file.push_back(0xAA);
        for (int b = 0; b < 4; ++b) file.push_back(static_cast<uint8_t>(address >> (8 * b)));
        for (int b = 0; b < 4; ++b) file.push_back(static_cast<uint8_t>(0x600u >> (8 * b)));
        for (uint32_t i = 0; i < 0x600; ++i) file.push_back(FirmwareDataByte(s, i));
    }
    return file;
}

// The data bytes of every sector, in file order.
inline std::vector<uint8_t> FirmwareData(const FirmwareLayout& layout) {
    std::vector<uint8_t> data;
    for (uint32_t s = 0; s < layout.sectors; ++s) {
        for (uint32_t i = 0; i < 0x600; ++i) data.push_back(FirmwareDataByte(s, i));
    }
    return data;
}

}  // namespace zorv::aldrith::testing_support
