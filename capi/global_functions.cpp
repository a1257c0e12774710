#include "platform/version.h"
#include "zorv_aldrith/global.h"

extern "C" {

ZA_API int32_t c_GetAldrithVersion(void) { return zorv::aldrith::platform::kAldrithVersion; }

}  // extern "C"
