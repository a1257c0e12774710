#pragma once

// Who each simulated device kind says it is on the diagnostic channels: the product code and name of
// its device-information reply, its query-reply feature bits, its config image layout, and the image
// byte the test-only "ConfigReadBackDiffers" switch changes. One row per simulation library.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/core/config_image_layouts.h"

namespace zorv::aldrith::sim {

struct DiagIdentity {
    std::string_view family;  // SimFamily::name
    uint8_t productCode;
    const char* productName;  // "" when the model is named by its product code
    // Byte 2 of the query reply: bit 0 configs supported, bit 1 config reads, bit 7 schema-coded.
    uint8_t queryFeatures;
    ConfigImageLayout imageLayout;
    // A byte of a field word that the host's config model reads, so a changed read-back shows.
    size_t readBackDiffOffset;
};

inline constexpr uint8_t kQueryFeatures = 0x43;
inline constexpr uint8_t kQuerySchemaCoded = 0x80;

inline constexpr DiagIdentity kDiagIdentities[] = {
    {"MorvoQRK", 9, "", kQueryFeatures, image_layouts::kMorvoQrk, 8 * 4},
    {"PellanTVK", 16, "", kQueryFeatures, image_layouts::kPellanTvk, 8 * 4},
    {"TirrelIMU", 13, "", kQueryFeatures, image_layouts::kTirrelImu, 31 * 4},
    {"MorvoZD", 19, "Morvo ZD", kQueryFeatures, image_layouts::kMorvoZd, 8 * 4},
    {"Vortisk", 24, "Vortisk", kQueryFeatures, image_layouts::kVortisk, 7 * 4},
};

// The row of a family, or null for a family without a diagnostic side.
constexpr const DiagIdentity* FindDiagIdentity(std::string_view family) {
    for (const DiagIdentity& row : kDiagIdentities) {
        if (row.family == family) return &row;
    }
    return nullptr;
}

}  // namespace zorv::aldrith::sim
