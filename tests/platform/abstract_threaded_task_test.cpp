/*
 * Drives AbstractThreadedTask through two small workers, one counting periods and one that is slow
 * to leave. The main path is Start, wait for work, Stop with a limit in milliseconds, then check
 * IsRunning. Stop's result tells only whether the worker left in time.
 */
#include "platform/abstract_threaded_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using zorv::aldrith::threading::AbstractThreadedTask;

namespace {

class CountingTask final : public AbstractThreadedTask {
public:
    CountingTask() : AbstractThreadedTask(1) {}
    // Joins the worker while periods and the OnPeriod override still exist; the base destructor
    // runs only after both are gone.
    ~CountingTask() override { Stop(100); }
    std::atomic<int> periods{0};

protected:
    void OnPeriod() override { ++periods; }
};

// A worker that ignores stop requests for a while, to exercise the bounded wait.
class SlowTask final : public AbstractThreadedTask {
public:
    ~SlowTask() override { Stop(1000); }

protected:
    void Run() override {
        while (!StopRequested()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
};

}  // namespace

TEST(AbstractThreadedTask, StopWithoutStartReturnsTrueAtOnce) {
    CountingTask task;
    EXPECT_FALSE(task.IsRunning());
    EXPECT_TRUE(task.Stop(100));
}

TEST(AbstractThreadedTask, RunsPeriodsUntilStoppedAndCanRestart) {
    CountingTask task;
    for (int round = 0; round < 2; ++round) {
        // The count carries over between rounds, so each round waits for three periods beyond its
        // own starting value.
        const int before = task.periods.load();
        task.Start();
        EXPECT_TRUE(task.IsRunning());
        while (task.periods.load() < before + 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(task.Stop(1000));
        EXPECT_FALSE(task.IsRunning());
        const int after = task.periods.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(task.periods.load(), after) << "no period after Stop returned";
    }
}

TEST(AbstractThreadedTask, StopReportsALateExitButStillJoins) {
    SlowTask task;
    task.Start();
    // The worker sleeps 150 ms after it sees the request, so a 10 ms limit has to expire.
    EXPECT_FALSE(task.Stop(10));
    EXPECT_FALSE(task.IsRunning());
}

TEST(AbstractThreadedTask, ConcurrentStartsAndStopsNeverLoseAThread) {
    CountingTask task;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&task, t] {
            for (int i = 0; i < 50; ++i) {
                // At equal i, two threads start while the other two stop.
                if ((i + t) % 2 == 0) {
                    task.Start();
                } else {
                    task.Stop(100);
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(task.Stop(1000));
    EXPECT_FALSE(task.IsRunning());
}
