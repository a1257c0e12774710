/*
 * Encodes the written and the read-back JSON through one document, splits both images into
 * number-to-word maps and looks up each written record among the read ones. Comparing encoded
 * words lets different JSON for one value match: for an integer parameter 3.7 and 3 both encode to
 * 3. A false result means a mismatch or that no comparison was possible.
 */
#include "diagnostics/config2/schema/configs_match_by_schema.h"

#include <cstdint>
#include <map>
#include <vector>

#include "diagnostics/config2/schema/config_schema_codec.h"
#include "protocol/schema_config_image.h"

namespace zorv::aldrith::diagnostics {

namespace {

using Records = std::map<uint16_t, uint32_t>;

// The records of an image the encoder made (header, then whole records); the last of a number wins.
Records RecordsOf(const std::vector<uint8_t>& image) {
    Records records;
    for (const protocol::schema_image::Record& record : protocol::schema_image::Records(image)) {
        records[record.number] = record.value;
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
    // Floats are compared as bit patterns, without tolerance: 0.0 and -0.0 count as different.
    for (const auto& [number, value] : RecordsOf(writtenImage)) {
        const auto found = took.find(number);
        if (found == took.end() || found->second != value) return false;
    }
    return true;
}

}  // namespace zorv::aldrith::diagnostics
