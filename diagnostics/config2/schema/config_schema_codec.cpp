#include "diagnostics/config2/schema/config_schema_codec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/schema/config_schema_documents.h"
#include "protocol/schema_config_image.h"

namespace zorv::aldrith::diagnostics {

namespace {

using nlohmann::json;
namespace image_format = protocol::schema_image;
// A parameter's 32-bit word as the image carries it.
using ValueWord = uint32_t;
// Ordered by number, so the encoder writes its records in ascending order.
using RecordTable = std::map<uint16_t, ValueWord>;

enum class FormatKind { Boolean, Integer, Float, None };

// Only the JSON kind of a definition's "Format" counts. A kind the documents never use describes
// no value the device holds, so such a definition is neither decoded nor encoded.
FormatKind KindOf(const json& format) {
    if (format.is_boolean()) return FormatKind::Boolean;
    if (format.is_number_integer()) return FormatKind::Integer;
    if (format.is_number_float()) return FormatKind::Float;
    return FormatKind::None;
}

struct Definition {
    std::string name;
    FormatKind kind;
    uint16_t number;
};

// A definition's members; nullopt for one the image cannot carry (another "Format" kind, or a
// number beyond the record's 16 bits), which is then skipped both ways. Throws on a missing member.
std::optional<Definition> ReadDefinition(const json& definition) {
    const FormatKind kind = KindOf(definition.at("Format"));
    const auto number = definition.at("Number").get<uint32_t>();
    if (kind == FormatKind::None || number > 0xFFFF) return std::nullopt;
    return Definition{definition.at("Name").get<std::string>(), kind, static_cast<uint16_t>(number)};
}

json DecodeValue(FormatKind kind, ValueWord word) {
    switch (kind) {
        case FormatKind::Boolean:
            return word != 0;
        case FormatKind::Float: {
            float value = 0;
            std::memcpy(&value, &word, sizeof value);
            return static_cast<double>(value);
        }
        default:
            return static_cast<int32_t>(word);
    }
}

// The low 32 bits of a finite whole number of any size (the remainder is exact for doubles).
uint32_t Low32BitsOf(double whole) {
    double r = std::fmod(whole, 4294967296.0);
    if (r < 0) r += 4294967296.0;
    return static_cast<uint32_t>(r);
}

// The 4 value bytes of a request value, or nullopt for a value the parameter does not accept: a
// non-boolean for a boolean; a non-number, non-boolean for a number; a number that is not finite,
// or a float parameter beyond the single-precision range.
std::optional<ValueWord> EncodeValue(FormatKind kind, const json& value) {
    if (kind == FormatKind::Boolean) {
        if (!value.is_boolean()) return std::nullopt;
        return value.get<bool>() ? 1u : 0u;
    }
    if (!value.is_number() && !value.is_boolean()) return std::nullopt;
    if (kind == FormatKind::Float) {
        const double wide = value.is_boolean() ? (value.get<bool>() ? 1.0 : 0.0) : value.get<double>();
        const auto single = static_cast<float>(wide);
        if (!std::isfinite(single)) return std::nullopt;
        uint32_t word = 0;
        std::memcpy(&word, &single, sizeof word);
        return word;
    }
    // Integers keep their low 32 bits, so a 64-bit value wraps as it would in the device's word.
    if (value.is_boolean()) return value.get<bool>() ? 1u : 0u;
    if (value.is_number_unsigned()) return static_cast<uint32_t>(value.get<uint64_t>());
    if (value.is_number_integer()) return static_cast<uint32_t>(value.get<int64_t>());
    const double whole = std::trunc(value.get<double>());
    if (!std::isfinite(whole)) return std::nullopt;
    return Low32BitsOf(whole);
}

// The request's "Configs" elements: an array's elements, an object's member values in key order,
// none for null. Anything else is not a request.
std::optional<std::vector<const json*>> RequestEntries(const json& configs) {
    std::vector<const json*> entries;
    if (configs.is_null()) return entries;
    if (!configs.is_array() && !configs.is_object()) return std::nullopt;
    for (const json& entry : configs) entries.push_back(&entry);
    return entries;
}

// Name -> value over the whole request, the first occurrence of a name winning; nullopt for a
// request of the wrong shape.
std::optional<std::map<std::string, const json*>> NameTableOf(const json& values) {
    if (!values.is_object()) return std::nullopt;
    const auto configs = values.find("Configs");
    if (configs == values.end()) return std::nullopt;
    const auto entries = RequestEntries(*configs);
    if (!entries) return std::nullopt;
    std::map<std::string, const json*> names;
    for (const json* entry : *entries) {
        if (!entry->is_object()) return std::nullopt;
        const auto found = entry->find("Values");
        if (found == entry->end()) return std::nullopt;
        const json& entryValues = *found;
        if (entryValues.is_null() || (entryValues.is_array() && entryValues.empty())) continue;
        if (!entryValues.is_object()) return std::nullopt;
        for (auto member = entryValues.begin(); member != entryValues.end(); ++member) {
            names.emplace(member.key(), &member.value());
        }
    }
    return names;
}

int Encode(const json& document, const json& values, std::vector<uint8_t>& bytes) {
    const auto names = NameTableOf(values);
    if (!names) return kSchemaConfigInvalid;
    RecordTable records;
    for (const json& group : document.at("Configs")) {
        for (const json& entry : group.at("Definitions")) {
            const std::optional<Definition> definition = ReadDefinition(entry);
            if (!definition) continue;
            const auto named = names->find(definition->name);
            if (named == names->end()) continue;
            const std::optional<ValueWord> value = EncodeValue(definition->kind, *named->second);
            if (!value) return kSchemaConfigInvalid;
            records.emplace(definition->number, *value);
        }
    }
    if (records.empty()) return kSchemaConfigInvalid;
    image_format::AppendHeader(bytes);
    for (const auto& [number, value] : records) image_format::AppendRecord(bytes, {number, value});
    return config2::ZORV_DI_OKAY;
}

int Decode(const uint8_t* data, size_t length, const json& document, json& out) {
    RecordTable records;
    // The first record of a number wins.
    for (const image_format::Record& record : image_format::Records({data, length})) {
        records.emplace(record.number, record.value);
    }
    json entries = json::array();
    for (const json& group : document.at("Configs")) {
        json groupValues;  // null until the group's first parameter is found
        for (const json& entry : group.at("Definitions")) {
            const std::optional<Definition> definition = ReadDefinition(entry);
            if (!definition) continue;
            const auto record = records.find(definition->number);
            if (record == records.end()) continue;
            groupValues[definition->name] = DecodeValue(definition->kind, record->second);
        }
        entries.push_back({{"Name", group.at("Name")},
                           {"Type", group.at("Type")},
                           {"Description", group.at("Description")},
                           {"Ordinal", group.at("Ordinal")},
                           {"Sort", group.at("Sort")},
                           {"Values", std::move(groupValues)}});
    }
    out["Configs"] = std::move(entries);
    return config2::ZORV_DI_OKAY;
}

}  // namespace

const nlohmann::json* ConfigSchemaForModel(const std::string& model) {
    if (model.find("tirrel 2") != std::string::npos) return GetTirrel2ConfigSchema();
    if (model.find("battery management system") != std::string::npos) return GetBmsConfigSchema();
    return nullptr;
}

int GetConfigBySchema(const std::string& model, const config2::DeviceConfigImage& image, nlohmann::json& out) {
    const json* document = ConfigSchemaForModel(model);
    if (document == nullptr) return kSchemaModelUnknown;
    // A length beyond the data area would read past it.
    const uint32_t length = std::min(image.length, config2::kImageDataBytes);
    return DecodeConfigFromSchema(image.data.data(), static_cast<int>(length), *document, out);
}

int SetConfigBySchema(const std::string& model, const nlohmann::json& values, config2::DeviceConfigImage& image) {
    const json* document = ConfigSchemaForModel(model);
    if (document == nullptr) return kSchemaModelUnknown;
    std::vector<uint8_t> bytes;
    const int result = EncodeConfigFromSchema(*document, values, bytes);
    if (result != config2::ZORV_DI_OKAY) return result;
    // A cut image would drop parameters the request set; refuse it whole.
    const uint32_t capacity = std::min(image.capacity, config2::kImageDataBytes);
    if (bytes.size() > capacity) return config2::kImageTooSmall;
    std::copy(bytes.begin(), bytes.end(), image.data.begin());
    image.length = static_cast<uint32_t>(bytes.size());
    return config2::ZORV_DI_OKAY;
}

int DecodeConfigFromSchema(const uint8_t* data, int length, const nlohmann::json& document, nlohmann::json& out) {
    out.clear();
    if (data == nullptr || length < 0 || !image_format::HasHeader({data, static_cast<size_t>(length)})) {
        return kSchemaConfigInvalid;
    }
    try {
        return Decode(data, static_cast<size_t>(length), document, out);
    } catch (const json::exception&) {
        return kSchemaConfigInvalid;
    }
}

int EncodeConfigFromSchema(const nlohmann::json& document, const nlohmann::json& values, std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> encoded;
    try {
        const int result = Encode(document, values, encoded);
        if (result != config2::ZORV_DI_OKAY) return result;
    } catch (const json::exception&) {
        return kSchemaConfigInvalid;
    }
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    return config2::ZORV_DI_OKAY;
}

}  // namespace zorv::aldrith::diagnostics
