// Fuzzes the configuration model of every group-described model from both sides: the input as a
// JSON document (JSON -> image -> JSON) and as the data of a device config image (image -> JSON ->
// image). Besides the sanitizers, it checks the properties the diagnostics server relies on.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/config_by_model.h"
#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/configs_match.h"
#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/fields/utf8_text.h"
#include "protocol/device_families.h"

namespace {

using nlohmann::json;
using zorv::aldrith::diagnostics::ConfigsMatch;
using zorv::aldrith::diagnostics::GetConfigByGroups;
using zorv::aldrith::diagnostics::SetConfigByGroups;
namespace c2 = zorv::aldrith::diagnostics::config2;
namespace protocol = zorv::aldrith::protocol;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "config2 fuzz: %s\n", what);
    std::abort();
}

struct Model {
    std::string text;
    c2::ImageLayout layout;
};

// Every aggregate, through the by-model entry points the server calls: each family of the families
// table with a config model, found by its own model text.
std::vector<Model> ModelsOfTheFamilies() {
    std::vector<Model> models;
    for (const protocol::DeviceFamily& family : protocol::kDeviceFamilies) {
        if (family.configGroup == protocol::ConfigGroupKind::kNone) continue;
        models.push_back({std::string(family.modelText), family.ConfigImage()});
    }
    return models;
}
const std::vector<Model> kModels = ModelsOfTheFamilies();

// A document the groups produced is accepted back, prints, and its write verifies.
void RequireFaithfulWriteBack(const Model& model, const json& document) {
    (void)document.dump();  // throws (and aborts the run) on text that is not UTF-8
    c2::DeviceConfigImage stored;
    Require(SetConfigByGroups(model.text, document, stored) == c2::ZORV_DI_OKAY, "a produced document was refused");
    Require(stored.length == model.layout.bytes, "stored length");
    json readBack;
    Require(GetConfigByGroups(model.text, stored, readBack) == c2::ZORV_DI_OKAY, "reload failed");
    Require(ConfigsMatch(readBack, document), "a faithful write-back did not verify");
}

// Whether a decoded document shows a text of the image with U+FFFD: the image held bytes that are not
// UTF-8 there (a group may hold any bytes in a text field), which cannot be stored as they are shown.
bool ShowsReplacedText(const json& document) {
    return document.dump().find(c2::kReplacementCharacter) != std::string::npos;
}

void FuzzDocument(const Model& model, const json& document) {
    c2::DeviceConfigImage image;
    image.data.fill(0x5A);
    image.length = 0;
    const int set = SetConfigByGroups(model.text, document, image);
    Require(set == c2::ZORV_DI_OKAY || set == c2::ZORV_DI_InvalidJson, "unexpected set result");
    if (set != c2::ZORV_DI_OKAY) {
        Require(image.length == 0 && image.data[0] == 0x5A, "a refused document touched the image");
        return;
    }
    Require(image.length == model.layout.bytes, "stored length");
    json out;
    Require(GetConfigByGroups(model.text, image, out) == c2::ZORV_DI_OKAY, "get of a stored image failed");
    RequireFaithfulWriteBack(model, out);
    // Any pair of documents compares without throwing.
    (void)ConfigsMatch(out, document);
    (void)ConfigsMatch(document, out);
}

void FuzzImage(const Model& model, const uint8_t* data, size_t size) {
    c2::DeviceConfigImage image;
    std::memcpy(image.data.data(), data, std::min<size_t>(size, image.data.size()));
    image.length = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    json first;
    const int loaded = GetConfigByGroups(model.text, image, first);
    if (size < model.layout.bytes) {
        Require(loaded == c2::kImageTooSmall, "a short image was decoded");
        return;
    }
    Require(loaded == c2::ZORV_DI_OKAY, "get failed");
    // Writing the decoded document to a device and reading it back must verify, unless a text of
    // the image was not UTF-8.
    if (!ShowsReplacedText(first)) RequireFaithfulWriteBack(model, first);
    // Either way the document of a stored image survives any number of cycles.
    c2::DeviceConfigImage stored;
    Require(SetConfigByGroups(model.text, first, stored) == c2::ZORV_DI_OKAY, "a decoded document was refused");
    json second;
    Require(GetConfigByGroups(model.text, stored, second) == c2::ZORV_DI_OKAY, "get of a stored image failed");
    RequireFaithfulWriteBack(model, second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const json document = json::parse(data, data + size, nullptr, false);
    for (const Model& model : kModels) {
        if (!document.is_discarded()) FuzzDocument(model, document);
        FuzzImage(model, data, size);
    }
    return 0;
}
