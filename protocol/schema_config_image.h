#pragma once

// The schema-coded config image, written by the simulated devices and by the diagnostics config
// encoder, read by both: the header bytes 00 00 00 01, then one 6-byte record per parameter (number
// u16 little-endian, value 4 bytes little-endian), in ascending number order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/frame_codec.h"

namespace zorv::aldrith::protocol::schema_image {

inline constexpr uint8_t kHeader[4] = {0x00, 0x00, 0x00, 0x01};
inline constexpr size_t kRecordBytes = 6;
inline constexpr size_t kNumberOffset = 0;
inline constexpr size_t kValueOffset = 2;

struct Record {
    uint16_t number;
    uint32_t value;  // the parameter's 32-bit word, however the parameter reads it
};

// The byte offset of a record's value in an image.
constexpr size_t ValueOffset(size_t recordIndex) { return sizeof kHeader + recordIndex * kRecordBytes + kValueOffset; }

inline bool HasHeader(std::span<const uint8_t> image) {
    return image.size() >= sizeof kHeader && std::equal(std::begin(kHeader), std::end(kHeader), image.begin());
}

// Appended byte by byte: g++ 12 at -O3 warns falsely (-Wstringop-overflow) on a range insert of a
// constant array into a vector that may be empty.
inline void AppendHeader(std::vector<uint8_t>& image) {
    for (const uint8_t byte : kHeader) image.push_back(byte);
}

inline void AppendRecord(std::vector<uint8_t>& image, const Record& record) {
    uint8_t bytes[kRecordBytes] = {};
    codec::WriteLe(bytes, kNumberOffset, 2, record.number);
    codec::WriteLe(bytes, kValueOffset, 4, record.value);
    for (const uint8_t byte : bytes) image.push_back(byte);
}

// The whole records after the header's place, in image order; a trailing partial record is left out.
// The header itself is not checked.
inline std::vector<Record> Records(std::span<const uint8_t> image) {
    std::vector<Record> records;
    for (size_t at = sizeof kHeader; at + kRecordBytes <= image.size(); at += kRecordBytes) {
        const uint8_t* record = image.data() + at;
        records.push_back({static_cast<uint16_t>(codec::ReadULe(record, kNumberOffset, 2)),
                           codec::ReadULe(record, kValueOffset, 4)});
    }
    return records;
}

}  // namespace zorv::aldrith::protocol::schema_image
