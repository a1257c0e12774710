// Which connections a server keeps when peers compete for its slots. Sockets here are plain
// numbers: eviction is recorded instead of shutting anything down, and a test says which peers
// have closed their side.
#include "networking/connection_limits.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using zorv::aldrith::networking::ConnectionActivity;
using zorv::aldrith::networking::ConnectionLimits;
using Phase = ConnectionActivity::Phase;

namespace {

constexpr ConnectionLimits::Peer kA = 0x7F000002;
constexpr ConnectionLimits::Peer kB = 0x7F000003;
constexpr ConnectionLimits::Peer kC = 0x7F000004;

class ConnectionLimitsTest : public testing::Test {
protected:
    bool Admit(int socket, ConnectionLimits::Peer peer, int64_t nowMs = 0) {
        return limits_.Admit(caps_, socket, peer, nowMs);
    }
    ConnectionActivity& Of(int socket) { return *limits_.ActivityOf(socket); }

    ConnectionLimits::Caps caps_{4, 3};
    std::vector<int> evicted_;
    std::set<int> closedByPeer_;
    ConnectionLimits limits_{ConnectionLimits::SocketOps{
        [this](int socket) { evicted_.push_back(socket); },
        [this](const std::vector<int>& sockets) {
            std::vector<bool> closed;
            for (const int s : sockets) closed.push_back(closedByPeer_.count(s) > 0);
            return closed;
        }}};
};

// A tool with a pool of connections larger than its cap is not locked out: each new one takes the
// place of its own connection idle longest, never another peer's.
TEST_F(ConnectionLimitsTest, APeerAtItsCapGivesUpItsOwnIdleLongestForItsNewOne) {
    ASSERT_TRUE(Admit(1, kA, 0));
    ASSERT_TRUE(Admit(2, kA, 1));
    ASSERT_TRUE(Admit(3, kA, 2));
    ASSERT_TRUE(Admit(4, kB, 3));
    Of(1).Idle(30);
    Of(2).Idle(20);
    Of(3).Idle(40);
    Of(4).Idle(0);  // idle longest of all, but B's
    EXPECT_TRUE(Admit(5, kA, 50));
    EXPECT_EQ(evicted_, std::vector<int>{2});
    Of(5).Idle(60);
    EXPECT_TRUE(Admit(6, kA, 70));
    EXPECT_EQ(evicted_, (std::vector<int>{2, 1}));
    Of(3).Handling();
    Of(5).Handling();
    Of(6).Handling();
    EXPECT_FALSE(Admit(7, kA, 80)) << "nothing of A's is idle";
    EXPECT_EQ(evicted_.size(), 2u);
    EXPECT_EQ(limits_.Count(), 4u);
}

// A client that closes a connection and opens the next at once must not find its closed one still
// counted; the threads of connections on their way out are bounded all the same.
TEST_F(ConnectionLimitsTest, AConnectionItsPeerHasClosedCountsForNothing) {
    caps_.maxLeaving = 2;
    for (int s = 1; s <= 3; ++s) ASSERT_TRUE(Admit(s, kA, s));
    for (int s = 1; s <= 3; ++s) Of(s).Handling();
    closedByPeer_ = {1};
    EXPECT_TRUE(Admit(4, kA, 10)) << "A holds two that count";
    EXPECT_TRUE(evicted_.empty()) << "the closed one is left to end by itself";
    Of(4).Handling();
    closedByPeer_ = {1, 2};
    EXPECT_TRUE(Admit(5, kA, 11));
    EXPECT_EQ(limits_.Count(), 3u);
    EXPECT_EQ(limits_.Registered(), 5u);
    Of(5).Handling();
    closedByPeer_ = {1, 2, 3};
    EXPECT_TRUE(Admit(6, kB, 12)) << "the table holds three that count and three leaving";
    EXPECT_FALSE(Admit(7, kC, 13)) << "max + leaving threads at most";
    limits_.Leave(1);
    EXPECT_TRUE(Admit(7, kC, 14));
}

// One rule over every phase. A newcomer at the cap takes, in order: a connection that is ending, the
// one idle longest, the newest of a peer closed for slowness, the one furthest behind its pace past
// its grace, the one busy longest past the hold time, and, for a peer served before, the newest
// connection still within its grace of a peer that never was. A handler at work is never taken.
TEST_F(ConnectionLimitsTest, ANewcomerTakesTheSlotOfTheFirstInTheOrderOfWhoGivesWay) {
    caps_ = {8, 8, /*headerGraceMs=*/1000, /*holdMs=*/10'000, /*slowPeerPenaltyMs=*/30'000};
    constexpr ConnectionLimits::Peer kSlow = kC + 1, kProven = kC + 2, kNew = kC + 3;
    // kSlow was closed for slowness before; kProven was served.
    ASSERT_TRUE(Admit(100, kSlow, 0));
    Of(100).Receiving(Phase::kHeader, 0, 1000);
    ASSERT_TRUE(Admit(101, kA, 0));
    ASSERT_TRUE(Admit(102, kA, 0));
    Of(102).Handling();  // stays busy throughout
    ASSERT_TRUE(Admit(103, kProven, 0));
    limits_.Served(103, 1);
    limits_.ClosedForSlowness(caps_, 100, 2);
    limits_.Leave(100);
    limits_.Leave(101);
    limits_.Leave(103);

    // The table at 20 s.
    const int64_t now = 20'000;
    ASSERT_TRUE(Admit(1, kA, 500));       // idle since 19 s
    Of(1).Idle(19'000);
    ASSERT_TRUE(Admit(2, kB, 600));       // idle since 18 s: the longest
    Of(2).Idle(18'000);
    ASSERT_TRUE(Admit(3, kSlow, 19'990)); // the slow peer's, within its grace: still first of the rest
    ASSERT_TRUE(Admit(4, kA, 19'000));    // a body 700 ms behind its pace
    Of(4).Receiving(Phase::kBody, 19'000, now - 700);
    ASSERT_TRUE(Admit(5, kB, 19'500));    // replies waiting, 300 ms behind
    Of(5).Sending(now - 300);
    ASSERT_TRUE(Admit(6, kC, 0));         // an upload keeping its pace, busy 20 s
    Of(6).Receiving(Phase::kBody, 0, now + 5000);
    ASSERT_TRUE(Admit(7, kC, 19'800));    // a fresh body, within its grace, of a peer never served
    Of(7).Receiving(Phase::kBody, 19'800, 21'800);
    ASSERT_EQ(limits_.Count(), 8u);       // with the handler still at work

    Of(1).Closing();
    const std::vector<int> order = {1, 2, 3, 4, 5, 6};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int socket = 200 + static_cast<int>(i);
        ASSERT_TRUE(Admit(socket, kNew + static_cast<ConnectionLimits::Peer>(i), now)) << "newcomer " << i;
        Of(socket).Handling();
        EXPECT_EQ(evicted_.back(), order[i]) << "newcomer " << i;
    }
    EXPECT_FALSE(Admit(300, kNew + 100, now)) << "a body within its grace stays for a newcomer never served";
    EXPECT_TRUE(Admit(301, kProven, now)) << "but gives way to a peer served before";
    EXPECT_EQ(evicted_.back(), 7);
    EXPECT_FALSE(Admit(302, kProven, now)) << "handlers at work are never taken";
}

// The newest of a slow peer's connections goes first; behind its pace past the grace, a connection
// of any phase makes its peer slow; a slow peer at the cap takes nothing, not even a slow header.
TEST_F(ConnectionLimitsTest, APeerFoundBehindItsPaceGetsNoGraceAndTakesNoSlotForAWhile) {
    caps_ = {3, 3, 1000, 60'000, /*slowPeerPenaltyMs=*/5000};
    ASSERT_TRUE(Admit(1, kA, 0));
    ASSERT_TRUE(Admit(2, kA, 10));
    ASSERT_TRUE(Admit(3, kB, 20));
    Of(1).Sending(900);  // a reader 100 ms behind at 1000
    Of(2).Receiving(Phase::kHeader, 10, 1010);
    Of(3).Receiving(Phase::kHeader, 20, 1020);

    EXPECT_TRUE(Admit(4, kC, 1000));
    EXPECT_EQ(evicted_, std::vector<int>{1});
    Of(4).Handling();
    EXPECT_TRUE(Admit(5, kC + 1, 1001)) << "A is slow now: its header goes although within its grace";
    EXPECT_EQ(evicted_, (std::vector<int>{1, 2}));
    Of(5).Handling();
    EXPECT_FALSE(Admit(6, kA, 1500)) << "at the cap a slow peer takes nothing";
    EXPECT_FALSE(Admit(6, kA, 2000)) << "not even B's header past its grace";
    limits_.Leave(4);
    EXPECT_TRUE(Admit(6, kA, 2000)) << "a free slot is anyone's";
    EXPECT_TRUE(Admit(7, kC + 2, 2001));
    EXPECT_EQ(evicted_.back(), 6) << "and the slow peer's is the first to go";
    // Once its bar ends (a first bar of 5 s and at most half as long again) A is a peer like others.
    Of(7).Handling();
    EXPECT_FALSE(Admit(8, kA, 1000 + 5000 - 1));
    EXPECT_TRUE(Admit(8, kA, 1000 + 7500));
    EXPECT_EQ(evicted_.back(), 3);
}

TEST_F(ConnectionLimitsTest, IdleConnectionsOfPeersHoldingFewerThanTheNewcomersPeerAreKept) {
    caps_ = {4, 4};
    ASSERT_TRUE(Admit(1, kB, 1));  // idle longest, but B holds fewer than A
    ASSERT_TRUE(Admit(2, kA, 2));
    ASSERT_TRUE(Admit(3, kA, 3));
    ASSERT_TRUE(Admit(4, kA, 4));
    for (int s = 1; s <= 3; ++s) Of(s).Idle(s);
    Of(4).Handling();
    EXPECT_TRUE(Admit(5, kA, 10));
    EXPECT_EQ(evicted_, std::vector<int>{2});
    Of(3).Handling();
    Of(5).Handling();
    EXPECT_FALSE(Admit(6, kA, 11)) << "A has nothing idle to give up, and B's is not A's to take";
    EXPECT_TRUE(Admit(7, kC, 12)) << "a peer without a slot takes the one idle longest";
    EXPECT_EQ(evicted_, (std::vector<int>{2, 1}));
}

// With every connection keeping its pace, a peer below its share still takes a slot from the peer
// holding the most: the one least ahead of its pace.
TEST_F(ConnectionLimitsTest, WithNoneBehindAPeerBelowItsShareTakesFromThePeerHoldingTheMost) {
    caps_ = {6, 6};
    for (int s = 1; s <= 4; ++s) ASSERT_TRUE(Admit(s, kA, s));
    ASSERT_TRUE(Admit(5, kB, 5));
    ASSERT_TRUE(Admit(6, kB, 6));
    for (int s = 1; s <= 6; ++s) Of(s).Receiving(Phase::kBody, s, 1000 + 100 * s);
    // Three peers: a share is 2. C holds none, A holds the most: A's least ahead goes.
    EXPECT_TRUE(Admit(7, kC, 10));
    EXPECT_EQ(evicted_, std::vector<int>{1});
    Of(7).Handling();
    EXPECT_TRUE(Admit(8, kC, 11));
    EXPECT_EQ(evicted_, (std::vector<int>{1, 2}));
    Of(8).Handling();
    // C has its share now; and a peer never takes a slot from itself.
    EXPECT_FALSE(Admit(9, kC, 12));
    EXPECT_FALSE(Admit(10, kA, 12));
    EXPECT_EQ(limits_.Count(), 6u);
}

}  // namespace
