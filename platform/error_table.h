#pragma once

#include <cstdint>
#include <string>

#include "protocol/error_codes.h"

namespace zorv::aldrith::platform {

// Short and long text of a code; unlisted codes read "Error Code <n>" for both.
std::string ErrorShortText(ErrorCode code);
std::string ErrorLongText(ErrorCode code);

}  // namespace zorv::aldrith::platform
