#pragma once

// What the simulated bootloader reads from the application it is given: the version its first sector
// names (protocol/firmware_file.h holds the mark and where the version sits).

#include <cstdint>
#include <optional>
#include <span>

#include "protocol/firmware_file.h"

namespace zorv::aldrith::sim::application_image {

inline constexpr const auto& kVersionMark = protocol::firmware_file::kApplicationMark;
inline constexpr size_t kVersionAt = protocol::firmware_file::kApplicationVersionAt;

// The version named by the data of an application's first sector, if it names one.
inline std::optional<int> VersionOf(std::span<const uint8_t> firstSector) {
    return protocol::firmware_file::ApplicationVersion(firstSector);
}

}  // namespace zorv::aldrith::sim::application_image
