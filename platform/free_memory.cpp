#include "platform/free_memory.h"

#include <malloc.h>

#include <mutex>

namespace zorv::aldrith::platform {

void ReturnFreeMemoryToSystem() {
    static std::mutex* const trimMutex = new std::mutex;  // threads may outlive main
    std::lock_guard<std::mutex> lock(*trimMutex);
    ::malloc_trim(0);
}

}  // namespace zorv::aldrith::platform
