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

// Bodies under way in a small budget, each ended by the test when its charge is taken over, as its
// connection's thread would.
class BodyTakeoverTest : public testing::Test {
protected:
    static constexpr int64_t kGraceMs = 2000;
    BodyBudget::Claim ClaimFor(PeerAddress peer, int64_t nowMs, int index) {
        return {peer, nowMs, kGraceMs, [this, index] {
                    takenOver_.push_back(index);
                    grants_[index].Reset();
                }};
    }
    bool Charge(int index, uint64_t bytes, PeerAddress peer, int64_t nowMs) {
        return budget_.ChargeBody(bytes, grants_[index], ClaimFor(peer, nowMs, index), /*waitMs=*/0);
    }

    BodyBudget budget_{100, 60, 3};
    BodyBudget::Grant grants_[8];
    std::vector<int> takenOver_;
};

TEST_F(BodyTakeoverTest, ABodyThatDoesNotFitTakesOverTheSlowestPastItsGraceOfAnotherPeer) {
    ASSERT_TRUE(Charge(0, 40, kSlow, 0));
    ASSERT_TRUE(Charge(1, 40, kSlow2, 0));
    grants_[0].Progress(30);  // 15 bytes a second by 2 s
    grants_[1].Progress(10);  // 5 a second: the slowest
    EXPECT_FALSE(Charge(2, 40, kUploader, kGraceMs)) << "both still within their grace";
    EXPECT_TRUE(takenOver_.empty());
    EXPECT_TRUE(Charge(2, 40, kUploader, kGraceMs + 1));
    EXPECT_EQ(takenOver_, std::vector<int>{1});
    EXPECT_EQ(budget_.InUse(), 80u);
    EXPECT_TRUE(grants_[2].Bytes() == 40 && !grants_[2].TakenOver());
}

TEST_F(BodyTakeoverTest, NothingIsTakenOverFromTheSamePeerNorFromABodyAlreadyIn) {
    ASSERT_TRUE(Charge(0, 50, kSlow, 0));
    ASSERT_TRUE(Charge(1, 45, kSlow2, 0));
    grants_[1].Complete();  // being handled: its charge stays
    EXPECT_FALSE(Charge(2, 20, kSlow, 10'000)) << "past its own share of 60";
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
        const BodyBudget::Claim claim{kMany + static_cast<PeerAddress>(i), 0, kGraceMs, [&, i] {
                                          ended.push_back(i);
                                          small[i].Reset();
                                      }};
        ASSERT_TRUE(budget.ChargeBody(20, small[i], claim, 0));
        small[i].Progress(static_cast<uint64_t>(10 - i));  // the last one is the slowest
    }
    BodyBudget::Grant large;
    ASSERT_TRUE(budget.ChargeBody(50, large, {kUploader, 5000, kGraceMs, {}}, 0));
    EXPECT_EQ(ended, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(budget.InUse(), 90u);
}

// Bodies under way hold a fixed number of slots at most: past it a new one takes the slot of the
// slowest, as it would take its memory.
TEST_F(BodyTakeoverTest, BodiesUnderWayAreBoundedInNumberToo) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Charge(i, 1, kMany + static_cast<PeerAddress>(i), 0));
    grants_[1].Progress(0);
    grants_[0].Progress(1);
    grants_[2].Progress(1);
    EXPECT_EQ(budget_.BodiesUnderWay(), 3u);
    EXPECT_TRUE(Charge(3, 1, kUploader, kGraceMs + 1));
    EXPECT_EQ(takenOver_, std::vector<int>{1});
    EXPECT_EQ(budget_.BodiesUnderWay(), 3u);
    grants_[3].Complete();
    EXPECT_EQ(budget_.BodiesUnderWay(), 2u);
}

// The new body waits for the memory of the bodies it took over: their connections end on threads of
// their own, and until they have, the memory is theirs.
TEST(BodyBudgetThreads, ATakeoverWaitsUntilTheBodiesTakenOverHaveGivenTheirMemoryBack) {
    BodyBudget budget(100);
    BodyBudget::Grant slow;
    std::atomic<bool> ended{false};
    ASSERT_TRUE(budget.ChargeBody(80, slow, {kSlow, 0, 10, [&] { ended = true; }}, 0));
    std::thread connection([&] {
        while (!ended.load()) std::this_thread::yield();
        EXPECT_EQ(budget.InUse(), 80u) << "still held while its thread ends";
        slow.Reset();
    });
    BodyBudget::Grant upload;
    EXPECT_TRUE(budget.ChargeBody(60, upload, {kUploader, 1000, 10, {}}, 60'000));
    connection.join();
    EXPECT_EQ(budget.InUse(), 60u);
    EXPECT_EQ(budget.AvailableTo(kSlow), 40u);
}

}  // namespace
}  // namespace zorv::aldrith::networking
