#pragma once

// The frames every simulated device on the bus shares: the robot-enable frame and the parameter
// protocol's API parts. Each family's own frames, with their layouts, periods and scramble-selector
// positions, are rows of its table in the protocol layer (protocol/mot_controller_frames.h).

#include <cstdint>

#include "protocol/common_frames.h"
#include "protocol/mot_controller_frames.h"

namespace zorv::aldrith::sim::frames {

// The robot-enable frame every device on the bus hears (its layout: protocol/common_frames.h).
inline constexpr uint32_t kRobotEnableId = protocol::common_frames::kRobotEnableId;

// API parts (manufacturer bits included) shared by the devices that speak the parameter protocol.
namespace mc_api = protocol::mot_controller::api;
inline constexpr uint32_t kResetStatusApi = mc_api::kResetStatus;
inline constexpr uint32_t kFirmwareVersionApi = mc_api::kFirmwareVersion;
inline constexpr uint32_t kParamRequestApi = mc_api::kParamRequest;
inline constexpr uint32_t kParamResponseApi = mc_api::kParamResponse;
inline constexpr uint32_t kParamSetApi = mc_api::kParamSet;

// The firmware-version frame goes out at this period until the host says it has read it.
inline constexpr uint32_t kFirmwareVersionPeriodMs = protocol::mot_controller::kFirmwareVersionPeriodMs;

// Where a family puts the frames of the common protocol: every family that speaks it uses the same
// layouts under API parts of its own.
struct ProtocolApiParts {
    uint32_t resetStatus;
    uint32_t firmwareVersion;
    uint32_t paramRequest;
    uint32_t paramResponse;
    uint32_t paramSet;
    uint32_t firmwareVersionPeriodMs;
};

inline constexpr ProtocolApiParts kMotorControllerProtocolApi{kResetStatusApi,   kFirmwareVersionApi,
                                                              kParamRequestApi,  kParamResponseApi,
                                                              kParamSetApi,      kFirmwareVersionPeriodMs};

}  // namespace zorv::aldrith::sim::frames
