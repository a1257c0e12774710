// What the server remembers of peers: bars for slowness that grow for repeat offenders and end
// apart, a record of peers served, and a bounded memory.
#include "networking/peer_history.h"

#include <gtest/gtest.h>

#include <set>

using zorv::aldrith::networking::PeerAddress;
using zorv::aldrith::networking::PeerHistory;

namespace {

constexpr PeerAddress kPeer = 0x7F000002;
constexpr int64_t kPenaltyMs = 30'000;

TEST(PeerHistory, ABarGrowsForARepeatOffenderAndEndsForOneThatStaysAway) {
    PeerHistory history;
    history.MarkSlow(kPeer, 0, kPenaltyMs);
    const int64_t first = history.BarredUntilMs(kPeer);
    EXPECT_GE(first, kPenaltyMs);
    EXPECT_LT(first, kPenaltyMs + kPenaltyMs / 2);
    EXPECT_TRUE(history.IsSlow(kPeer, first - 1));
    EXPECT_FALSE(history.IsSlow(kPeer, first));

    // Slow again soon after the bar: twice as long, then four times, up to the limit.
    int64_t at = first + 1000;
    int64_t bar = 0;
    for (uint32_t strike = 2; strike <= PeerHistory::kMaxDoublings + 3; ++strike) {
        history.MarkSlow(kPeer, at, kPenaltyMs);
        bar = history.BarredUntilMs(kPeer) - at;
        const int64_t expected = kPenaltyMs << std::min(strike - 1, PeerHistory::kMaxDoublings);
        EXPECT_GE(bar, expected) << "strike " << strike;
        EXPECT_LT(bar, expected + expected / 2) << "strike " << strike;
        at = history.BarredUntilMs(kPeer) + 1000;
    }
    // Away longer than a first bar after its last one ended: a first offence again.
    at = history.BarredUntilMs(kPeer) + kPenaltyMs;
    history.MarkSlow(kPeer, at, kPenaltyMs);
    EXPECT_EQ(history.BarredUntilMs(kPeer) - at, first);
}

TEST(PeerHistory, BarsSetInOneBurstEndApart) {
    PeerHistory history;
    std::set<int64_t> ends;
    for (PeerAddress peer = kPeer; peer < kPeer + 250; ++peer) {
        history.MarkSlow(peer, 0, kPenaltyMs);
        ends.insert(history.BarredUntilMs(peer) / 1000);  // whole seconds
    }
    // Spread over the 15 s a bar may run longer: no second holds more than a small part of them.
    EXPECT_GE(ends.size(), 12u);
}

TEST(PeerHistory, APeerIsProvenWhenServedAndNotSlowSince) {
    PeerHistory history;
    EXPECT_FALSE(history.IsProven(kPeer, 0));
    history.MarkServed(kPeer, 10);
    EXPECT_TRUE(history.IsProven(kPeer, 20));
    EXPECT_FALSE(history.IsProven(kPeer, 10 + PeerHistory::kProvenForMs)) << "served too long ago";
    history.MarkSlow(kPeer, 30, kPenaltyMs);
    EXPECT_FALSE(history.IsProven(kPeer, 40));
    history.MarkServed(kPeer, 50);  // served in a free slot while barred
    EXPECT_FALSE(history.IsProven(kPeer, 60));
    EXPECT_TRUE(history.IsProven(kPeer, history.BarredUntilMs(kPeer)));
}

// However many addresses an attack uses, the memory holds a fixed number; the one met least
// recently is forgotten first, so a client served a moment ago is kept.
TEST(PeerHistory, MemoryIsBoundedAndForgetsThePeerMetLeastRecently) {
    PeerHistory history(100);
    history.MarkServed(kPeer, 0);
    for (PeerAddress peer = 1; peer <= 99; ++peer) history.MarkSlow(kPeer + peer, 1, kPenaltyMs);
    history.MarkServed(kPeer, 2);  // the client polls again
    for (PeerAddress peer = 100; peer <= 150; ++peer) history.MarkSlow(kPeer + peer, 3, kPenaltyMs);
    EXPECT_EQ(history.Size(), 100u);
    EXPECT_TRUE(history.IsProven(kPeer, 4));
    EXPECT_FALSE(history.IsSlow(kPeer + 1, 4)) << "forgotten";
    EXPECT_TRUE(history.IsSlow(kPeer + 150, 4));
}

}  // namespace
