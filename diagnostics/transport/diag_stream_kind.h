#pragma once

#include <cstdint>

#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"
#include "protocol/diag_transport.h"
#include "protocol/pneumatics_frames.h"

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

// The status filters let one device's frames through, with the top bits of their API part: API
// classes 0-15, classes 4-7, or indices 0-3 of class 5; or every API part.
using protocol::diag::status_stream::kAnyApi;
using protocol::diag::status_stream::kClass4;
using protocol::diag::status_stream::kClasses0To15;
using protocol::diag::status_stream::kClasses4To7;
using protocol::diag::status_stream::kFourIndicesOfAClass;

inline constexpr DiagStreamFilterRow kDiagStreamFilters[] = {
    {kStreamTransport, protocol::diag::kTransportStreamId, protocol::diag::kTransportStreamMask, false},
    {kStreamPowerPanel, DiagStreamBase(protocol::DeviceFamilyId::kPowerPanel) | kClass4, kClasses4To7, true},
    {kStreamPneumatics, DiagStreamBase(protocol::DeviceFamilyId::kPneumatics) | protocol::vxm::api::kStatus,
     kFourIndicesOfAClass, true},
    {kStreamMorvo, DiagStreamBase(protocol::DeviceFamilyId::kMorvoQrk), kAnyApi, true},
    {kStreamTirrelImu, DiagStreamBase(protocol::DeviceFamilyId::kTirrelImu), kClasses0To15, true},
    {kStreamImuThroughController, DiagStreamBase(protocol::DeviceFamilyId::kMorvoQrk), kClasses0To15, true},
    {kStreamGantrel, DiagStreamBase(protocol::DeviceFamilyId::kGantrel) | kClass4, kClasses4To7, true},
    {kStreamPellanTvk, DiagStreamBase(protocol::DeviceFamilyId::kPellanTvk), kAnyApi, true},
    {kStreamVortisk, DiagStreamBase(protocol::DeviceFamilyId::kVortisk), kClasses0To15, true},
    {kStreamLumetta, DiagStreamBase(protocol::DeviceFamilyId::kLumetta), kClasses0To15, true},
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
