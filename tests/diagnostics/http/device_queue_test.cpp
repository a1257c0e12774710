// The line in which requests wait for the devices: one turn at a time, in the order they came, one
// request per address, and a waiter asked to give way leaves at once. Waiters are threads; a test
// knows one is in line once the line's length says so.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "diagnostics/http/device_queue.h"
#include "support/wait_until.h"

namespace device_queue_test {

using zorv::aldrith::diagnostics::DeviceQueue;
using zorv::aldrith::networking::PeerAddress;
using zorv::aldrith::testing_support::kWaitTimeout;
using zorv::aldrith::testing_support::WaitUntil;

namespace {

// Whether a request from peer gets a turn, asked on its own thread: a refusal comes at once, a turn
// once every turn before it has ended. The test's futures outlive the turns it holds, so that a
// failing check never leaves a waiter behind a turn that is still held.
std::future<bool> Ask(DeviceQueue& queue, PeerAddress peer, std::stop_token givingWay = {}) {
    return std::async(std::launch::async, [&queue, peer, givingWay] { return bool(queue.Wait(peer, givingWay)); });
}

bool Answered(std::future<bool>& reply) { return reply.wait_for(kWaitTimeout) == std::future_status::ready; }

using HeldTurn = std::optional<DeviceQueue::Turn>;

}  // namespace

TEST(DeviceQueueTest, TurnsComeInTheOrderTheRequestsCame) {
    DeviceQueue queue;
    std::mutex servedMutex;
    std::vector<PeerAddress> served;
    std::vector<std::jthread> waiters;
    HeldTurn running(queue.Wait(4, {}));
    ASSERT_TRUE(*running);
    const std::vector<PeerAddress> arrivals = {7, 3, 9, 1, 8, 2, 6, 5};
    for (const PeerAddress peer : arrivals) {
        // Each waiter writes its peer down in its turn, and ends the turn. A waiter whose turn never
        // comes leaves when its thread is asked to stop, as the test ends.
        waiters.emplace_back([&, peer](std::stop_token testEnds) {
            const DeviceQueue::Turn turn = queue.Wait(peer, testEnds);
            std::lock_guard<std::mutex> lock(servedMutex);
            served.push_back(turn ? peer : 0);
        });
        ASSERT_TRUE(WaitUntil([&] { return queue.Waiting() == waiters.size(); }));
    }
    running.reset();
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(servedMutex);
        return served.size() == arrivals.size();
    }));
    waiters.clear();
    EXPECT_EQ(served, arrivals);
    EXPECT_EQ(queue.Waiting(), 0u);
}

TEST(DeviceQueueTest, AnAddressWithARequestWaitingOrRunningIsRefusedAtOnceAndServedAgainAfter) {
    DeviceQueue queue;
    std::future<bool> waiting;
    std::vector<std::future<bool>> again;
    HeldTurn running(queue.Wait(1, {}));
    ASSERT_TRUE(*running);
    waiting = Ask(queue, 2);
    ASSERT_TRUE(WaitUntil([&] { return queue.Waiting() == 1; }));

    for (const PeerAddress busy : {PeerAddress{1}, PeerAddress{2}}) {  // running, waiting
        again.push_back(Ask(queue, busy));
        ASSERT_TRUE(Answered(again.back())) << "address " << busy << " waited instead of being refused";
        EXPECT_FALSE(again.back().get()) << "address " << busy;
    }
    EXPECT_EQ(queue.Waiting(), 1u) << "a refusal never joins the line";
    running.reset();
    EXPECT_TRUE(waiting.get()) << "another address waits for its turn";
    // Nothing is kept of an address whose requests have ended.
    EXPECT_TRUE(queue.Wait(1, {}));
    EXPECT_TRUE(queue.Wait(2, {}));
}

TEST(DeviceQueueTest, AWaiterAskedToGiveWayLeavesAtOnceAndTheLineMovesOn) {
    DeviceQueue queue;
    std::stop_source givingWay;
    std::future<bool> leaving;
    std::future<bool> next;
    HeldTurn running(queue.Wait(1, {}));
    leaving = Ask(queue, 2, givingWay.get_token());
    ASSERT_TRUE(WaitUntil([&] { return queue.Waiting() == 1; }));
    next = Ask(queue, 3);
    ASSERT_TRUE(WaitUntil([&] { return queue.Waiting() == 2; }));

    givingWay.request_stop();
    ASSERT_TRUE(Answered(leaving)) << "the waiter stayed in line after it was asked to give way";
    EXPECT_FALSE(leaving.get());
    EXPECT_EQ(queue.Waiting(), 1u);
    running.reset();
    EXPECT_TRUE(next.get()) << "the one behind it gets the turn";
    EXPECT_TRUE(queue.Wait(2, {})) << "its address is free again";
}

TEST(DeviceQueueTest, ARequestAskedToGiveWayBeforeItComesIsRefusedEvenWithNoOneBeforeIt) {
    DeviceQueue queue;
    std::stop_source givingWay;
    givingWay.request_stop();
    EXPECT_FALSE(queue.Wait(1, givingWay.get_token()));
    EXPECT_TRUE(queue.Wait(1, {})) << "the refusal held nothing";
}

}  // namespace device_queue_test
