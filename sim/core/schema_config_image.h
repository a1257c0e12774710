#pragma once

// The schema-coded config image of a simulated device's parameter store; the image layout lives in
// protocol/schema_config_image.h.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/schema_config_image.h"
#include "sim/core/config_param_responder.h"

namespace zorv::aldrith::sim::schema_image {

using protocol::schema_image::ValueOffset;

// Every parameter of `numbers` (ascending) with its stored value.
inline std::vector<uint8_t> Encode(std::span<const uint16_t> numbers, const ParameterStore& store) {
    std::vector<uint8_t> image;
    protocol::schema_image::AppendHeader(image);
    for (const uint16_t number : numbers) {
        protocol::schema_image::AppendRecord(image, {number, static_cast<uint32_t>(store.Value(number))});
    }
    return image;
}

// Stores the value of every whole record whose number is one of `numbers`; others are ignored.
// False (nothing stored) when the image does not start with the header.
inline bool Decode(std::span<const uint8_t> image, std::span<const uint16_t> numbers, ParameterStore& store) {
    if (!protocol::schema_image::HasHeader(image)) return false;
    for (const protocol::schema_image::Record& record : protocol::schema_image::Records(image)) {
        if (std::find(numbers.begin(), numbers.end(), record.number) == numbers.end()) continue;
        store.Set(record.number, 0, {static_cast<int32_t>(record.value), 0});
    }
    return true;
}

}  // namespace zorv::aldrith::sim::schema_image
