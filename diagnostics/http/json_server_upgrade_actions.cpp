// The field-upgrade actions of the JSON front end: "fieldupgrade" claims the one upgrade, then in its
// turn hands a firmware file (a file in the search directory, else the one file part of a multipart
// body) to the backend, and "progress" reads how far the running upgrade is without waiting for it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/http/json_server.h"
#include "diagnostics/http/zorv_file.h"

namespace zorv::aldrith::diagnostics {
namespace {

using nlohmann::json;

// Room the backend has for its message, terminating NUL included.
constexpr uint32_t kUpgradeMessageCapacity = 255;

int RunUpgrade(DeviceOperations& devices, DeviceEntry& device, std::string_view bytes, json& root) {
    char message[kUpgradeMessageCapacity] = {};
    const int result = devices.FieldUpgrade(&device, reinterpret_cast<const uint8_t*>(bytes.data()),
                                            static_cast<uint32_t>(bytes.size()), message, kUpgradeMessageCapacity);
    root["UpdateMessage"] = std::string(message);
    return result;
}

}  // namespace

// Another request's upgrade (in progress, or claimed and not yet begun) refuses this one.
int JsonServer::ClaimUpgrade(ActionRequest& request, json& root, json&) {
    uint32_t percent = 0;
    bool inProgress = false;
    devices_.GetUpgradeProgress(percent, inProgress);
    if (!inProgress) request.upgradeClaim = upgradeClaim_.TryTake();
    if (request.upgradeClaim) return ZORV_DI_OKAY;
    root["UpdateMessage"] = "Already Firmware Updating";
    root["Path"] = "";
    root["Size"] = "";
    return ZORV_DI_TaskIsBusy;
}

int JsonServer::FieldUpgrade(ActionRequest& request, json& root, json&) {
    const auto key = request.query.find("file");
    const std::string name = key == request.query.end() ? std::string() : key->second;
    const std::string path = fileDirectory_ + name;
    // Only a plain name of a small regular file is read; anything else counts as no file.
    if (const std::optional<std::string> file = name.empty() ? std::nullopt : ReadZorvFile(name, fileDirectory_)) {
        const int result = RunUpgrade(devices_, request.device, *file, root);
        root["Path"] = path;
        root["Size"] = static_cast<int64_t>(file->size());
        return result;
    }

    if (request.isPost && request.body != nullptr && !request.body->empty()) {
        const uint64_t announced = request.body->size();
        const std::optional<std::string_view> part = UploadedZorvFile(request.body->View(), request.boundary);
        if (!part) {
            root["UpdateMessage"] = "More than one file was uploaded";
            root["Path"] = path;
            root["Size"] = announced;
            return ZORV_DI_MoreThanOneFile;
        }
        const int result = RunUpgrade(devices_, request.device, *part, root);
        root["Path"] = path;
        root["Size"] = announced;
        return result;
    }

    root["UpdateMessage"] = "No QFW to flash";
    root["Path"] = path;
    root["Size"] = 0;
    return ZORV_DI_NoQfwFile;
}

int JsonServer::Progress(ActionRequest&, json& root, json&) {
    uint32_t percent = 0;
    bool inProgress = false;
    devices_.GetUpgradeProgress(percent, inProgress);
    root["Progress"] = static_cast<int>(percent);
    return inProgress ? ZORV_DI_OKAY : ZORV_DI_NotUpdating;
}

}  // namespace zorv::aldrith::diagnostics
