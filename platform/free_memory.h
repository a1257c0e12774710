#pragma once

#include <cstddef>

namespace zorv::aldrith::platform {

// Hands the allocator's free memory back to the system. The allocator keeps freed blocks for reuse,
// so after a burst of large buffers (request bodies, parsed documents) the process would otherwise
// stay tens of megabytes bigger for good. Calls are serialised: the C library sets its allocator up
// on first use, and two threads whose first call is this one (as under a sanitizer, whose own
// allocator serves every block) race in that set-up.
void ReturnFreeMemoryToSystem();

// Keeps large blocks (request bodies, files, replies) mapped on their own, so that freeing one hands
// it back to the system at once. Left to itself, the C library raises the size from which it maps a
// block to that of the largest block freed so far; past that, megabyte blocks are cut from the heap
// of the thread that asked, and what a thread's heap has free at its top is never handed back, not
// even by ReturnFreeMemoryToSystem: every connection thread that once held a body would keep its
// megabytes after the connection is gone. The size stays at the library's own starting value.
// Idempotent; any thread.
void KeepLargeBlocksMapped();

// Freeing at least this much at once is worth a hand-back.
inline constexpr std::size_t kFreeMemoryWorthReturningBytes = 1024 * 1024;

}  // namespace zorv::aldrith::platform
