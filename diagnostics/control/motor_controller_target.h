#pragma once

#include <cstdint>

#include "protocol/arbitration_id.h"
#include "protocol/mot_controller_frames.h"

namespace zorv::aldrith::diagnostics {

// Only the two motor-controller device types (ID bits 24-28) can be driven or plotted.
constexpr bool IsMotorControllerId(uint32_t keyId) {
    const uint32_t type = protocol::arbid::DeviceTypeField(keyId);
    return type == 1 || type == 2;
}

// The diagnostic control frame's ID for a device: its type and number, manufacturer 4, API part
// 0x200. The plotter listens on the same ID's type, manufacturer and number.
constexpr uint32_t DiagnosticControlId(uint32_t keyId) {
    return (keyId & ~protocol::arbid::kManufacturerApiMask) | protocol::mot_controller::api::kDiagnosticControl;
}

}  // namespace zorv::aldrith::diagnostics
