#pragma once

// Who each simulated device kind says it is on the diagnostic channels: the product code and name of
// its device-information reply, its query-reply feature bits, its factory config image, and the image
// byte the test-only "ConfigReadBackDiffers" switch changes. One row per simulation library.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/core/factory_config_images.h"

namespace zorv::aldrith::sim {

struct DiagIdentity {
    std::string_view family;  // SimFamily::name
    uint8_t productCode;
    const char* productName;  // "" when the model is named by its product code
    // Byte 2 of the query reply: bit 0 configs supported, bit 1 config reads, bit 7 schema-coded.
    uint8_t queryFeatures;
    FactoryConfigImage factoryImage;
    // A byte of a field word that the host's config model reads, so a changed read-back shows.
    size_t readBackDiffOffset;
};

inline constexpr uint8_t kQueryFeatures = 0x43;
inline constexpr uint8_t kQuerySchemaCoded = 0x80;

inline constexpr DiagIdentity kDiagIdentities[] = {
    {"MorvoQRK", 9, "", kQueryFeatures, factory_images::kMorvoQrk, 8 * 4},
    {"PellanTVK", 16, "", kQueryFeatures, factory_images::kPellanTvk, 8 * 4},
    {"TirrelIMU", 13, "", kQueryFeatures, factory_images::kTirrelImu, 31 * 4},
    {"MorvoZD", 19, "Morvo ZD", kQueryFeatures, factory_images::kMorvoZd, 8 * 4},
    {"Vortisk", 24, "Vortisk", kQueryFeatures, factory_images::kVortisk, 7 * 4},
};

// The row of a family, or null for a family without a diagnostic side.
constexpr const DiagIdentity* FindDiagIdentity(std::string_view family) {
    for (const DiagIdentity& row : kDiagIdentities) {
        if (row.family == family) return &row;
    }
    return nullptr;
}

}  // namespace zorv::aldrith::sim
