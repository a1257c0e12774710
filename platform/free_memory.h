#pragma once

#include <cstddef>

namespace zorv::aldrith::platform {

// Hands the allocator's free memory back to the system. The allocator keeps freed blocks for reuse,
// so after a burst of large buffers (request bodies, parsed documents) the process would otherwise
// stay tens of megabytes bigger for good. Calls are serialised: the C library sets its allocator up
// on first use, and two threads whose first call is this one (as under a sanitizer, whose own
// allocator serves every block) race in that set-up.
void ReturnFreeMemoryToSystem();

// Freeing at least this much at once is worth a hand-back.
inline constexpr std::size_t kFreeMemoryWorthReturningBytes = 1024 * 1024;

}  // namespace zorv::aldrith::platform
