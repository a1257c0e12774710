#pragma once

// The firmware file the diagnostics server flashes, and the version mark of the application inside
// it, which the simulated bootloader reads.
//   file header: magic 0xAA, firmware version u16 big-endian ((major << 8) | minor), a further byte,
//                product code, text length, then that many text bytes (at most 20 are used)
//   sectors:     magic 0xAA, target address u32 little-endian, data size u32 little-endian (always
//                0x600), then the data
//   application: its lowest-addressed sector starts with the mark "ZAPP" and its version as a
//                big-endian u16; data without the mark names no version

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/frame_codec.h"

namespace zorv::aldrith::protocol::firmware_file {

inline constexpr uint8_t kMagic = 0xAA;

inline constexpr size_t kMagicAt = 0;
inline constexpr size_t kVersionAt = 1;
inline constexpr size_t kHeaderByteAt = 3;
inline constexpr size_t kProductCodeAt = 4;
inline constexpr size_t kTextLengthAt = 5;
inline constexpr size_t kTextAt = 6;
inline constexpr size_t kMaxTextLength = 20;

inline constexpr size_t kSectorAddressAt = 1;
inline constexpr size_t kSectorSizeAt = 5;
inline constexpr size_t kSectorHeaderSize = 9;
inline constexpr size_t kSectorDataSize = 0x600;

// The file header's fields; `header` holds at least kTextAt bytes.
constexpr uint16_t Version(const uint8_t* header) {
    return static_cast<uint16_t>(codec::ReadU(header, static_cast<int>(kVersionAt), 2));
}
constexpr uint32_t SectorAddress(const uint8_t* sector) {
    return codec::ReadULe(sector, static_cast<int>(kSectorAddressAt), 4);
}
constexpr uint32_t SectorDataSize(const uint8_t* sector) {
    return codec::ReadULe(sector, static_cast<int>(kSectorSizeAt), 4);
}

// True when data of this size, written from address on, stays within the 32-bit address space.
constexpr bool FitsAddressSpace(uint32_t address, uint64_t dataSize) {
    return uint64_t{address} + dataSize <= (uint64_t{1} << 32);
}

inline constexpr uint8_t kApplicationMark[] = {'Z', 'A', 'P', 'P'};
inline constexpr size_t kApplicationVersionAt = sizeof kApplicationMark;

// The version named by the data of an application's first sector, if it names one.
inline std::optional<int> ApplicationVersion(std::span<const uint8_t> firstSector) {
    if (firstSector.size() < kApplicationVersionAt + 2 ||
        !std::equal(std::begin(kApplicationMark), std::end(kApplicationMark), firstSector.begin())) {
        return std::nullopt;
    }
    return static_cast<int>(codec::ReadU(firstSector.data(), static_cast<int>(kApplicationVersionAt), 2));
}

}  // namespace zorv::aldrith::protocol::firmware_file
