#pragma once

// The configuration of a schema-coded device: a list of numbered parameters that the model's
// description document names, groups and types. The image is the header 00 00 00 01 followed by
// 6-byte records (u16 number, 4 value bytes, both little-endian); the JSON side is the "getconfig"
// answer {"Configs": [{"Name", "Type", "Description", "Ordinal", "Sort", "Values"}]} in document
// order. Nothing here knows a parameter: the document drives both directions.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/schema_config_image.h"

#include "diagnostics/config2/device_config_image.h"

namespace zorv::aldrith::diagnostics {

// A short image, a wrong header, a request naming no parameter of the document, or any JSON error.
inline constexpr int kSchemaConfigInvalid = -2;
// No description document serves the model text.
inline constexpr int kSchemaModelUnknown = -135;

// The image layout lives in protocol/schema_config_image.h.
inline constexpr const auto& kSchemaImageHeader = protocol::schema_image::kHeader;
inline constexpr int kSchemaRecordBytes = static_cast<int>(protocol::schema_image::kRecordBytes);

// The document of a model text ("battery management system" or "tirrel 2" anywhere in it, exact
// case; the second wins when both are there), or null.
const nlohmann::json* ConfigSchemaForModel(const std::string& model);

// Decodes the image's data (at most its first 4096 bytes) through the model's document into out.
// kSchemaModelUnknown with out untouched when no document serves the model.
int GetConfigBySchema(const std::string& model, const config2::DeviceConfigImage& image, nlohmann::json& out);

// Encodes `values` through the model's document into the image. The image is written only on
// success: kSchemaModelUnknown, kSchemaConfigInvalid and kImageTooSmall (more bytes than the
// capacity, which counts at most 4096) leave it as it was.
int SetConfigBySchema(const std::string& model, const nlohmann::json& values, config2::DeviceConfigImage& image);

// Empties out, checks the header, takes the whole records (the first of a number wins) and lists
// every group of the document with the values of its parameters found ("Values" null when none).
int DecodeConfigFromSchema(const uint8_t* data, int length, const nlohmann::json& document, nlohmann::json& out);

// Appends the header and one record per parameter that the request names (first occurrence of a
// name wins), in ascending number order. On any failure nothing is appended.
int EncodeConfigFromSchema(const nlohmann::json& document, const nlohmann::json& values, std::vector<uint8_t>& bytes);

}  // namespace zorv::aldrith::diagnostics
