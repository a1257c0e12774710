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
#include "protocol/device_families.h"
#include "protocol/tirrel_imu_frames.h"

namespace zorv::aldrith::protocol::expected_periods {

struct ExpectedPeriod {
    uint32_t canonicalId;
    uint8_t periodMs;  // 0: no expectation
};

// A canonical ID: the family base from the families table with the frame's API part. A motor
// controller's keeps the manufacturer bits alone.
constexpr uint32_t MotorController(uint32_t apiPart) { return arbid::kManufacturerBits | apiPart; }
constexpr uint32_t IoBoard(uint32_t apiPart) { return FamilyRow(DeviceFamilyId::kGantrel).FamilyBase() | apiPart; }
constexpr uint32_t Imu(uint32_t apiPart) { return FamilyRow(DeviceFamilyId::kTirrelImu).FamilyBase() | apiPart; }

// Sorted by ID for a binary search.
inline constexpr std::array<ExpectedPeriod, 42> kExpectedPeriods = {{
    // Motor controllers (device type cleared).
    {MotorController(0x01C0), 10},
    {MotorController(0x1440), 20},
    {MotorController(0x1480), 160},
    {MotorController(0x14C0), 160},
    {MotorController(0x1540), 0},
    {MotorController(0x1580), 0},
    {MotorController(0x15C0), 160},
    {MotorController(0x1600), 0},
    {MotorController(0x1640), 160},
    {MotorController(0x1680), 250},
    {MotorController(0x16C0), 250},
    {MotorController(0x1700), 160},
    {MotorController(0x1740), 250},
    {MotorController(0x1780), 160},
    {MotorController(0x1800), 0},
    {MotorController(0x1C00), 160},
    // IO boards.
    {IoBoard(0x1400), 100},
    {IoBoard(0x1440), 10},
    {IoBoard(0x1480), 100},
    {IoBoard(0x14C0), 100},
    {IoBoard(0x1500), 100},
    {IoBoard(0x1540), 100},
    {IoBoard(0x1580), 0},
    {IoBoard(0x15C0), 0},
    {IoBoard(0x1600), 0},
    // IMUs.
    {Imu(0x0C40), 0},
    {Imu(0x0CC0), 20},
    {Imu(0x0D40), 0},
    {Imu(0x1C40), 100},
    {Imu(0x1CC0), 100},
    {Imu(0x1D40), 100},
    {Imu(0x2000), 100},
    {Imu(0x2040), 100},
    {Imu(0x2080), 100},
    {Imu(0x20C0), 0},
    {Imu(0x2100), 0},
    {Imu(0x2140), 10},
    {Imu(0x2180), 0},
    {Imu(0x21C0), 0},
    {Imu(0x2200), 10},
    {Imu(0x2240), 100},
    {Imu(0x2280), 20},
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
inline constexpr uint32_t kImuThroughControllerClasses[] = {arbid::ApiClass(tirrel_imu::api::kRawMagnetometer),
                                                            arbid::ApiClass(tirrel_imu::api::kRawGyro),
                                                            arbid::ApiClass(tirrel_imu::api::kGeneralStatus)};
inline constexpr uint32_t kImuFoldedTypeBits = tirrel_imu::kOnBusDeviceTypeBits;

constexpr bool IsImuThroughControllerClass(uint32_t apiClass) {
    return std::find(std::begin(kImuThroughControllerClasses), std::end(kImuThroughControllerClasses), apiClass) !=
           std::end(kImuThroughControllerClasses);
}

}  // namespace zorv::aldrith::protocol::expected_periods
