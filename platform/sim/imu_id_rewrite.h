#pragma once

// An IMU reached through a motor controller's data port answers under the controller's IDs. The
// engine maps some API classes between the controller family (0x0204xxxx) and the IMU family
// (0x1504xxxx) for the device numbers created as that kind.

#include <cstdint>

#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"
#include "protocol/tirrel_imu_frames.h"

namespace zorv::aldrith::platform::imu_rewrite {

inline constexpr uint32_t kControllerBase = protocol::FamilyRow(protocol::DeviceFamilyId::kMorvoQrk).FamilyBase();
inline constexpr uint32_t kImuBase = protocol::FamilyRow(protocol::DeviceFamilyId::kTirrelImu).FamilyBase();
// The IMU's API classes that travel under the controller's IDs.
constexpr bool AppliesToApiClass(uint32_t id) {
    for (const uint32_t apiClass : protocol::tirrel_imu::kThroughControllerApiClasses) {
        if (protocol::arbid::ApiClass(id) == apiClass) return true;
    }
    return false;
}

// The API part and device number an ID keeps when it moves to the other family.
inline constexpr uint32_t kKeptBits = protocol::arbid::kApiMask | protocol::arbid::kDeviceNumberMask;

// Robot side to device side: 0x0204xxxx -> 0x1504xxxx when the rewrite applies.
constexpr uint32_t RobotToDevice(uint32_t id, bool deviceNumberIsThroughController) {
    if (!deviceNumberIsThroughController || !AppliesToApiClass(id) || (id & ~kKeptBits) != kControllerBase) return id;
    return (id & kKeptBits) | kImuBase;
}

// Device side to robot side: 0x1504xxxx -> 0x0204xxxx when the rewrite applies.
constexpr uint32_t DeviceToRobot(uint32_t id, bool deviceNumberIsThroughController) {
    if (!deviceNumberIsThroughController || !AppliesToApiClass(id) || (id & ~kKeptBits) != kImuBase) return id;
    return (id & kKeptBits) | kControllerBase;
}

}  // namespace zorv::aldrith::platform::imu_rewrite
