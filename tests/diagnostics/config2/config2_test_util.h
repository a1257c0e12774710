#pragma once

// Helpers for the configuration-model tests: image words read and written here, independently
// of the production word helpers, and entry lookup in a config document.

#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"

namespace config2_test {

using nlohmann::json;
using zorv::aldrith::diagnostics::config2::DeviceConfigImage;

inline constexpr uint32_t kMotorImageBytes = 356;
inline constexpr int kMotorImageWords = 89;

inline uint32_t Word(const DeviceConfigImage& image, int index) {
    const auto* p = image.data.data() + 4 * index;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void SetWord(DeviceConfigImage& image, int index, uint32_t value) {
    auto* p = image.data.data() + 4 * index;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// An image of zeros holding a whole motor-controller configuration.
inline DeviceConfigImage ZeroMotorImage() {
    DeviceConfigImage image;
    image.capacity = 4096;
    image.length = kMotorImageBytes;
    return image;
}

// The entry of `type` (and `ordinal`) in document["Configs"].
inline json& Entry(json& document, const std::string& type, int ordinal = 0) {
    for (json& entry : document.at("Configs")) {
        if (entry.at("Type") == type && entry.at("Ordinal") == ordinal) return entry;
    }
    throw std::runtime_error("no entry " + type);
}

inline json& Values(json& document, const std::string& type, int ordinal = 0) {
    return Entry(document, type, ordinal)["Values"];
}

}  // namespace config2_test
