#pragma once

#include <cstdint>

namespace zorv::aldrith::platform {

// The library version as (major << 16) | (minor << 8) | fix: 5.21.3.
inline constexpr int32_t kAldrithVersion = (5 << 16) | (21 << 8) | 3;

}  // namespace zorv::aldrith::platform
