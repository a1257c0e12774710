#pragma once

// Layout of a 29-bit arbitration ID: device type (bits 24-28) | manufacturer (bits 16-23) |
// API part (bits 6-15) | device number (bits 0-5). Header-only: the simulation libraries use it too.

#include <cstdint>

namespace zorv::aldrith::protocol::arbid {

inline constexpr uint32_t kIdMask = 0x1FFFFFFF;
inline constexpr uint32_t kFamilyMask = 0x1FFF0000;  // device type and manufacturer
inline constexpr uint32_t kApiMask = 0x0000FFC0;
inline constexpr uint32_t kDeviceNumberMask = 0x3F;
inline constexpr uint32_t kManufacturer = 4;

constexpr uint32_t DeviceNumber(uint32_t id) { return id & kDeviceNumberMask; }
constexpr uint32_t ApiPart(uint32_t id) { return id & kApiMask; }
// The API class: the upper six bits of the API part.
constexpr uint32_t ApiClass(uint32_t id) { return (id >> 10) & 63; }
constexpr uint32_t Family(uint32_t id) { return id & kFamilyMask; }
constexpr uint32_t DeviceTypeField(uint32_t id) { return (id >> 24) & 0x1F; }

// A family base (device type and manufacturer 4) such as 0x02040000.
constexpr uint32_t FamilyBase(uint32_t deviceType) { return ((deviceType & 0x1F) << 24) | (kManufacturer << 16); }

}  // namespace zorv::aldrith::protocol::arbid
