#pragma once

// The config-parameter frame as the simulated devices name it; its layout lives in protocol/.

#include <cstdint>

#include "protocol/config_param_frame.h"

namespace zorv::aldrith::sim {

using ConfigParam = protocol::ConfigParamFrame;

inline constexpr uint8_t kConfigParamFrameLength = protocol::ConfigParamFrame::kLength;

// Decodes a frame; a short frame reads as if padded with zeros.
inline ConfigParam DecodeConfigParam(const uint8_t* data, uint8_t len) { return ConfigParam::DecodePadded(data, len); }

inline void EncodeConfigParam(const ConfigParam& p, uint8_t (&data)[kConfigParamFrameLength]) { p.Encode(data); }

}  // namespace zorv::aldrith::sim
