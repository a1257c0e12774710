// Fuzzes the configuration model from both sides: the input as a JSON document (JSON -> image ->
// JSON) and as the data of a device config image (image -> JSON -> image). Besides the sanitizers,
// it checks the properties the diagnostics server relies on.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/configs_match.h"
#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/motor_controller_group.h"

namespace {

using nlohmann::json;
using zorv::aldrith::diagnostics::ConfigsMatch;
namespace c2 = zorv::aldrith::diagnostics::config2;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "config2 fuzz: %s\n", what);
    std::abort();
}

const char* const kModels[] = {"morvo qrk", "pellan tvk"};

// A document the group produced is always accepted back.
void RequireAccepted(const json& document) {
    c2::MotorControllerGroup group;
    Require(group.FromJson(document) == c2::ZORV_DI_OKAY, "a produced document was refused");
}

void FuzzDocument(const json& document) {
    c2::MotorControllerGroup group;
    const int read = group.FromJson(document);
    Require(read == c2::ZORV_DI_OKAY || read == c2::ZORV_DI_InvalidJson, "unexpected FromJson result");

    c2::DeviceConfigImage image;
    Require(group.StoreToImage(image) == c2::ZORV_DI_OKAY, "store into a full-size image failed");
    Require(image.length == c2::kMotorControllerImage.bytes, "stored length");
    c2::MotorControllerGroup reloaded;
    Require(reloaded.LoadFromImage(image) == c2::ZORV_DI_OKAY, "load of a stored image failed");
    for (const char* model : kModels) {
        json out;
        Require(reloaded.ToJson(model, out) == c2::ZORV_DI_OKAY, "ToJson failed");
        RequireAccepted(out);
        // Any pair of documents compares without throwing.
        (void)ConfigsMatch(out, document);
        (void)ConfigsMatch(document, out);
    }
}

void FuzzImage(const uint8_t* data, size_t size) {
    c2::DeviceConfigImage image;
    std::memcpy(image.data.data(), data, std::min<size_t>(size, image.data.size()));
    image.length = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    c2::MotorControllerGroup group;
    const int loaded = group.LoadFromImage(image);
    if (size < c2::kMotorControllerImage.bytes) {
        Require(loaded == c2::kImageTooSmall, "a short image was decoded");
        return;
    }
    Require(loaded == c2::ZORV_DI_OKAY, "load failed");
    json first;
    Require(group.ToJson("morvo qrk", first) == c2::ZORV_DI_OKAY, "ToJson failed");

    // Writing the decoded document to a device and reading it back must verify.
    c2::MotorControllerGroup written;
    Require(written.FromJson(first) == c2::ZORV_DI_OKAY, "a decoded document was refused");
    c2::DeviceConfigImage stored;
    Require(written.StoreToImage(stored) == c2::ZORV_DI_OKAY, "store failed");
    c2::MotorControllerGroup readBack;
    Require(readBack.LoadFromImage(stored) == c2::ZORV_DI_OKAY, "reload failed");
    json second;
    Require(readBack.ToJson("morvo qrk", second) == c2::ZORV_DI_OKAY, "second ToJson failed");
    Require(ConfigsMatch(second, first), "a faithful write-back did not verify");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const json document = json::parse(data, data + size, nullptr, false);
    if (!document.is_discarded()) FuzzDocument(document);
    FuzzImage(data, size);
    return 0;
}
