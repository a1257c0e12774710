#pragma once

// An IMU reached through a motor controller's data port answers under the controller's IDs. The
// engine maps some API classes between the controller family (0x0204xxxx) and the IMU family
// (0x1504xxxx) for the device numbers created as that kind.

#include <cstdint>

namespace zorv::aldrith::platform::imu_rewrite {

inline constexpr uint32_t kControllerUpper = 0x0204;
inline constexpr uint32_t kImuUpper = 0x1504;
// API classes 3, 7, 8, 10 and 11.
inline constexpr uint64_t kRewrittenApiClasses = 0xD88;

constexpr bool AppliesToApiClass(uint32_t id) { return ((kRewrittenApiClasses >> ((id >> 10) & 63)) & 1) != 0; }

// Robot side to device side: 0x0204xxxx -> 0x1504xxxx when the rewrite applies.
constexpr uint32_t RobotToDevice(uint32_t id, bool deviceNumberIsThroughController) {
    if (!deviceNumberIsThroughController || !AppliesToApiClass(id) || (id >> 16) != kControllerUpper) return id;
    return (id & 0xFFFF) | (kImuUpper << 16);
}

// Device side to robot side: 0x1504xxxx -> 0x0204xxxx when the rewrite applies.
constexpr uint32_t DeviceToRobot(uint32_t id, bool deviceNumberIsThroughController) {
    if (!deviceNumberIsThroughController || !AppliesToApiClass(id) || (id >> 16) != kImuUpper) return id;
    return (id & 0xFFFF) | (kControllerUpper << 16);
}

}  // namespace zorv::aldrith::platform::imu_rewrite
