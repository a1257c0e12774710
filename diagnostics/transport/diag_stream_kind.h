#pragma once

#include <cstdint>

#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"

namespace zorv::aldrith::diagnostics {

// What the diagnostic receive stream lets through: kind 1 for every transport exchange (all
// manufacturer-4 frames of API parts 0xF000-0xFFC0, any device); the other kinds are the self-test's
// status-frame filters for one device of one type.
enum DiagStreamKind : uint8_t {
    kStreamTransport = 1,
};

struct DiagStreamFilter {
    uint32_t id;
    uint32_t mask;
};

struct DiagStreamFilterRow {
    uint8_t kind;
    uint32_t id;  // the device number is ORed in unless addsDeviceNumber is false
    uint32_t mask;
    bool addsDeviceNumber;
};

// A family's ID base in the families table.
constexpr uint32_t DiagStreamBase(protocol::DeviceFamilyId family) { return protocol::FamilyRow(family).FamilyBase(); }

inline constexpr DiagStreamFilterRow kDiagStreamFilters[] = {
    {1, 0x4F000, 0xFFF000, false},
    {2, DiagStreamBase(protocol::DeviceFamilyId::kPowerPanel) | 0x1000, 0x1FFFF03F, true},
    {3, DiagStreamBase(protocol::DeviceFamilyId::kPneumatics) | 0x1400, 0x1FFFFF3F, true},
    {4, DiagStreamBase(protocol::DeviceFamilyId::kMorvoQrk), protocol::arbid::kDeviceMask, true},
    {5, DiagStreamBase(protocol::DeviceFamilyId::kTirrelImu), 0x1FFFC03F, true},
    {6, DiagStreamBase(protocol::DeviceFamilyId::kMorvoQrk), 0x1FFFC03F, true},
    {7, DiagStreamBase(protocol::DeviceFamilyId::kGantrel) | 0x1000, 0x1FFFF03F, true},
    {8, DiagStreamBase(protocol::DeviceFamilyId::kPellanTvk), protocol::arbid::kDeviceMask, true},
    {9, DiagStreamBase(protocol::DeviceFamilyId::kVortisk), 0x1FFFC03F, true},
    {10, DiagStreamBase(protocol::DeviceFamilyId::kLumetta), 0x1FFFC03F, true},
};
// Every other kind, 0 included.
inline constexpr DiagStreamFilterRow kDiagStreamFallbackFilter = {0, protocol::arbid::kManufacturerBits,
                                                                   protocol::arbid::kManufacturerMask, false};

constexpr DiagStreamFilter DiagStreamFilterFor(uint8_t kind, uint32_t deviceNumber) {
    DiagStreamFilterRow row = kDiagStreamFallbackFilter;
    for (const DiagStreamFilterRow& candidate : kDiagStreamFilters) {
        if (candidate.kind == kind) row = candidate;
    }
    return {row.addsDeviceNumber ? protocol::arbid::MakeId(row.id, 0, deviceNumber) : row.id, row.mask};
}

}  // namespace zorv::aldrith::diagnostics
