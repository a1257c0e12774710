#pragma once

// Config parameters that every device of the maker's common protocol keeps besides its own.

namespace zorv::aldrith::protocol::device_param {

// Free values for the user; the ordinal is the custom parameter's index.
inline constexpr int kCustomParam = 380;

}  // namespace zorv::aldrith::protocol::device_param
