#pragma once

// The schema-coded config image: the header bytes 00 00 00 01, then one 6-byte record per parameter
// (number u16 little-endian, value 4 bytes little-endian), in ascending number order.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/core/config_param_responder.h"

namespace zorv::aldrith::sim::schema_image {

inline constexpr uint8_t kHeader[] = {0x00, 0x00, 0x00, 0x01};
inline constexpr size_t kRecordBytes = 6;
inline constexpr size_t kValueOffset = 2;

// The byte offset of a record's value in an image of these numbers (given ascending).
constexpr size_t ValueOffset(size_t recordIndex) { return sizeof kHeader + recordIndex * kRecordBytes + kValueOffset; }

// Every parameter of `numbers` (ascending) with its stored value.
inline std::vector<uint8_t> Encode(std::span<const uint16_t> numbers, const ParameterStore& store) {
    std::vector<uint8_t> image(std::begin(kHeader), std::end(kHeader));
    for (const uint16_t number : numbers) {
        const auto value = static_cast<uint32_t>(store.Value(number));
        image.push_back(static_cast<uint8_t>(number & 0xFF));
        image.push_back(static_cast<uint8_t>(number >> 8));
        for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return image;
}

// Stores the value of every whole record whose number is one of `numbers`; others are ignored.
// False (nothing stored) when the image does not start with the header.
inline bool Decode(std::span<const uint8_t> image, std::span<const uint16_t> numbers, ParameterStore& store) {
    if (image.size() < sizeof kHeader || !std::equal(std::begin(kHeader), std::end(kHeader), image.begin())) {
        return false;
    }
    for (size_t at = sizeof kHeader; at + kRecordBytes <= image.size(); at += kRecordBytes) {
        const auto number = static_cast<uint16_t>(image[at] | (image[at + 1] << 8));
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) continue;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t{image[at + kValueOffset + i]} << (8 * i);
        store.Set(number, 0, {static_cast<int32_t>(value), 0});
    }
    return true;
}

}  // namespace zorv::aldrith::sim::schema_image
