#pragma once

// Layout of a 29-bit arbitration ID: device type (bits 24-28) | manufacturer (bits 16-23) |
// API part (bits 6-15: API class in bits 10-15, index in bits 6-9) | device number (bits 0-5).
// Every cut or composition of an ID field goes through these names. Header-only: the simulation
// libraries use it too.

#include <cstdint>

namespace zorv::aldrith::protocol::arbid {

inline constexpr int kApiIndexShift = 6;
inline constexpr int kApiClassShift = 10;
inline constexpr int kManufacturerShift = 16;
inline constexpr int kDeviceTypeShift = 24;

inline constexpr uint32_t kIdMask = 0x1FFFFFFF;
// A receive filter that takes one ID exactly: every bit of the word compared, 29-31 included.
inline constexpr uint32_t kExactIdFilterMask = 0xFFFFFFFF;
inline constexpr uint32_t kDeviceNumberMask = 0x3F;
inline constexpr uint32_t kApiMask = 0x0000FFC0;
inline constexpr uint32_t kApiIndexMask = 0x000003C0;  // bits 6-9: the index within an API class
inline constexpr uint32_t kApiClassMask = 0x0000FC00;  // bits 10-15
inline constexpr uint32_t kManufacturerMask = 0x00FF0000;
inline constexpr uint32_t kDeviceTypeMask = 0x1F000000;
inline constexpr uint32_t kFamilyMask = kDeviceTypeMask | kManufacturerMask;
// The fields that name one device, whatever API part it talks on.
inline constexpr uint32_t kDeviceMask = kFamilyMask | kDeviceNumberMask;
// An API part as the frame tables write it, with the manufacturer (0x41440).
inline constexpr uint32_t kManufacturerApiMask = kManufacturerMask | kApiMask;
// Everything above the API part, bits 29-31 of a wider word included.
inline constexpr uint32_t kAboveApiMask = ~(kApiMask | kDeviceNumberMask);

inline constexpr uint32_t kManufacturer = 4;
inline constexpr uint32_t kManufacturerBits = kManufacturer << kManufacturerShift;

constexpr uint32_t DeviceNumber(uint32_t id) { return id & kDeviceNumberMask; }
constexpr uint32_t ApiPart(uint32_t id) { return id & kApiMask; }
constexpr uint32_t ApiClass(uint32_t id) { return (id & kApiClassMask) >> kApiClassShift; }
constexpr uint32_t Manufacturer(uint32_t id) { return (id & kManufacturerMask) >> kManufacturerShift; }
constexpr uint32_t Family(uint32_t id) { return id & kFamilyMask; }
constexpr uint32_t DeviceTypeField(uint32_t id) { return (id & kDeviceTypeMask) >> kDeviceTypeShift; }

// The full ID of a frame of one device. The device number is kept to its six bits, so a number
// beyond 63 can never reach the API bits of the ID.
constexpr uint32_t MakeId(uint32_t familyBase, uint32_t apiPart, uint32_t deviceNumber) {
    return familyBase | apiPart | DeviceNumber(deviceNumber);
}

// The ID with its device number or API part replaced; the other fields stay as they are.
constexpr uint32_t WithDeviceNumber(uint32_t id, uint32_t deviceNumber) {
    return (id & ~kDeviceNumberMask) | DeviceNumber(deviceNumber);
}
constexpr uint32_t WithApiPart(uint32_t id, uint32_t apiPart) { return (id & ~kApiMask) | ApiPart(apiPart); }

// The device-type bits of an ID alone (0x15000000 for type 0x15), without the manufacturer.
constexpr uint32_t DeviceTypeBits(uint32_t deviceType) { return (deviceType << kDeviceTypeShift) & kDeviceTypeMask; }

// A family base (device type and manufacturer 4) such as 0x02040000.
constexpr uint32_t FamilyBase(uint32_t deviceType) { return DeviceTypeBits(deviceType) | kManufacturerBits; }

// The API class (0-63) or the index within a class (0-15) as bits of an API part, without the
// manufacturer; a value too wide for its field is cut to it.
constexpr uint32_t ApiClassPart(uint32_t apiClass) { return (apiClass << kApiClassShift) & kApiClassMask; }
constexpr uint32_t ApiIndexPart(uint32_t index) { return (index << kApiIndexShift) & kApiIndexMask; }

// The ID with its API class replaced; the API index and the other fields stay as they are.
constexpr uint32_t WithApiClassPart(uint32_t id, uint32_t apiClassPart) {
    return (id & ~kApiClassMask) | (apiClassPart & kApiClassMask);
}

// The top `apiBits` bits (0-10) of the API part: a filter that compares them lets a run of API
// classes (4 bits: four classes) or of indices within one class (8 bits: four indices) through.
constexpr uint32_t ApiPrefixMask(int apiBits) {
    return kApiMask & ~((uint32_t{1} << (kManufacturerShift - apiBits)) - 1);
}
// One device (type, manufacturer, number) and the top `apiBits` bits of its API part.
constexpr uint32_t DeviceAndApiPrefixMask(int apiBits) { return kDeviceMask | ApiPrefixMask(apiBits); }

}  // namespace zorv::aldrith::protocol::arbid
