// Fuzzes the schema-coded config codec from both sides: the input as a "setconfig" request
// (JSON -> image -> JSON) and as a device's image (image -> JSON -> image), through both
// description documents. Besides the sanitizers it checks the properties "getconfig" and
// "setconfig" rely on: results are 0 or -2 only, a refused encode appends nothing, what was
// encoded decodes and re-encodes to the same bytes, and a faithful write-back verifies.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/schema/config_schema_codec.h"
#include "diagnostics/config2/schema/configs_match_by_schema.h"
#include "fuzz/fuzz_support.h"

namespace {

using nlohmann::json;
namespace diag = zorv::aldrith::diagnostics;
namespace c2 = zorv::aldrith::diagnostics::config2;

void Require(bool condition, const char* what) { fuzz_support::Require(condition, "config_schema", what); }

const char* const kModels[] = {"tirrel 2", "battery management system"};

// An image the encoder made decodes to an answer that encodes to the same image and verifies.
void RequireStable(const std::string& model, const std::vector<uint8_t>& bytes) {
    const json& document = *diag::ConfigSchemaForModel(model);
    json decoded;
    Require(diag::DecodeConfigFromSchema(bytes.data(), static_cast<int>(bytes.size()), document, decoded) == 0,
            "an encoded image did not decode");
    std::vector<uint8_t> again;
    Require(diag::EncodeConfigFromSchema(document, decoded, again) == 0, "a decoded answer was refused");
    Require(again == bytes, "decode then encode changed the image");
    Require(diag::ConfigsMatchBySchema(model, decoded, decoded), "an answer does not match itself");
}

void FuzzRequest(const json& request) {
    for (const char* model : kModels) {
        std::vector<uint8_t> bytes{0x5A};
        const int encoded = diag::EncodeConfigFromSchema(*diag::ConfigSchemaForModel(model), request, bytes);
        Require(encoded == 0 || encoded == diag::kSchemaConfigInvalid, "unexpected encode result");
        if (encoded != 0) {
            Require(bytes.size() == 1, "a refused encode appended bytes");
            continue;
        }
        bytes.erase(bytes.begin());
        Require(bytes.size() >= 10 && (bytes.size() - 4) % 6 == 0, "encoded size");
        RequireStable(model, bytes);

        c2::DeviceConfigImage image;
        Require(diag::SetConfigBySchema(model, request, image) == 0, "set refused what encode took");
        json readBack;
        Require(diag::GetConfigBySchema(model, image, readBack) == 0, "get of a set image failed");
        Require(diag::ConfigsMatchBySchema(model, readBack, request), "a faithful write-back did not verify");
    }
}

void FuzzImage(const uint8_t* data, size_t size) {
    c2::DeviceConfigImage image;
    for (size_t i = 0; i < size && i < image.data.size(); ++i) image.data[i] = data[i];
    // Lengths beyond the data area are clamped, never read past.
    image.length = static_cast<uint32_t>(size > 0 ? size * 7 : 0);
    for (const char* model : kModels) {
        json out;
        const int decoded = diag::GetConfigBySchema(model, image, out);
        Require(decoded == 0 || decoded == diag::kSchemaConfigInvalid, "unexpected decode result");
        if (decoded != 0) continue;
        std::vector<uint8_t> bytes;
        const int encoded = diag::EncodeConfigFromSchema(*diag::ConfigSchemaForModel(model), out, bytes);
        Require(encoded == 0 || encoded == diag::kSchemaConfigInvalid, "unexpected re-encode result");
        if (encoded == 0) RequireStable(model, bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const json request = json::parse(data, data + size, nullptr, false);
    if (!request.is_discarded()) FuzzRequest(request);
    FuzzImage(data, size);
    return 0;
}
