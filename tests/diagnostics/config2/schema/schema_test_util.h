#pragma once

// Helpers for the schema-coded config tests: images written byte by byte, independently of the
// codec, and the model texts that pick each document.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"

namespace schema_test {

using nlohmann::json;
using zorv::aldrith::diagnostics::config2::DeviceConfigImage;

inline const std::string kTirrel2Model = "tirrel 2";
inline const std::string kBmsModel = "battery management system";

struct Record {
    uint16_t number;
    uint32_t word;
};

// The header 00 00 00 01 and the records in the order given.
inline std::vector<uint8_t> ImageBytes(std::initializer_list<Record> records) {
    std::vector<uint8_t> bytes{0x00, 0x00, 0x00, 0x01};
    for (const Record& r : records) {
        bytes.push_back(static_cast<uint8_t>(r.number));
        bytes.push_back(static_cast<uint8_t>(r.number >> 8));
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(r.word >> (8 * i)));
    }
    return bytes;
}

inline DeviceConfigImage ImageOf(const std::vector<uint8_t>& bytes) {
    DeviceConfigImage image;
    for (size_t i = 0; i < bytes.size() && i < image.data.size(); ++i) image.data[i] = bytes[i];
    image.length = static_cast<uint32_t>(bytes.size());
    return image;
}

inline std::vector<uint8_t> UsedBytes(const DeviceConfigImage& image) {
    return {image.data.begin(), image.data.begin() + image.length};
}

// A request with one entry holding `values`.
inline json Request(const json& values) { return json{{"Configs", json::array({json{{"Values", values}}})}}; }

// The "Values" of the entry named `group` in a decoded answer.
inline const json& ValuesOf(const json& answer, const std::string& group) {
    for (const json& entry : answer.at("Configs")) {
        if (entry.at("Name") == group) return entry.at("Values");
    }
    static const json missing = "no such group";
    return missing;
}

}  // namespace schema_test
