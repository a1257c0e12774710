// The server's connection threads: counted from launch until joined, joined only once ended.
#include "networking/connection_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "support/wait_until.h"

using zorv::aldrith::networking::ConnectionThreads;
using zorv::aldrith::testing_support::WaitUntil;

namespace {

// A body that runs until its gate opens.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<bool> ended{false};
    void Open() {
        open = true;
        open.notify_all();
    }
    auto Body() {
        return [this] {
            open.wait(false);
            ended = true;
        };
    }
};

TEST(ConnectionThreads, AThreadCountsUntilJoinedAndIsJoinedOnlyOnceEnded) {
    ConnectionThreads threads;
    Gate first;
    Gate second;
    threads.Launch(first.Body());
    threads.Launch(second.Body());
    EXPECT_EQ(threads.Alive(), 2u);
    // Nothing has ended: nothing is joined, and a wait without time finds nothing.
    threads.JoinFinished();
    EXPECT_FALSE(threads.JoinNextFinished(std::chrono::milliseconds(0)));
    EXPECT_EQ(threads.Alive(), 2u);

    second.Open();
    EXPECT_TRUE(threads.JoinNextFinished(std::chrono::seconds(30)));
    EXPECT_TRUE(second.ended);
    EXPECT_FALSE(first.ended);
    EXPECT_EQ(threads.Alive(), 1u);

    // JoinAll waits for the body still running.
    std::thread opener([&first] { first.Open(); });
    threads.JoinAll();
    opener.join();
    EXPECT_TRUE(first.ended);
    EXPECT_EQ(threads.Alive(), 0u);
    // What JoinAll joined is not joined again.
    threads.JoinFinished();
    EXPECT_FALSE(threads.JoinNextFinished(std::chrono::milliseconds(0)));
}

// A server stopping at the process's exit joins what has ended and waits for nothing else: the
// threads still running end by themselves, even after the object that launched them is gone.
TEST(ConnectionThreads, ThreadsLetGoEndAfterTheirOwnerIsGone) {
    auto threads = std::make_unique<ConnectionThreads>();
    Gate ended;
    auto running = std::make_shared<Gate>();
    threads->Launch(ended.Body());
    threads->Launch([running] { running->Body()(); });
    ended.Open();
    ASSERT_TRUE(WaitUntil([&] { return ended.ended.load(); }));

    threads->LetGo();
    EXPECT_EQ(threads->Alive(), 0u);
    threads.reset();
    running->Open();
    EXPECT_TRUE(WaitUntil([&] { return running->ended.load(); }));
}

}  // namespace
