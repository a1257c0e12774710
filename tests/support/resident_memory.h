#pragma once

// Test-only: the process's resident memory, to show that hostile input leaves it as it was.

#include <fstream>
#include <string>

namespace zorv::aldrith::testing_support {

// VmRSS of this process in bytes; -1 when it cannot be read.
inline long ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = -1;
            status >> kib;
            return kib < 0 ? -1 : kib * 1024;
        }
        std::getline(status, key);
    }
    return -1;
}

}  // namespace zorv::aldrith::testing_support
