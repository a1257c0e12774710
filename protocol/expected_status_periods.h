#pragma once

// How often each status frame is expected to arrive: the receive cache's table of (canonical ID,
// period) pairs. A canonical ID has its device number dropped; a motor controller's frames (device
// types 1 and 2) have their device type cleared too, and the frames of an IMU reached through a motor
// controller (API classes 3, 7 and 8 under a controller's type) are folded into the IMU's on-bus
// device type. Header-only: the platform's receive cache reads it.

#include <algorithm>
#include <array>
#include <cstdint>

#include "protocol/arbitration_id.h"
#include "protocol/tirrel_imu_frames.h"

namespace zorv::aldrith::protocol::expected_periods {

struct ExpectedPeriod {
    uint32_t canonicalId;
    uint8_t periodMs;  // 0: no expectation
};

// Sorted by ID for a binary search.
inline constexpr std::array<ExpectedPeriod, 42> kExpectedPeriods = {{
    // Motor controllers (device type cleared).
    {0x000401C0, 10},
    {0x00041440, 20},
    {0x00041480, 160},
    {0x000414C0, 160},
    {0x00041540, 0},
    {0x00041580, 0},
    {0x000415C0, 160},
    {0x00041600, 0},
    {0x00041640, 160},
    {0x00041680, 250},
    {0x000416C0, 250},
    {0x00041700, 160},
    {0x00041740, 250},
    {0x00041780, 160},
    {0x00041800, 0},
    {0x00041C00, 160},
    // IO boards.
    {0x03041400, 100},
    {0x03041440, 10},
    {0x03041480, 100},
    {0x030414C0, 100},
    {0x03041500, 100},
    {0x03041540, 100},
    {0x03041580, 0},
    {0x030415C0, 0},
    {0x03041600, 0},
    // IMUs.
    {0x15040C40, 0},
    {0x15040CC0, 20},
    {0x15040D40, 0},
    {0x15041C40, 100},
    {0x15041CC0, 100},
    {0x15041D40, 100},
    {0x15042000, 100},
    {0x15042040, 100},
    {0x15042080, 100},
    {0x150420C0, 0},
    {0x15042100, 0},
    {0x15042140, 10},
    {0x15042180, 0},
    {0x150421C0, 0},
    {0x15042200, 10},
    {0x15042240, 100},
    {0x15042280, 20},
}};

static_assert(std::is_sorted(kExpectedPeriods.begin(), kExpectedPeriods.end(),
                             [](const ExpectedPeriod& a, const ExpectedPeriod& b) {
                                 return a.canonicalId < b.canonicalId;
                             }),
              "the expected-period table must be sorted by ID");

// What a canonical ID keeps of a frame's ID: everything but the device number, and for a motor
// controller's frame only manufacturer and API part.
inline constexpr uint32_t kCanonicalMask = arbid::kIdMask & ~arbid::kDeviceNumberMask;
inline constexpr uint32_t kMotorControllerCanonicalMask = arbid::kManufacturerApiMask;

// The API classes under a motor controller's type that carry the frames of an IMU on its data port,
// and the device type they are listed under.
inline constexpr uint32_t kImuThroughControllerClasses[] = {3, 7, 8};
inline constexpr uint32_t kImuFoldedTypeBits = tirrel_imu::kOnBusDeviceTypeBits;

constexpr bool IsImuThroughControllerClass(uint32_t apiClass) {
    return std::find(std::begin(kImuThroughControllerClasses), std::end(kImuThroughControllerClasses), apiClass) !=
           std::end(kImuThroughControllerClasses);
}

}  // namespace zorv::aldrith::protocol::expected_periods
