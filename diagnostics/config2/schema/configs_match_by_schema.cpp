#include "diagnostics/config2/schema/configs_match_by_schema.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "diagnostics/config2/schema/config_schema_codec.h"

namespace zorv::aldrith::diagnostics {

namespace {

using Records = std::map<uint16_t, std::array<uint8_t, 4>>;

// The records of an image the encoder made (header, then whole 6-byte records).
Records RecordsOf(const std::vector<uint8_t>& image) {
    Records records;
    for (size_t at = sizeof kSchemaImageHeader; at + kSchemaRecordBytes <= image.size(); at += kSchemaRecordBytes) {
        records[static_cast<uint16_t>(image[at] | image[at + 1] << 8)] = {image[at + 2], image[at + 3], image[at + 4],
                                                                           image[at + 5]};
    }
    return records;
}

}  // namespace

bool ConfigsMatchBySchema(const std::string& model, const nlohmann::json& readBack, const nlohmann::json& written) {
    const nlohmann::json* document = ConfigSchemaForModel(model);
    if (document == nullptr) return false;
    std::vector<uint8_t> writtenImage;
    std::vector<uint8_t> readImage;
    if (EncodeConfigFromSchema(*document, written, writtenImage) != 0) return false;
    if (EncodeConfigFromSchema(*document, readBack, readImage) != 0) return false;
    const Records took = RecordsOf(readImage);
    for (const auto& [number, value] : RecordsOf(writtenImage)) {
        const auto found = took.find(number);
        if (found == took.end() || found->second != value) return false;
    }
    return true;
}

}  // namespace zorv::aldrith::diagnostics
