// The table of connections a server holds: it applies the admission rules to what each connection
// reports, ends the one that gives way, and counts what is on its way out. Sockets here are plain
// numbers: eviction is recorded instead of shutting anything down, and a test says which peers have
// closed their side.
#include "networking/connection_limits.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace zorv::aldrith::networking {
namespace {

using Phase = ConnectionActivity::Phase;

constexpr PeerAddress kFirst = 0x7F000002;
constexpr PeerAddress kSecond = 0x7F000003;
constexpr PeerAddress kThird = 0x7F000004;

class ConnectionLimitsTest : public testing::Test {
protected:
    // Admitted at 0 ms, due at dueMs; decided at 0 ms too.
    bool Admit(int socket, PeerAddress peer, int64_t dueMs = 1000) { return limits_.Admit(caps_, socket, peer, 0, dueMs); }
    ConnectionActivity& Of(int socket) { return *limits_.ActivityOf(socket); }

    ConnectionLimits::Caps caps_{3, 3, 2};
    std::vector<int> evicted_;
    std::set<int> closedByPeer_;
    int polls_ = 0;
    ConnectionLimits limits_{ConnectionLimits::SocketOps{
        [this](int socket) { evicted_.push_back(socket); },
        [this](const std::vector<int>& sockets) {
            ++polls_;
            std::vector<bool> closed;
            for (const int s : sockets) closed.push_back(closedByPeer_.count(s) > 0);
            return closed;
        }}};
};

TEST_F(ConnectionLimitsTest, TheConnectionFurthestBehindAsItLastReportedIsEndedAndTakesNoSlotAfter) {
    for (int s = 1; s <= 3; ++s) ASSERT_TRUE(Admit(s, kFirst + static_cast<PeerAddress>(s)));
    EXPECT_EQ(polls_, 0) << "below the cap, no one is asked whether its peer is gone";
    Of(1).Report(Phase::kSending, 400);
    Of(2).Report(Phase::kReceiving, 200);
    Of(3).Report(Phase::kHandling);
    EXPECT_TRUE(Admit(4, kThird + 10));
    EXPECT_EQ(evicted_, std::vector<int>{2});
    // Ended from outside, it is on its way out whatever its thread reports last: the next newcomer
    // takes another's slot.
    EXPECT_TRUE(Of(2).Report(Phase::kReceiving, 0)) << "its thread learns it has given way";
    Of(4).Report(Phase::kHandling);
    EXPECT_TRUE(Admit(5, kThird + 11));
    EXPECT_EQ(evicted_, (std::vector<int>{2, 1}));
}

// A handler at work is not cut short: its connection is asked to give way, and its thread, told so
// when it leaves the handler, ends it after the reply. One that leaves the handler just before the
// question is ended from outside.
TEST_F(ConnectionLimitsTest, AConnectionWhoseHandlerIsAtWorkGivesWayItselfAfterItsReply) {
    for (int s = 1; s <= 3; ++s) {
        ASSERT_TRUE(Admit(s, kFirst + static_cast<PeerAddress>(s)));
        Of(s).Report(Phase::kHandling);
    }
    EXPECT_TRUE(Admit(4, kSecond + 10));
    EXPECT_TRUE(evicted_.empty()) << "a handler at work is not interrupted";
    EXPECT_TRUE(Of(1).AskedToGiveWay()) << "the one held first gives way";
    EXPECT_TRUE(Of(1).Report(Phase::kSending, 0));
    EXPECT_FALSE(Of(2).AskedToGiveWay());

    Of(2).Report(Phase::kSending, 5000);  // its handler has just finished
    limits_.Evict(2, limits_.IdOf(2));
    EXPECT_EQ(evicted_, std::vector<int>{2});
    EXPECT_TRUE(Of(2).Report(Phase::kHandling)) << "it takes up no further request";
}

// A client that closes a connection and opens the next at once must not find its closed one still
// counted; the threads of connections on their way out are bounded all the same.
TEST_F(ConnectionLimitsTest, AConnectionItsPeerHasClosedTakesNoSlotAndWhatLeavesIsBounded) {
    for (int s = 1; s <= 3; ++s) {
        ASSERT_TRUE(Admit(s, kFirst));
        Of(s).Report(Phase::kHandling);
    }
    closedByPeer_ = {1, 2};
    EXPECT_TRUE(Admit(4, kSecond));
    EXPECT_TRUE(Admit(5, kSecond));
    EXPECT_TRUE(evicted_.empty()) << "a connection its peer closed is left to end by itself";
    Of(4).Report(Phase::kEnding);
    EXPECT_FALSE(Admit(6, kThird)) << "three slots and two leaving are all the threads there may be";
    limits_.Leave(1);
    EXPECT_TRUE(Admit(6, kThird)) << "the ending one takes no slot";
}

TEST_F(ConnectionLimitsTest, AnEvictionOfAnEarlierConnectionOnTheSameSocketNumberEndsNothing) {
    ASSERT_TRUE(Admit(7, kFirst));
    const uint64_t earlier = limits_.IdOf(7);
    limits_.Leave(7);
    EXPECT_EQ(limits_.IdOf(7), 0u);
    ASSERT_TRUE(Admit(7, kSecond));
    limits_.Evict(7, earlier);
    EXPECT_TRUE(evicted_.empty());
    limits_.Evict(7, limits_.IdOf(7));
    limits_.Evict(7, limits_.IdOf(7));
    EXPECT_EQ(evicted_, std::vector<int>{7}) << "ended once";
}

}  // namespace
}  // namespace zorv::aldrith::networking
