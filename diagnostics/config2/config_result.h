#pragma once

// Result codes of the configuration model. The diagnostics server reports them unchanged.
namespace zorv::aldrith::diagnostics::config2 {

inline constexpr int ZORV_DI_OKAY = 0;
// A JSON error inside a group: missing key, wrong kind, a value the field cannot hold.
inline constexpr int ZORV_DI_InvalidJson = -700;
// An image too small for the model: capacity below the image size on a store, or fewer
// bytes in use than the image size on a load.
inline constexpr int kImageTooSmall = -134;
// No config group serves the model text.
inline constexpr int kNoGroupForModel = -135;

}  // namespace zorv::aldrith::diagnostics::config2
