#pragma once

#include <cstdint>

// The build passes the project's version (top-level CMakeLists.txt), so the library reports the
// version its file name and package carry.
#if !defined(ZA_VERSION_MAJOR) || !defined(ZA_VERSION_MINOR) || !defined(ZA_VERSION_PATCH)
#error "ZA_VERSION_MAJOR, ZA_VERSION_MINOR and ZA_VERSION_PATCH come from the build"
#endif

namespace zorv::aldrith::platform {

// The library version as (major << 16) | (minor << 8) | fix.
inline constexpr int32_t kAldrithVersion = (ZA_VERSION_MAJOR << 16) | (ZA_VERSION_MINOR << 8) | ZA_VERSION_PATCH;
static_assert(ZA_VERSION_MINOR < 256 && ZA_VERSION_PATCH < 256, "each part of the version takes one byte");

}  // namespace zorv::aldrith::platform
