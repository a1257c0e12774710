#include "networking/body_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zorv::aldrith::networking {
namespace {

// Large bodies ended on several threads at once each hand free memory back to the system. The first
// of those hand-backs in a process sets the C library's allocator up, and under a sanitizer (whose
// allocator serves every block) that set-up is all a hand-back does: done by several threads at once,
// it crashed the process.
TEST(BodyBudgetThreads, LargeBodiesEndedAtOnceOnManyThreadsAllComeBack) {
    constexpr int kThreads = 8;
    constexpr uint64_t kBody = 2 * 1024 * 1024;
    BodyBudget budget(kThreads * kBody);
    std::vector<BodyBudget::Grant> grants(kThreads);
    for (auto& grant : grants) ASSERT_TRUE(budget.TryCharge(kBody, grant));
    ASSERT_EQ(budget.InUse(), kThreads * kBody);

    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (auto& grant : grants) {
        threads.emplace_back([&waiting, &grant] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();  // all end their bodies together
            grant.Reset();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(budget.InUse(), 0u);
}


constexpr PeerAddress kSlow = 0x7F000002, kSlow2 = 0x7F000003, kUploader = 0x7F000004;
constexpr PeerAddress kMany = 0x7F000100;  // kMany + i: peers of their own

// 1 byte a ms after a grace of 10 ms: a body charged at t with n bytes in is due at t + 10 + n.
constexpr Pace kTestPace{10, 1000};
// The same rate after a grace of 2 s: a body charged at t with n bytes in is due at t + 2000 + n,
// and spared until t + 250 + n, or t + 2000 if that is sooner.
constexpr Pace kGracePace{2000, 1000};

// Bodies under way in a small budget, each ended by the test when its charge is taken over, as its
// connection's thread would.
class BodyTakeoverTest : public testing::Test {
protected:
    BodyBudget::Claim ClaimFor(PeerAddress peer, int64_t nowMs, int index, const Pace& pace) {
        return {peer, nowMs, pace, [this, index] {
                    takenOver_.push_back(index);
                    grants_[index].Reset();
                }};
    }
    bool Charge(int index, uint64_t bytes, PeerAddress peer, int64_t nowMs, const Pace& pace = kTestPace) {
        return budget_.ChargeBody(bytes, grants_[index], ClaimFor(peer, nowMs, index, pace), /*waitMs=*/0);
    }

    BodyBudget budget_{100, 60};
    BodyBudget::Grant grants_[8];
    std::vector<int> takenOver_;
};

// The body furthest behind its pace is taken over first, once it is no longer spared: a body is spared
// for its grace, but only while it keeps the pace from its first byte, after a moment for that byte.
TEST_F(BodyTakeoverTest, ABodyThatDoesNotFitTakesOverTheOneFurthestBehindOnceItIsNoLongerSpared) {
    ASSERT_TRUE(Charge(0, 40, kSlow, 0, kGracePace));
    grants_[0].Progress(2000);  // due at 4000; keeps the pace, so spared for its grace, until 2000
    ASSERT_TRUE(Charge(1, 40, kSlow2, 700, kGracePace));
    grants_[1].Progress(0);     // due at 2700, furthest behind; spared until 950 for its first bytes
    EXPECT_FALSE(Charge(2, 40, kUploader, 800, kGracePace));
    EXPECT_TRUE(takenOver_.empty());
    EXPECT_TRUE(Charge(2, 40, kUploader, 951, kGracePace));
    EXPECT_EQ(takenOver_, std::vector<int>{1});
    EXPECT_EQ(budget_.InUse(), 80u);
    // A body with all its bytes in is being handled: its charge stays.
    grants_[2].Complete();
    EXPECT_FALSE(Charge(3, 40, kSlow2, 1999, kGracePace)) << "the one body under way is within its grace";
    EXPECT_TRUE(Charge(3, 40, kSlow2, 2000, kGracePace)) << "past its grace it gives way, ahead of its pace or not";
    EXPECT_EQ(takenOver_, (std::vector<int>{1, 0}));
}

TEST_F(BodyTakeoverTest, NothingIsTakenOverForABodyPastItsAddresssShareNorFromItsOwnAddress) {
    ASSERT_TRUE(Charge(0, 50, kSlow, 0));
    ASSERT_TRUE(Charge(1, 45, kSlow2, 0));
    EXPECT_FALSE(Charge(2, 20, kSlow, 10'000)) << "past its own share of 60";
    grants_[1].Complete();
    EXPECT_FALSE(Charge(2, 10, kSlow, 10'000)) << "the only body under way is its own";
    EXPECT_FALSE(Charge(2, 56, kUploader, 10'000)) << "the only body under way cannot free enough";
    EXPECT_TRUE(takenOver_.empty());
    EXPECT_TRUE(Charge(2, 55, kUploader, 10'000));
    EXPECT_EQ(takenOver_, std::vector<int>{0});
}

TEST_F(BodyTakeoverTest, OneLargeBodyTakesOverAsManySmallOnesAsItNeeds) {
    BodyBudget budget(100, 100);
    BodyBudget::Grant small[5];
    std::vector<int> ended;
    for (int i = 0; i < 5; ++i) {
        const BodyBudget::Claim claim{kMany + static_cast<PeerAddress>(i), 0, kTestPace, [&, i] {
                                          ended.push_back(i);
                                          small[i].Reset();
                                      }};
        ASSERT_TRUE(budget.ChargeBody(20, small[i], claim, 0));
        small[i].Progress(static_cast<uint64_t>(10 - i));  // the last one is furthest behind
    }
    BodyBudget::Grant large;
    ASSERT_TRUE(budget.ChargeBody(50, large, {kUploader, 5000, kTestPace, {}}, 0));
    EXPECT_EQ(ended, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(budget.InUse(), 90u);
}

// The new body waits for the memory of the bodies it took over: their connections end on threads of
// their own, and until they have, the memory is theirs.
TEST(BodyBudgetThreads, ATakeoverWaitsUntilTheBodiesTakenOverHaveGivenTheirMemoryBack) {
    BodyBudget budget(100);
    BodyBudget::Grant slow;
    std::atomic<bool> ended{false};
    ASSERT_TRUE(budget.ChargeBody(80, slow, {kSlow, 0, kTestPace, [&] { ended = true; }}, 0));
    std::thread connection([&] {
        while (!ended.load()) std::this_thread::yield();
        EXPECT_EQ(budget.InUse(), 80u) << "still held while its thread ends";
        slow.Reset();
    });
    BodyBudget::Grant upload;
    EXPECT_TRUE(budget.ChargeBody(60, upload, {kUploader, 1000, kTestPace, {}}, 60'000));
    connection.join();
    EXPECT_EQ(budget.InUse(), 60u);
    EXPECT_EQ(budget.AvailableTo(kSlow), 40u);
}

// A body that finds nothing it may take over does not give up at once: memory given back meanwhile
// is its, before any later body's.
TEST(BodyBudgetThreads, ABodyThatFindsNothingToTakeOverWaitsForMemoryGivenBack) {
    BodyBudget budget(100);
    BodyBudget::Grant fresh;
    ASSERT_TRUE(budget.ChargeBody(80, fresh, {kSlow, 0, kTestPace, {}}, 0));
    std::atomic<bool> waiting{false};
    std::thread connection([&] {
        while (!waiting.load()) std::this_thread::yield();
        fresh.Reset();  // its peer hangs up
    });
    BodyBudget::Grant upload;
    waiting = true;
    EXPECT_TRUE(budget.ChargeBody(60, upload, {kUploader, 1, kTestPace, {}}, 60'000));
    connection.join();
    EXPECT_EQ(budget.InUse(), 60u);
}

// A body that needs more than the bodies it may take over now takes those, keeps the room they give
// back, and takes the rest once another body is no longer spared.
TEST(BodyBudgetThreads, ABodyTakesOverWhatItMayNowAndTheRestOnceAnotherIsNoLongerSpared) {
    BodyBudget budget(100);
    BodyBudget::Grant older, younger;
    std::vector<PeerAddress> ended;  // the hooks run on the claiming thread
    constexpr int64_t kClaimMs = 1000;
    ASSERT_TRUE(budget.ChargeBody(40, older, {kSlow, 0, kTestPace, [&] {
                                                  ended.push_back(kSlow);
                                                  older.Reset();
                                              }},
                                  0));
    // With no byte in, spared until 1 ms after the claim.
    ASSERT_TRUE(budget.ChargeBody(40, younger, {kSlow2, kClaimMs - BodyBudget::kFirstBytesMs + 1, kGracePace, [&] {
                                                    ended.push_back(kSlow2);
                                                    younger.Reset();
                                                }},
                                  0));
    BodyBudget::Grant upload;
    EXPECT_TRUE(budget.ChargeBody(90, upload, {kUploader, kClaimMs, kTestPace, {}}, 60'000));
    EXPECT_EQ(ended, (std::vector<PeerAddress>{kSlow, kSlow2}));
    EXPECT_EQ(budget.InUse(), 90u);
}

}  // namespace
}  // namespace zorv::aldrith::networking
