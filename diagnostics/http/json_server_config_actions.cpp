// Configuration read and write of the JSON front end. A device either describes its image by config
// groups or, when its entry says it uses a config schema, by the model's description document; the
// same choice decodes, encodes and compares.
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/config2/config_by_model.h"
#include "diagnostics/config2/configs_match.h"
#include "diagnostics/config2/schema/config_schema_codec.h"
#include "diagnostics/config2/schema/configs_match_by_schema.h"
#include "diagnostics/http/json_server.h"
#include "diagnostics/http/zorv_file.h"
#include "networking/bounded_json.h"

namespace zorv::aldrith::diagnostics {
namespace {

using config2::DeviceConfigImage;
using nlohmann::json;

bool UsesSchema(const ActionRequest& request) { return request.device.UsesConfigSchema != 0; }

int Decode(const ActionRequest& request, const DeviceConfigImage& image, json& document) {
    return UsesSchema(request) ? GetConfigBySchema(request.model, image, document)
                               : GetConfigByGroups(request.model, image, document);
}

int Encode(const ActionRequest& request, const json& document, DeviceConfigImage& image) {
    return UsesSchema(request) ? SetConfigBySchema(request.model, document, image)
                               : SetConfigByGroups(request.model, document, image);
}

// The groups of a description document cannot be paired by type and ordinal, so a schema-coded
// device is compared on the parameter records instead.
bool ReadBackMatches(const ActionRequest& request, const json& readBack, const json& written) {
    return UsesSchema(request) ? ConfigsMatchBySchema(request.model, readBack, written)
                               : ConfigsMatch(readBack, written);
}

// The document text: the named file under directory (its bytes kept in fileBytes),
// else the one file part of a completed multipart POST (a view into the body the request already
// holds and paid for).
std::optional<std::string_view> FindDocumentText(const ActionRequest& request, const std::string& directory,
                                                 std::optional<std::string>& fileBytes) {
    const auto file = request.query.find("file");
    if (file != request.query.end() && !file->second.empty()) {
        fileBytes = ReadZorvFile(file->second, directory);
        if (fileBytes) return std::string_view(*fileBytes);
    }
    if (request.isPost && request.body != nullptr) return UploadedZorvFile(request.body->View(), request.boundary);
    return std::nullopt;
}

}  // namespace

int JsonServer::GetConfig(ActionRequest& request, json& root, json&) {
    DeviceConfigImage image;
    json document;
    int result = devices_.GetConfigs(&request.device, &image);
    if (result == ZORV_DI_OKAY) result = Decode(request, image, document);
    root["Device"] = std::move(document);
    return result;
}

// A text that is not JSON, nests too deep or would take more memory than the request budget has
// left is answered as invalid JSON at once, without any "Device" member.
int JsonServer::SetConfig(ActionRequest& request, json& root, json&) {
    std::optional<std::string> fileBytes;
    const std::optional<std::string_view> text = FindDocumentText(request, fileDirectory_, fileBytes);
    if (!text) return ZORV_DI_NoConfigs;
    const std::string_view upToNul = text->substr(0, text->find('\0'));
    networking::BodyBudget& budget = request.budget != nullptr ? *request.budget : networking::BodyBudget::Process();
    networking::BoundedJson::Result parsed = networking::BoundedJson::Parse(upToNul, budget, request.peer);
    if (parsed.outcome != networking::BoundedJson::Outcome::kParsed) return ZORV_DI_InvalidJson;
    request.documentGrant = std::move(parsed.grant);
    json written = std::move(parsed.document);

    DeviceConfigImage image;
    int result = Encode(request, written, image);
    if (result != ZORV_DI_OKAY) {
        root["Device"] = std::move(written);
        return result;
    }
    DeviceConfigImage readBackImage;
    result = devices_.SetConfigs(&request.device, &image, &readBackImage);
    if (result != ZORV_DI_OKAY) {
        root["Device"] = std::move(written);
        return result;
    }
    json readBack;
    result = Decode(request, readBackImage, readBack);
    if (result == ZORV_DI_OKAY && !ReadBackMatches(request, readBack, written)) result = ZORV_DI_ConfigReadWriteMismatch;
    root["Device"] = std::move(readBack);
    return result;
}

}  // namespace zorv::aldrith::diagnostics
