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

// 1 byte a ms after a grace of 2 s: a body started at t with n bytes in is due at t + 2000 + n.
constexpr Pace kTestPace{2000, 1000};

// Bodies in a small budget, each ended by the test when it gives way, as its connection's thread
// would end it.
class BodyGiveWayTest : public testing::Test {
protected:
    void Start(int index, PeerAddress peer, int64_t startMs) {
        budget_.StartBody({peer, startMs, kTestPace, [this, index] {
                               gaveWay_.push_back(index);
                               grants_[index].Reset();
                           }},
                          grants_[index]);
    }
    bool Grow(int index, uint64_t bytesIn, int64_t nowMs) { return grants_[index].Grow(bytesIn, nowMs, /*waitMs=*/0); }

    BodyBudget budget_{100, 60};
    BodyBudget::Grant grants_[8];
    std::vector<int> gaveWay_;
};

TEST_F(BodyGiveWayTest, ABodyIsChargedAsItsBytesArriveAndAnAnnouncementCostsNothing) {
    for (int i = 0; i < 8; ++i) Start(i, kSlow + static_cast<PeerAddress>(i), 0);
    EXPECT_EQ(budget_.InUse(), 0u);
    EXPECT_TRUE(Grow(0, 10, 5));
    EXPECT_TRUE(Grow(0, 30, 6));
    EXPECT_TRUE(Grow(0, 30, 7)) << "nothing more to charge";
    EXPECT_EQ(budget_.InUse(), 30u);
    EXPECT_EQ(budget_.AvailableTo(kSlow), 30u) << "what is left of its share";
    grants_[0].Reset();
    EXPECT_EQ(budget_.InUse(), 0u);
}

// The body furthest behind its pace gives way, and that may be the body whose bytes do not fit.
TEST_F(BodyGiveWayTest, WhenBytesDoNotFitTheBodyFurthestBehindGivesWayEvenTheOneAsking) {
    Start(0, kSlow, 0);
    ASSERT_TRUE(Grow(0, 40, 100));     // due at 2040
    Start(1, kSlow2, 2500);
    ASSERT_TRUE(Grow(1, 40, 2600));    // due at 4540
    Start(2, kUploader, 2990);
    EXPECT_TRUE(Grow(2, 30, 3000));    // would be due at 5020: the first gives way
    EXPECT_EQ(gaveWay_, std::vector<int>{0});
    EXPECT_EQ(budget_.InUse(), 70u);
    Start(3, kUploader + 1, 500);
    EXPECT_FALSE(Grow(3, 40, 3000)) << "due at 2540, it is the furthest behind itself";
    EXPECT_EQ(gaveWay_, std::vector<int>{0});
    EXPECT_EQ(budget_.InUse(), 70u);
}

// Of bodies far enough ahead of their pace, the one started first gives way, however much it has
// sent: an upload at network speed is in before a body kept on pace for long gives way to it.
TEST_F(BodyGiveWayTest, OfBodiesWellAheadOfTheirPaceTheOneStartedFirstGivesWay) {
    // Here each byte buys 100 ms: at 1000, every body below is far enough ahead.
    constexpr Pace kDearBytes{2000, 10};
    const auto start = [this](int index, PeerAddress peer, int64_t startMs) {
        budget_.StartBody({peer, startMs, kDearBytes, [this, index] {
                               gaveWay_.push_back(index);
                               grants_[index].Reset();
                           }},
                          grants_[index]);
    };
    start(0, kSlow, 0);
    ASSERT_TRUE(Grow(0, 50, 0));       // due at 7000
    start(1, kSlow2, 900);
    ASSERT_TRUE(Grow(1, 40, 900));     // due at 6900: less far ahead, but started later
    start(2, kUploader, 1000);
    EXPECT_TRUE(Grow(2, 30, 1000));
    EXPECT_EQ(gaveWay_, std::vector<int>{0});
    start(3, kUploader + 1, 1000);
    EXPECT_TRUE(Grow(3, 40, 1000));
    EXPECT_EQ(gaveWay_, (std::vector<int>{0, 1}));
}

// An address holds at most its share: past it, one of its own bodies gives way, though the budget
// has room.
TEST_F(BodyGiveWayTest, PastItsAddressesShareItsOwnBodyFurthestBehindGivesWay) {
    Start(0, kSlow, 0);
    ASSERT_TRUE(Grow(0, 35, 0));
    Start(1, kSlow2, 0);
    ASSERT_TRUE(Grow(1, 5, 0));        // further behind, but another address's
    Start(2, kSlow, 1000);
    EXPECT_TRUE(Grow(2, 35, 1000));
    EXPECT_EQ(gaveWay_, std::vector<int>{0});
    EXPECT_EQ(budget_.InUse(), 40u);
}

// What is complete no longer competes: a body being handled, or a document built from one.
TEST_F(BodyGiveWayTest, NeitherACompleteBodyNorADocumentGivesWay) {
    Start(0, kSlow, 0);
    ASSERT_TRUE(Grow(0, 50, 0));
    grants_[0].Complete();
    BodyBudget::Grant document;
    ASSERT_TRUE(budget_.TryCharge(40, document, kSlow2));
    EXPECT_FALSE(budget_.TryCharge(20, grants_[7], kUploader)) << "a document takes only what is free";
    Start(1, kUploader, 5000);
    EXPECT_FALSE(Grow(1, 20, 5000)) << "only the body asking could give way";
    EXPECT_TRUE(gaveWay_.empty());
    EXPECT_EQ(budget_.InUse(), 90u);
}

// The body asking waits for the memory of the bodies that gave way to it: their connections end on
// threads of their own, and until they have, the memory is theirs.
TEST(BodyBudgetThreads, ABodyWaitsForTheMemoryOfTheBodiesThatGaveWayToIt) {
    BodyBudget budget(100);
    BodyBudget::Grant slow;
    std::atomic<bool> ended{false};
    budget.StartBody({kSlow, 0, kTestPace, [&] { ended = true; }}, slow);
    ASSERT_TRUE(slow.Grow(80, 0));
    std::thread connection([&] {
        while (!ended.load()) std::this_thread::yield();
        EXPECT_EQ(budget.InUse(), 80u) << "still held while its thread ends";
        slow.Reset();
    });
    BodyBudget::Grant upload;
    budget.StartBody({kUploader, 5000, kTestPace, {}}, upload);
    EXPECT_TRUE(upload.Grow(60, 5000, 60'000));
    connection.join();
    EXPECT_EQ(budget.InUse(), 60u);
}

}  // namespace
}  // namespace zorv::aldrith::networking
