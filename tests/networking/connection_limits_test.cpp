// Which connections a server keeps when peers compete for its slots. Sockets here are plain
// numbers: eviction is recorded instead of shutting anything down.
#include "networking/connection_limits.h"

#include <gtest/gtest.h>

#include <vector>

using zorv::aldrith::networking::ConnectionLimits;

namespace {

constexpr ConnectionLimits::Peer kA = 0x7F000002;
constexpr ConnectionLimits::Peer kB = 0x7F000003;
constexpr ConnectionLimits::Peer kC = 0x7F000004;

class ConnectionLimitsTest : public testing::Test {
protected:
    bool Admit(int socket, ConnectionLimits::Peer peer, int64_t nowMs = 0) {
        return limits_.Admit(caps_, socket, peer, nowMs);
    }

    ConnectionLimits::Caps caps_{4, 3};
    std::vector<int> evicted_;
    ConnectionLimits limits_{[this](int socket) { evicted_.push_back(socket); }};
};

TEST_F(ConnectionLimitsTest, APeerAtItsCapIsRefusedWhileOthersAreServed) {
    EXPECT_TRUE(Admit(1, kA));
    EXPECT_TRUE(Admit(2, kA));
    EXPECT_TRUE(Admit(3, kA));
    EXPECT_FALSE(Admit(4, kA));
    EXPECT_TRUE(Admit(5, kB));
    EXPECT_EQ(limits_.Count(), 4u);
    limits_.Leave(2);
    EXPECT_TRUE(Admit(6, kA));
    EXPECT_TRUE(evicted_.empty());
}

TEST_F(ConnectionLimitsTest, AtTheCapTheConnectionIdleLongestGivesWayWhateverItsPeer) {
    caps_ = {4, 4};
    ASSERT_TRUE(Admit(1, kA, 1));
    ASSERT_TRUE(Admit(2, kB, 2));
    ASSERT_TRUE(Admit(3, kC, 3));
    ASSERT_TRUE(Admit(4, kA, 4));
    limits_.ActivityOf(1)->Handling();
    limits_.ActivityOf(2)->Idle(50);  // answered a request at 50: idle since then
    limits_.ActivityOf(3)->ReceivingBody(3, 10);
    limits_.ActivityOf(4)->Idle(40);
    // Each of these peers holds a single connection or none, so no share rule would take a slot.
    EXPECT_TRUE(Admit(10, kC + 1, 100));
    EXPECT_EQ(evicted_, std::vector<int>{4});
    EXPECT_TRUE(Admit(11, kC + 2, 101));
    EXPECT_EQ(evicted_, (std::vector<int>{4, 2}));
    // The newcomers wait for their first request's header, within its grace: nothing to take.
    EXPECT_FALSE(Admit(12, kB, 102));
    limits_.ActivityOf(10)->Idle(103);
    EXPECT_TRUE(Admit(12, kB, 104));
    EXPECT_EQ(evicted_, (std::vector<int>{4, 2, 10}));
    EXPECT_EQ(limits_.Count(), 4u);
}

TEST_F(ConnectionLimitsTest, IdleConnectionsOfPeersHoldingFewerThanTheNewcomersPeerAreKept) {
    caps_ = {4, 4};
    ASSERT_TRUE(Admit(1, kB, 1));  // idle longest, but B holds fewer than A
    ASSERT_TRUE(Admit(2, kA, 2));
    ASSERT_TRUE(Admit(3, kA, 3));
    ASSERT_TRUE(Admit(4, kA, 4));
    for (int s = 1; s <= 3; ++s) limits_.ActivityOf(s)->Idle(s);
    limits_.ActivityOf(4)->Handling();
    EXPECT_TRUE(Admit(5, kA, 10));
    EXPECT_EQ(evicted_, std::vector<int>{2});
    limits_.ActivityOf(3)->Handling();
    limits_.ActivityOf(5)->Handling();
    EXPECT_FALSE(Admit(6, kA, 11)) << "A has nothing idle to give up, and B's is not A's to take";
    EXPECT_TRUE(Admit(7, kC, 12)) << "a peer without a slot takes the one idle longest";
    EXPECT_EQ(evicted_, (std::vector<int>{2, 1}));
}

TEST_F(ConnectionLimitsTest, WithNoneIdleAPeerBelowItsShareTakesASlotFromThePeerHoldingTheMost) {
    caps_ = {6, 6};
    for (int s = 1; s <= 4; ++s) ASSERT_TRUE(Admit(s, kA, s));
    ASSERT_TRUE(Admit(5, kB, 5));
    ASSERT_TRUE(Admit(6, kB, 6));
    const auto busy = [this](int socket, int64_t sinceMs) { limits_.ActivityOf(socket)->ReceivingBody(sinceMs, 100); };
    for (int s = 1; s <= 6; ++s) busy(s, s);
    // Three peers: a share is 2. C holds none, A holds the most: A's slowest one goes.
    EXPECT_TRUE(Admit(7, kC, 10));
    EXPECT_EQ(evicted_, std::vector<int>{1});
    busy(7, 10);
    EXPECT_TRUE(Admit(8, kC, 11));
    EXPECT_EQ(evicted_, (std::vector<int>{1, 2}));
    busy(8, 11);
    // C has its share now; and a peer never takes a slot from itself.
    EXPECT_FALSE(Admit(9, kC, 12));
    EXPECT_FALSE(Admit(10, kA, 12));
    EXPECT_EQ(limits_.Count(), 6u);
    // An evicted connection no longer counts, even before its thread has left.
    limits_.Leave(1);
    limits_.Leave(2);
    EXPECT_EQ(limits_.Count(), 6u);
}

TEST_F(ConnectionLimitsTest, TheVictimIsTheOldestIdleThenTheSlowestReceivingNeverOneAtWork) {
    caps_ = {4, 4};
    for (int s = 1; s <= 4; ++s) ASSERT_TRUE(Admit(s, kA, 0));
    limits_.ActivityOf(1)->Handling();
    limits_.ActivityOf(2)->ReceivingBody(0, 10'000);  // 10 bytes per ms
    limits_.ActivityOf(3)->ReceivingBody(500, 50);   // 0.1 byte per ms: the slowest
    limits_.ActivityOf(4)->Idle(800);
    EXPECT_TRUE(Admit(10, kB, 1000));
    limits_.ActivityOf(10)->Handling();
    EXPECT_TRUE(Admit(11, kC, 1000));
    limits_.ActivityOf(11)->Handling();
    EXPECT_EQ(evicted_, (std::vector<int>{4, 3}));
    // A's last two are both at work: a newcomer is refused rather than cut one short.
    limits_.ActivityOf(2)->Handling();
    EXPECT_FALSE(Admit(12, kC + 1, 1000));
    EXPECT_EQ(evicted_.size(), 2u);
}

// A header block trickled in (or never started) keeps its slot only through a short grace; then
// the one arriving longest gives way to a newcomer, and its peer, remembered as slow, takes no one's
// slot when it comes back: only a free one.
TEST_F(ConnectionLimitsTest, AHeaderArrivingPastItsGraceGivesWayAndItsPeerGainsNothingByComingBack) {
    caps_ = {3, 3, /*headerGraceMs=*/1000, /*slowPeerPenaltyMs=*/30'000};
    ASSERT_TRUE(Admit(1, kA, 0));  // never sends a byte
    ASSERT_TRUE(Admit(2, kB, 100));
    ASSERT_TRUE(Admit(3, kC, 200));
    limits_.ActivityOf(2)->ReceivingHeader(100, 3);
    limits_.ActivityOf(3)->ReceivingHeader(200, 5);

    EXPECT_FALSE(Admit(10, kC + 1, 900)) << "every header is still within its grace";
    EXPECT_TRUE(Admit(11, kC + 2, 1050));
    EXPECT_EQ(evicted_, std::vector<int>{1}) << "waiting since its accept at 0, the longest";
    EXPECT_TRUE(Admit(12, kC + 3, 1300));
    EXPECT_EQ(evicted_, (std::vector<int>{1, 2}));

    // A and B come back: at the cap they take nothing, not even a header past its grace.
    limits_.ActivityOf(11)->Handling();
    limits_.ActivityOf(12)->Handling();
    EXPECT_FALSE(Admit(20, kA, 2000));
    EXPECT_FALSE(Admit(21, kB, 2000));
    EXPECT_TRUE(Admit(22, kC + 4, 2000)) << "a peer never found slow still takes C's slow header";
    EXPECT_EQ(evicted_, (std::vector<int>{1, 2, 3}));
    // C is slow now too; a free slot is anyone's.
    limits_.Leave(11);
    EXPECT_TRUE(Admit(23, kA, 2100));
    // Once the penalty has run out, B may take a slot again.
    limits_.ActivityOf(23)->Idle(2200);
    EXPECT_FALSE(Admit(24, kB, 100 + 1300 + 29'000));
    EXPECT_TRUE(Admit(24, kB, 1300 + 30'000));
    EXPECT_EQ(evicted_, (std::vector<int>{1, 2, 3, 23}));
}

TEST_F(ConnectionLimitsTest, APeerClosedForSlownessTakesNoSlotForAWhile) {
    caps_ = {2, 2, 1000, 5000};
    ASSERT_TRUE(Admit(1, kA, 0));
    ASSERT_TRUE(Admit(2, kB, 0));
    limits_.ActivityOf(1)->Idle(0);
    limits_.ActivityOf(2)->ReceivingBody(0, 1);
    limits_.ClosedForSlowness(2, 100);  // its body missed its deadline
    limits_.Leave(2);
    ASSERT_TRUE(Admit(3, kC, 200));
    limits_.ActivityOf(3)->Handling();
    EXPECT_FALSE(Admit(4, kB, 300)) << "A's idle connection is not the slow peer's to take";
    EXPECT_TRUE(Admit(4, kB, 5100));
    EXPECT_EQ(evicted_, std::vector<int>{1});
}

// The slow peers are remembered in a bounded table; the one found slow longest ago is forgotten first.
TEST_F(ConnectionLimitsTest, TheMemoryOfSlowPeersIsBounded) {
    caps_ = {1, 1, 0, 1'000'000};
    const std::size_t peers = ConnectionLimits::kMaxSlowPeers + 1;
    for (std::size_t i = 0; i < peers; ++i) {
        const int socket = static_cast<int>(i);
        ASSERT_TRUE(Admit(socket, kA + static_cast<ConnectionLimits::Peer>(i), static_cast<int64_t>(i)));
        limits_.ClosedForSlowness(socket, static_cast<int64_t>(i));
        limits_.Leave(socket);
    }
    ASSERT_TRUE(Admit(-1, kC + 100000, 5000));
    limits_.ActivityOf(-1)->Idle(5000);
    EXPECT_FALSE(Admit(-2, kA + 1, 6000)) << "still remembered";
    EXPECT_TRUE(Admit(-2, kA, 6000)) << "the first found slow was forgotten";
}

}  // namespace
