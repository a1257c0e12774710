// The table of connections a server holds: it applies the admission rules to what each connection
// reports, asks the one that gives way to do so, and counts what is on its way out. Sockets here are
// plain numbers, and a test says which peers have closed their side.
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
    bool Admit(int socket, PeerAddress peer, int64_t dueMs = 1000) {
        const bool admitted = limits_.Admit(caps_, socket, peer, 0, dueMs);
        if (admitted) admitted_.push_back(socket);
        return admitted;
    }
    ConnectionActivity& Of(int socket) { return *limits_.ActivityOf(socket); }
    // The sockets still held that have been asked to give way, in the order admitted.
    std::vector<int> Asked() {
        std::vector<int> asked;
        for (const int socket : admitted_) {
            const ConnectionActivity* activity = limits_.ActivityOf(socket);
            if (activity != nullptr && activity->AskedToGiveWay()) asked.push_back(socket);
        }
        return asked;
    }

    ConnectionLimits::Caps caps_{3, 3, 2};
    std::vector<int> admitted_;
    std::set<int> closedByPeer_;
    int polls_ = 0;
    ConnectionLimits limits_{ConnectionLimits::SocketOps{[this](const std::vector<int>& sockets) {
        ++polls_;
        std::vector<bool> closed;
        for (const int s : sockets) closed.push_back(closedByPeer_.count(s) > 0);
        return closed;
    }}};
};

TEST_F(ConnectionLimitsTest, TheConnectionFurthestBehindAsItLastReportedIsAskedToGiveWayAndTakesNoSlotAfter) {
    for (int s = 1; s <= 3; ++s) ASSERT_TRUE(Admit(s, kFirst + static_cast<PeerAddress>(s)));
    EXPECT_EQ(polls_, 0) << "below the cap, no one is asked whether its peer is gone";
    Of(1).Report(Phase::kSending, 400);
    Of(2).Report(Phase::kReceiving, 200);
    Of(3).Report(Phase::kHandling);
    EXPECT_TRUE(Admit(4, kThird + 10));
    EXPECT_EQ(Asked(), std::vector<int>{2});
    // Asked, it is on its way out whatever its thread reports last: the next newcomer takes
    // another's slot.
    EXPECT_TRUE(Of(2).Report(Phase::kReceiving, 0)) << "its thread learns it has given way";
    Of(4).Report(Phase::kHandling);
    EXPECT_TRUE(Admit(5, kThird + 11));
    EXPECT_EQ(Asked(), (std::vector<int>{1, 2}));
}

// A handler at work is asked like any other connection: through the stop token its requests carry,
// so that a handler that waits can stop waiting.
TEST_F(ConnectionLimitsTest, AConnectionWhoseHandlerIsAtWorkIsAskedThroughItsRequestsStopToken) {
    for (int s = 1; s <= 3; ++s) {
        ASSERT_TRUE(Admit(s, kFirst + static_cast<PeerAddress>(s)));
        Of(s).Report(Phase::kHandling);
    }
    const std::stop_token token = Of(1).GiveWayToken();
    EXPECT_TRUE(Admit(4, kSecond + 10));
    EXPECT_EQ(Asked(), std::vector<int>{1}) << "the one held first gives way";
    EXPECT_TRUE(token.stop_requested());
    EXPECT_FALSE(Of(2).GiveWayToken().stop_requested());
}

// A connection done with a peer that has closed ends as soon as its thread runs: it takes no slot. A
// peer may also close its side after its request (HTTP allows it): while its handler is at work, the
// connection keeps its slot and its rank.
TEST_F(ConnectionLimitsTest, APeerThatHasClosedFreesItsSlotOnceNoHandlerOfItsIsAtWork) {
    for (int s = 1; s <= 3; ++s) ASSERT_TRUE(Admit(s, kFirst + static_cast<PeerAddress>(s)));
    Of(1).Report(Phase::kReceiving, 5000);
    Of(2).Report(Phase::kHandling);
    Of(3).Report(Phase::kReceiving, 5000);
    closedByPeer_ = {1, 2};
    EXPECT_TRUE(Admit(4, kSecond));
    EXPECT_TRUE(Asked().empty()) << "the slot of the one done with its peer was free";
    EXPECT_GT(polls_, 0);
    EXPECT_TRUE(Admit(5, kSecond));
    EXPECT_EQ(Asked(), std::vector<int>{2}) << "the one whose handler is at work kept its slot, and was held first";
    // Three slots and two on their way out (1 and 2) are all the threads there may be.
    EXPECT_FALSE(Admit(6, kThird));
    limits_.Leave(1);
    EXPECT_TRUE(Admit(6, kThird));
}

TEST_F(ConnectionLimitsTest, AnEvictionOfAnEarlierConnectionOnTheSameSocketNumberAsksNothing) {
    ASSERT_TRUE(Admit(7, kFirst));
    const uint64_t earlier = limits_.IdOf(7);
    limits_.Leave(7);
    EXPECT_EQ(limits_.IdOf(7), 0u);
    ASSERT_TRUE(Admit(7, kSecond));
    limits_.Evict(7, earlier);
    EXPECT_FALSE(Of(7).AskedToGiveWay());
    limits_.Evict(7, limits_.IdOf(7));
    EXPECT_TRUE(Of(7).AskedToGiveWay());
}

TEST_F(ConnectionLimitsTest, AStoppingServerAsksEveryConnection) {
    for (int s = 1; s <= 3; ++s) ASSERT_TRUE(Admit(s, kFirst));
    limits_.EvictAll();
    EXPECT_EQ(Asked(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(Admit(4, kFirst)) << "those asked take no slot";
}

}  // namespace
}  // namespace zorv::aldrith::networking
