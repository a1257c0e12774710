#pragma once

#include <cstdint>

namespace zorv::aldrith::diagnostics {

// The process-wide record counter: 1 on the first call, then 2, 3, ...
uint32_t next_id();

}  // namespace zorv::aldrith::diagnostics
