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
    limits_.ActivityOf(3)->Receiving(3, 10);
    // Each of these peers holds a single connection or none, so no share rule would take a slot.
    EXPECT_TRUE(Admit(10, kC + 1, 100));
    EXPECT_EQ(evicted_, std::vector<int>{4});
    EXPECT_TRUE(Admit(11, kC + 2, 101));
    EXPECT_EQ(evicted_, (std::vector<int>{4, 2}));
    // The newcomers are idle too until their request comes; the older goes first.
    EXPECT_TRUE(Admit(12, kB, 102));
    EXPECT_EQ(evicted_, (std::vector<int>{4, 2, 10}));
    EXPECT_EQ(limits_.Count(), 4u);
}

TEST_F(ConnectionLimitsTest, IdleConnectionsOfPeersHoldingFewerThanTheNewcomersPeerAreKept) {
    caps_ = {4, 4};
    ASSERT_TRUE(Admit(1, kB, 1));  // idle longest, but B holds fewer than A
    ASSERT_TRUE(Admit(2, kA, 2));
    ASSERT_TRUE(Admit(3, kA, 3));
    ASSERT_TRUE(Admit(4, kA, 4));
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
    const auto busy = [this](int socket, int64_t sinceMs) { limits_.ActivityOf(socket)->Receiving(sinceMs, 100); };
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
    limits_.ActivityOf(2)->Receiving(0, 10'000);  // 10 bytes per ms
    limits_.ActivityOf(3)->Receiving(500, 50);   // 0.1 byte per ms: the slowest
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

}  // namespace
