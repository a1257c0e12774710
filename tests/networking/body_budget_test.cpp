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

}  // namespace
}  // namespace zorv::aldrith::networking
