#include "platform/free_memory.h"

#include <malloc.h>

#include <mutex>

namespace zorv::aldrith::platform {
namespace {

// The C library's own starting threshold for mapping a block on its own.
constexpr int kMapBlocksFromBytes = 128 * 1024;

std::mutex& AllocatorMutex() {
    static std::mutex* const mutex = new std::mutex;  // threads may outlive main
    return *mutex;
}

}  // namespace

void ReturnFreeMemoryToSystem() {
    std::lock_guard<std::mutex> lock(AllocatorMutex());
    ::malloc_trim(0);
}

void KeepLargeBlocksMapped() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard<std::mutex> lock(AllocatorMutex());
        ::mallopt(M_MMAP_THRESHOLD, kMapBlocksFromBytes);
    });
}

}  // namespace zorv::aldrith::platform
