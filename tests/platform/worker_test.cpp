// The one worker primitive: nothing runs before Start, paced waits that only a stop or a wake ends,
// stops from outside and from the body itself, repeated and concurrent stops, the bounded wait and
// its clean / not-clean result, bodies that return or throw early, restarts and destruction.

#include "platform/worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/wait_until.h"

namespace zorv::aldrith::platform {

class WorkerTestPeer {
public:
    // Wakes every waiter of the worker with nothing changed: a spurious wake-up, as they see it.
    static void NotifyWithoutCause(Worker& worker) { worker.state_->cv.notify_all(); }
};

}  // namespace zorv::aldrith::platform

namespace {

using namespace std::chrono_literals;
using zorv::aldrith::platform::StopOutcome;
using zorv::aldrith::platform::Worker;
using zorv::aldrith::platform::WorkerTestPeer;
using zorv::aldrith::testing_support::WaitUntil;

// A wait this long never ends within the test's time limit: if nothing else ends it, the test hangs
// and fails rather than passing by accident.
constexpr std::chrono::hours kForever{1};
// Long enough for any stop in these tests, so only a fault makes a stop late.
constexpr std::chrono::seconds kAmpleBound{30};

// A door a body waits at until the test opens it.
class Gate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// An owner in the shape the library uses: its members first, the worker last, started by the owner
// once it is whole and stopped in its destructor.
class PeriodicCounter {
public:
    ~PeriodicCounter() { worker.Stop(kAmpleBound); }
    bool Start() {
        return worker.Start([this] {
            while (!worker.WaitForStop(1ms)) ++passes;
        });
    }
    std::atomic<int> passes{0};
    Worker worker;
};

TEST(WorkerPrimitive, NothingRunsBeforeStartAndTheBodySeesWhatWasWrittenBeforeIt) {
    Worker worker;
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.Stop(kAmpleBound), StopOutcome::kNotRunning);

    worker.RequestStop();
    int written = 0;  // plain on purpose: Start orders this write before the body's read
    written = 42;
    int seen = 0;
    bool stopSeenAtStart = true;
    std::atomic<bool> ran{false};
    ASSERT_TRUE(worker.Start([&] {
        seen = written;
        stopSeenAtStart = worker.StopRequested();
        ran = true;
        worker.WaitForStop(kForever);
    }));
    EXPECT_TRUE(worker.IsRunning());
    ASSERT_TRUE(WaitUntil([&] { return ran.load(); }));
    EXPECT_EQ(worker.Stop(kAmpleBound), StopOutcome::kClean);
    EXPECT_EQ(seen, 42);
    EXPECT_FALSE(stopSeenAtStart) << "a start clears an earlier stop request";
    EXPECT_FALSE(worker.IsRunning());
}

TEST(WorkerPrimitive, APeriodicBodyRunsUntilStoppedAndCanBeStartedAgain) {
    PeriodicCounter counter;
    for (int round = 0; round < 2; ++round) {
        const int before = counter.passes.load();
        ASSERT_TRUE(counter.Start());
        EXPECT_FALSE(counter.Start()) << "a running worker is never replaced";
        ASSERT_TRUE(WaitUntil([&] { return counter.passes.load() >= before + 3; }));
        EXPECT_EQ(counter.worker.Stop(kAmpleBound), StopOutcome::kClean);
        EXPECT_FALSE(counter.worker.IsRunning());
        const int after = counter.passes.load();
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(counter.passes.load(), after) << "no pass after Stop returned";
    }
}

TEST(WorkerPrimitive, AStopFromTheBodyItselfEndsItsWaitsAndAStopFromOutsideJoinsIt) {
    Worker worker;
    std::atomic<bool> restartedFromInside{true};
    std::atomic<StopOutcome> insideOutcome{StopOutcome::kNotRunning};
    std::atomic<bool> waitSawStop{false};
    std::atomic<bool> returned{false};
    ASSERT_TRUE(worker.Start([&] {
        restartedFromInside = worker.Start([] {});
        insideOutcome = worker.Stop(kAmpleBound);  // cannot wait for itself: must not hang
        waitSawStop = worker.WaitForStop(kForever);
        returned = true;
    }));
    ASSERT_TRUE(WaitUntil([&] { return returned.load(); }));
    EXPECT_FALSE(restartedFromInside.load());
    EXPECT_EQ(insideOutcome.load(), StopOutcome::kNotClean);
    EXPECT_TRUE(waitSawStop.load());
    EXPECT_TRUE(worker.IsRunning()) << "held until joined";
    EXPECT_EQ(worker.Stop(kAmpleBound), StopOutcome::kClean);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.Stop(kAmpleBound), StopOutcome::kNotRunning) << "a second stop has nothing to stop";
}

TEST(WorkerPrimitive, OfSeveralConcurrentStopsOneStopsTheThreadAndTheOthersFindNothing) {
    PeriodicCounter counter;
    ASSERT_TRUE(counter.Start());
    std::vector<StopOutcome> outcomes(4, StopOutcome::kNotClean);
    std::vector<std::thread> stoppers;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        stoppers.emplace_back([&, i] { outcomes[i] = counter.worker.Stop(kAmpleBound); });
    }
    for (auto& t : stoppers) t.join();
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), StopOutcome::kClean), 1);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), StopOutcome::kNotRunning), 3);
    EXPECT_FALSE(counter.worker.IsRunning());
}

TEST(WorkerPrimitive, ConcurrentStartsAndStopsNeverLoseAThread) {
    PeriodicCounter counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&counter, t] {
            for (int i = 0; i < 50; ++i) {
                if ((i + t) % 2 == 0) {
                    counter.Start();
                } else {
                    counter.worker.Stop(kAmpleBound);
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    counter.worker.Stop(kAmpleBound);
    EXPECT_FALSE(counter.worker.IsRunning());
}

TEST(WorkerPrimitive, ABodyThatReturnsLateIsReportedNotCleanAndIsStillJoined) {
    Worker worker;
    std::atomic<bool> finished{false};
    ASSERT_TRUE(worker.Start([&] {
        while (!worker.WaitForStop(kForever)) {
        }
        // Far beyond the bound below: only a stopping thread stalled this long could miss it.
        std::this_thread::sleep_for(500ms);
        finished = true;
    }));
    EXPECT_EQ(worker.Stop(1ms), StopOutcome::kNotClean);
    EXPECT_TRUE(finished.load()) << "Stop returns only once the thread is joined";
    EXPECT_FALSE(worker.IsRunning());
}

TEST(WorkerPrimitive, WaitsEndOnlyForAStopOrAWakeNeverForANotificationWithoutCause) {
    Worker worker;
    std::atomic<int> wakes{0};
    ASSERT_TRUE(worker.Start([&] {
        while (!worker.WaitForStop(kForever)) ++wakes;
    }));
    const auto notifyWithoutCause = [&] {
        for (int i = 0; i < 200; ++i) {
            WorkerTestPeer::NotifyWithoutCause(worker);
            std::this_thread::yield();
        }
    };
    notifyWithoutCause();
    EXPECT_EQ(wakes.load(), 0);
    worker.Wake();
    ASSERT_TRUE(WaitUntil([&] { return wakes.load() == 1; }));
    notifyWithoutCause();
    EXPECT_EQ(wakes.load(), 1) << "one wake ends one wait";
    // The join is the marker after every notification: a wait that returned for any of them has
    // counted by now.
    EXPECT_EQ(worker.Stop(kAmpleBound), StopOutcome::kClean);
    EXPECT_EQ(wakes.load(), 1) << "a stop ends the wait as a stop, and no notification without cause counted";
}

TEST(WorkerPrimitive, TheBoundedWaitOfAStopIsNotCutShortByANotificationWithoutCause) {
    Worker worker;
    Gate gate;
    std::atomic<bool> stopSeen{false};
    ASSERT_TRUE(worker.Start([&] {
        while (!worker.WaitForStop(kForever)) {
        }
        stopSeen = true;
        gate.Pass();
    }));
    StopOutcome outcome = StopOutcome::kNotRunning;
    std::thread stopper([&] { outcome = worker.Stop(kAmpleBound); });
    ASSERT_TRUE(WaitUntil([&] { return stopSeen.load(); }));
    for (int i = 0; i < 200; ++i) {
        WorkerTestPeer::NotifyWithoutCause(worker);
        std::this_thread::yield();
    }
    gate.Open();
    stopper.join();
    EXPECT_EQ(outcome, StopOutcome::kClean) << "the body returned well within the bound";
}

TEST(WorkerPrimitive, AWakeGivenWhileTheBodyIsNotWaitingEndsItsNextWait) {
    Worker worker;
    Gate gate;
    std::atomic<bool> atGate{false};
    std::atomic<bool> woken{false};
    ASSERT_TRUE(worker.Start([&] {
        atGate = true;
        gate.Pass();
        woken = !worker.WaitForStop(kForever);
        worker.WaitForStop(kForever);
    }));
    ASSERT_TRUE(WaitUntil([&] { return atGate.load(); }));
    worker.Wake();
    gate.Open();
    EXPECT_TRUE(WaitUntil([&] { return woken.load(); }));
    EXPECT_EQ(worker.Stop(kAmpleBound), StopOutcome::kClean);
}

struct EarlyEndCase {
    const char* name;
    std::function<void()> end;
};

TEST(WorkerPrimitive, ABodyThatReturnsOrThrowsOnItsOwnIsHeldUntilStoppedOrStartedAgain) {
    const EarlyEndCase cases[] = {
        {"returns", [] {}},
        {"throws", [] { throw std::runtime_error("failed pass"); }},
    };
    for (const EarlyEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Worker worker;
        std::atomic<int> runs{0};
        const std::function<void()> body = [&] {
            ++runs;
            c.end();
        };
        ASSERT_TRUE(worker.Start(body));
        ASSERT_TRUE(WaitUntil([&] { return runs.load() == 1; }));
        EXPECT_TRUE(worker.IsRunning());
        // Start refuses while the first body is still on its way out, then joins it and runs anew.
        ASSERT_TRUE(WaitUntil([&] { return worker.Start(body); }));
        ASSERT_TRUE(WaitUntil([&] { return runs.load() == 2; }));
        EXPECT_NE(worker.Stop(kAmpleBound), StopOutcome::kNotRunning);
        EXPECT_FALSE(worker.IsRunning());
    }
}

TEST(WorkerPrimitive, DestroyingARunningWorkerStopsAndJoinsIt) {
    std::atomic<bool> returned{false};
    {
        Worker worker;
        ASSERT_TRUE(worker.Start([&] {
            while (!worker.WaitForStop(kForever)) {
            }
            returned = true;
        }));
    }
    EXPECT_TRUE(returned.load());
}

TEST(WorkerPrimitive, AWorkerDestroyedByItsOwnBodyLetsTheThreadEndOnItsOwn) {
    auto* worker = new Worker();
    std::atomic<bool> done{false};
    ASSERT_TRUE(worker->Start([&] {
        delete worker;  // cannot join itself; what the thread still needs stays alive
        done = true;
    }));
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
}

}  // namespace
