#pragma once

// Who each simulated device kind says it is on the diagnostic channels: the product code and name of
// its device-information reply (from the families table), its query-reply feature bits, its config
// image layout, and the image byte the test-only "ConfigReadBackDiffers" switch changes. One row per
// simulation library.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/device_families.h"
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

// The product code and name come from the families table; the image is the simulation's own.
constexpr DiagIdentity IdentityOf(protocol::DeviceFamilyId id, ConfigImageLayout imageLayout,
                                  size_t readBackDiffOffset) {
    const protocol::DeviceFamily& row = protocol::FamilyRow(id);
    return {row.name, row.productCode, row.productName.data(), kQueryFeatures, imageLayout, readBackDiffOffset};
}

inline constexpr DiagIdentity kDiagIdentities[] = {
    IdentityOf(protocol::DeviceFamilyId::kMorvoQrk, image_layouts::kMorvoQrk, 8 * 4),
    IdentityOf(protocol::DeviceFamilyId::kPellanTvk, image_layouts::kPellanTvk, 8 * 4),
    IdentityOf(protocol::DeviceFamilyId::kTirrelImu, image_layouts::kTirrelImu, 31 * 4),
    IdentityOf(protocol::DeviceFamilyId::kMorvoZd, image_layouts::kMorvoZd, 8 * 4),
    IdentityOf(protocol::DeviceFamilyId::kVortisk, image_layouts::kVortisk, 7 * 4),
};

static_assert(protocol::EachFamilyBoundOnce(
                  kDiagIdentities,
                  [](const DiagIdentity& identity) {
                      for (const protocol::DeviceFamily& family : protocol::kDeviceFamilies) {
                          if (family.name == identity.family) return family.id;
                      }
                      return protocol::DeviceFamilyId{0xFF};  // names no family
                  },
                  [](const protocol::DeviceFamily& family) { return family.Simulated(); }),
              "each simulated family of the families table has one identity, and no other family has one");

// The row of a family, or null for a family without a diagnostic side.
constexpr const DiagIdentity* FindDiagIdentity(std::string_view family) {
    for (const DiagIdentity& row : kDiagIdentities) {
        if (row.family == family) return &row;
    }
    return nullptr;
}

}  // namespace zorv::aldrith::sim
