#pragma once

// What the simulated bootloader reads from the application it is given. An application names its
// own version at the start of its lowest-addressed sector: the mark "ZAPP", then the version as a
// big-endian u16, (major << 8) | minor. Data without the mark name no version.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zorv::aldrith::sim::application_image {

inline constexpr uint8_t kVersionMark[] = {'Z', 'A', 'P', 'P'};
inline constexpr size_t kVersionAt = sizeof kVersionMark;

// The version named by the data of an application's first sector, if it names one.
inline std::optional<int> VersionOf(std::span<const uint8_t> firstSector) {
    if (firstSector.size() < kVersionAt + 2 ||
        !std::equal(std::begin(kVersionMark), std::end(kVersionMark), firstSector.begin())) {
        return std::nullopt;
    }
    return (int{firstSector[kVersionAt]} << 8) | firstSector[kVersionAt + 1];
}

}  // namespace zorv::aldrith::sim::application_image
