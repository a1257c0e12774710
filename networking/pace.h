#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <limits>

namespace zorv::aldrith::networking {

// The pace data must keep, either way over a connection: after a first grace, at least a minimum
// rate on average. Each byte moved buys its share of a second; an announced length buys nothing.
// How far a connection is from falling behind its pace is the one measure the server judges every
// connection by, in every phase, and every body by.
struct Pace {
    int64_t graceMs = 2'000;
    uint64_t minBytesPerSecond = 64 * 1024;

    // The time that bytes moved buy at the minimum rate.
    constexpr int64_t AllowanceMs(uint64_t bytes) const {
        const uint64_t rate = std::max<uint64_t>(minBytesPerSecond, 1);
        const long double ms = static_cast<long double>(bytes) * 1000.0L / static_cast<long double>(rate);
        return ms >= static_cast<long double>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                                   : static_cast<int64_t>(ms);
    }
    // When data that started moving at startMs, with bytes moved so far, falls behind.
    constexpr int64_t DueMs(int64_t startMs, uint64_t bytes) const { return startMs + graceMs + AllowanceMs(bytes); }
};

// When one of several connections, or of several bodies, must give way, they are compared by when
// each falls behind its pace, the one due first giving way; but half a second ahead is far enough:
// beyond it all count alike, and of those alike, the one held first gives way. So a newcomer, which
// has had no time yet to show its pace, never ranks behind one that has merely been given a longer
// grace or has sent more. Half a second is less than the least grace (see ServerLimits): a
// connection just accepted counts as far enough ahead for as long as its request may take to be read.
inline constexpr int64_t kFarEnoughAheadMs = 500;

// The time by which a connection or body due at dueMs is compared with others at nowMs.
constexpr int64_t GiveWayRankMs(int64_t dueMs, int64_t nowMs) { return std::min(dueMs, nowMs + kFarEnoughAheadMs); }

// The one order in which connections, and bodies, give way: the lesser first. heldSince orders them
// by when they were taken on (admitted, or started), earlier first.
struct GiveWayOrder {
    int64_t rankMs;
    uint64_t heldSince;

    constexpr GiveWayOrder(int64_t dueMs, int64_t nowMs, uint64_t since) : rankMs(GiveWayRankMs(dueMs, nowMs)), heldSince(since) {}
    friend auto operator<=>(const GiveWayOrder&, const GiveWayOrder&) = default;
};

}  // namespace zorv::aldrith::networking
