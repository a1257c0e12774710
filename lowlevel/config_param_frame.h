#pragma once

// The numbered-parameter frame the device layer sends and receives; its layout lives in protocol/.

#include "protocol/config_param_frame.h"

namespace zorv::aldrith::lowlevel {

using ConfigParamFrame = protocol::ConfigParamFrame;

}  // namespace zorv::aldrith::lowlevel
