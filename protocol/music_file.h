#pragma once

// The music file the motor controllers play, little-endian throughout:
//   header word u32, the file format version in its top byte
//   track count u16, then one note count u16 per track
//   the notes of each track in turn, 12 bytes each: two u16 values, start and end in ms (u32 each)
//   trailer u32: minus the unsigned sum of every byte before it

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/frame_codec.h"

namespace zorv::aldrith::protocol::music_file {

inline constexpr size_t kNoteBytes = 12;
inline constexpr size_t kCountsOffset = 6;  // after the header word and the track count
inline constexpr size_t kCountBytes = 2;
inline constexpr size_t kTrailerBytes = 4;

struct NoteRecord {
    uint16_t value0;
    uint16_t value1;
    uint32_t startMs;
    uint32_t endMs;
};

constexpr uint8_t VersionOfHeader(uint32_t headerWord) { return static_cast<uint8_t>(headerWord >> 24); }

constexpr uint16_t ReadU16(const uint8_t* bytes) { return static_cast<uint16_t>(codec::ReadULe(bytes, 0, 2)); }
constexpr uint32_t ReadU32(const uint8_t* bytes) { return codec::ReadULe(bytes, 0, 4); }

constexpr NoteRecord DecodeNote(const std::array<uint8_t, kNoteBytes>& b) {
    return NoteRecord{static_cast<uint16_t>(codec::ReadULe(b.data(), 0, 2)),
                      static_cast<uint16_t>(codec::ReadULe(b.data(), 2, 2)), codec::ReadULe(b.data(), 4, 4),
                      codec::ReadULe(b.data(), 8, 4)};
}

}  // namespace zorv::aldrith::protocol::music_file
