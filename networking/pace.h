#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zorv::aldrith::networking {

// The pace data must keep, either way over a connection: after a first grace, at least a minimum
// rate on average. Each byte moved buys its share of a second; an announced length buys nothing.
struct Pace {
    int64_t graceMs = 2'000;
    uint64_t minBytesPerSecond = 64 * 1024;

    // When data that started moving at startMs, with bytes moved so far, falls behind.
    int64_t DueMs(int64_t startMs, uint64_t bytes) const {
        const uint64_t rate = std::max<uint64_t>(minBytesPerSecond, 1);
        const long double ms = static_cast<long double>(bytes) * 1000.0L / static_cast<long double>(rate);
        const int64_t allowance = ms >= static_cast<long double>(std::numeric_limits<int32_t>::max())
                                      ? std::numeric_limits<int32_t>::max()
                                      : static_cast<int64_t>(ms);
        return startMs + graceMs + allowance;
    }
};

}  // namespace zorv::aldrith::networking
