#pragma once

#include <cstdint>

#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"

namespace zorv::aldrith::diagnostics {

// What the diagnostic receive stream lets through: kind 1 for every transport exchange (all
// manufacturer-4 frames of API parts 0xF000-0xFFC0, any device); the other kinds are the self-test's
// status-frame filters for one device of one type, named by the device class they serve.
enum DiagStreamKind : uint8_t {
    kStreamTransport = 1,
    kStreamPowerPanel = 2,
    kStreamPneumatics = 3,
    kStreamMorvo = 4,
    kStreamTirrelImu = 5,
    kStreamImuThroughController = 6,
    kStreamGantrel = 7,
    kStreamPellanTvk = 8,
    kStreamVortisk = 9,
    kStreamLumetta = 10,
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
    {kStreamTransport, 0x4F000, 0xFFF000, false},
    {kStreamPowerPanel, DiagStreamBase(protocol::DeviceFamilyId::kPowerPanel) | 0x1000, 0x1FFFF03F, true},
    {kStreamPneumatics, DiagStreamBase(protocol::DeviceFamilyId::kPneumatics) | 0x1400, 0x1FFFFF3F, true},
    {kStreamMorvo, DiagStreamBase(protocol::DeviceFamilyId::kMorvoQrk), protocol::arbid::kDeviceMask, true},
    {kStreamTirrelImu, DiagStreamBase(protocol::DeviceFamilyId::kTirrelImu), 0x1FFFC03F, true},
    {kStreamImuThroughController, DiagStreamBase(protocol::DeviceFamilyId::kMorvoQrk), 0x1FFFC03F, true},
    {kStreamGantrel, DiagStreamBase(protocol::DeviceFamilyId::kGantrel) | 0x1000, 0x1FFFF03F, true},
    {kStreamPellanTvk, DiagStreamBase(protocol::DeviceFamilyId::kPellanTvk), protocol::arbid::kDeviceMask, true},
    {kStreamVortisk, DiagStreamBase(protocol::DeviceFamilyId::kVortisk), 0x1FFFC03F, true},
    {kStreamLumetta, DiagStreamBase(protocol::DeviceFamilyId::kLumetta), 0x1FFFC03F, true},
};
// Every other kind, 0 included.
inline constexpr DiagStreamFilterRow kDiagStreamFallbackFilter = {0, protocol::arbid::kManufacturerBits,
                                                                   protocol::arbid::kManufacturerMask, false};

// Whether `kind` has a filter of its own (not the fallback) that lets the frames of one device of
// this device type through: what a self-test class of a family needs of its stream kind.
constexpr bool StreamKindServesDeviceType(uint8_t kind, uint8_t deviceType) {
    for (const DiagStreamFilterRow& row : kDiagStreamFilters) {
        if (row.kind != kind) continue;
        namespace arbid = protocol::arbid;
        const bool masksWholeType = arbid::DeviceTypeField(row.mask) == arbid::DeviceTypeField(arbid::kIdMask);
        return row.addsDeviceNumber && masksWholeType && arbid::DeviceTypeField(row.id) == deviceType;
    }
    return false;
}

constexpr DiagStreamFilter DiagStreamFilterFor(uint8_t kind, uint32_t deviceNumber) {
    DiagStreamFilterRow row = kDiagStreamFallbackFilter;
    for (const DiagStreamFilterRow& candidate : kDiagStreamFilters) {
        if (candidate.kind == kind) row = candidate;
    }
    return {row.addsDeviceNumber ? protocol::arbid::MakeId(row.id, 0, deviceNumber) : row.id, row.mask};
}

}  // namespace zorv::aldrith::diagnostics
