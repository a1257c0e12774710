#pragma once

#include <cstdint>

namespace zorv::aldrith::diagnostics {

// What the diagnostic receive stream lets through: kind 1 for every transport exchange (all
// manufacturer-4 frames of API parts 0xF000-0xFFC0, any device); the other kinds are the self-test's
// status-frame filters for one device of one type.
enum DiagStreamKind : uint8_t {
    kStreamTransport = 1,
    kStreamKind2 = 2,
    kStreamKind3 = 3,
    kStreamKind4 = 4,
    kStreamKind5 = 5,
    kStreamKind6 = 6,
    kStreamKind7 = 7,
    kStreamKind8 = 8,
    kStreamKind9 = 9,
    kStreamKind10 = 10,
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

inline constexpr DiagStreamFilterRow kDiagStreamFilters[] = {
    {1, 0x4F000, 0xFFF000, false},
    {2, 0x8041000, 0x1FFFF03F, true},
    {3, 0x9041400, 0x1FFFFF3F, true},
    {4, 0x2040000, 0x1FFF003F, true},
    {5, 0x15040000, 0x1FFFC03F, true},
    {6, 0x2040000, 0x1FFFC03F, true},
    {7, 0x3041000, 0x1FFFF03F, true},
    {8, 0x1040000, 0x1FFF003F, true},
    {9, 0x5040000, 0x1FFFC03F, true},
    {10, 0x16040000, 0x1FFFC03F, true},
};
// Every other kind, 0 included.
inline constexpr DiagStreamFilterRow kDiagStreamFallbackFilter = {0, 0x40000, 0xFF0000, false};

constexpr DiagStreamFilter DiagStreamFilterFor(uint8_t kind, uint32_t deviceNumber) {
    DiagStreamFilterRow row = kDiagStreamFallbackFilter;
    for (const DiagStreamFilterRow& candidate : kDiagStreamFilters) {
        if (candidate.kind == kind) row = candidate;
    }
    return {row.addsDeviceNumber ? row.id | (deviceNumber & 0x3F) : row.id, row.mask};
}

}  // namespace zorv::aldrith::diagnostics
