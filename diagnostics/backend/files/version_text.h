/*
 * Holds the server's release constants and hands them out as text or as numbers.
 */
#pragma once

#include <cstdint>
#include <string>

namespace zorv::aldrith::diagnostics {

// The diagnostics server's own release, shown in its log and served by "getversion".
inline constexpr const char* kServerRelease = "1.9.1";
inline constexpr const char* kServerBuildDate = "Aug 19 2022";
inline constexpr const char* kServerBuildTime = "15:51:05";
inline constexpr const char* kServerReleaseInfo = "VAD2022";
// The major and minor numbers are not derived from kServerRelease: a change from "1.9.1" to
// "1.10.0" also needs kServerVersionMinor set to 10 by hand.
inline constexpr uint32_t kServerVersionMajor = 1;
inline constexpr uint32_t kServerVersionMinor = 9;

// "1.9.1 (Aug 19 2022,15:51:05)"
inline std::string GetVersionText() {
    return std::string(kServerRelease) + " (" + kServerBuildDate + "," + kServerBuildTime + ")";
}

inline std::string GetReleaseInfo() { return kServerReleaseInfo; }

inline void GetServerVersion(uint32_t& major, uint32_t& minor) {
    major = kServerVersionMajor;
    minor = kServerVersionMinor;
}

}  // namespace zorv::aldrith::diagnostics
