// The device commands of the JSON front end: blink, calibration, factory default, set ID, set name
// and the mount-pose calibration frame.
#include <array>
#include <cctype>
#include <sstream>
#include <string>

#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/http/json_server.h"
#include "protocol/arbitration_id.h"
#include "protocol/tirrel_imu_frames.h"

namespace zorv::aldrith::diagnostics {
namespace {

using nlohmann::json;

// A blink that the device acknowledged comes back as 1; the tool is told it went well.
constexpr int kBlinkAcknowledged = 1;
constexpr uint8_t kBlinkOn = 1;

// The mount-pose calibration frame of the IMU, byte 0 = 1.
constexpr std::array<uint8_t, 8> kMountPoseCalibrationData = {0x01, 0, 0, 0, 0, 0, 0, 0};

// An unsigned decimal query value; absent or not a number reads as 0, as the standard
// extraction gives it.
uint32_t QueryGetUnsigned(const QueryMap& query, const std::string& key) {
    const auto found = query.find(key);
    if (found == query.end()) return 0;
    std::istringstream in(found->second);
    uint32_t value = 0;
    in >> value;
    return value;
}

std::string QueryGetText(const QueryMap& query, const std::string& key) {
    const auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
}

uint8_t ListedNumber(const ActionRequest& request) { return static_cast<uint8_t>(request.id & 0xFF); }

}  // namespace

int JsonServer::Blink(ActionRequest& request, json&, json&) {
    const int result = devices_.Blink(&request.device, kBlinkOn);
    return result == kBlinkAcknowledged ? ZORV_DI_OKAY : result;
}

int JsonServer::EnterCalibration(ActionRequest& request, json&, json&) {
    return devices_.EnterCalibration(&request.device, QueryGetUnsigned(request.query, "caltype"));
}

int JsonServer::FactoryDefault(ActionRequest& request, json&, json&) {
    return devices_.FactoryDefault(&request.device);
}

// The list keeps the device under its old number until the next refresh; the updated entry
// replaces it at once so that the tool finds it by its new number.
int JsonServer::SetId(ActionRequest& request, json& root, json&) {
    const uint32_t newId = QueryGetUnsigned(request.query, "newid");
    const int result = devices_.SetId(&request.device, newId);
    UpdateDevice(request.model, ListedNumber(request), &request.device);
    root["NewID"] = newId;
    return result;
}

int JsonServer::SetName(ActionRequest& request, json& root, json&) {
    const std::string newName = QueryGetText(request.query, "newname");
    const int result = devices_.SetName(&request.device, newName.c_str());
    UpdateDevice(request.model, ListedNumber(request), &request.device);
    root["NewName"] = newName;
    return result;
}

// Only the device number enters the ID: a larger id would reach other frames or devices.
int JsonServer::CalibrateMountPose(ActionRequest& request, json&, json&) {
    std::string bus = request.canbus;
    for (char& c : bus) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    namespace imu = protocol::tirrel_imu;
    const uint32_t arbId =
        protocol::arbid::MakeId(imu::kFamilyBase, imu::api::kMountPoseCalibration, static_cast<uint32_t>(request.id));
    const int sent = port_.SendNow(arbId, kMountPoseCalibrationData.data(), kMountPoseCalibrationData.size(), bus);
    return sent == 0 ? ZORV_DI_OKAY : ZORV_DI_CouldNotSendCanFrame;
}

}  // namespace zorv::aldrith::diagnostics
