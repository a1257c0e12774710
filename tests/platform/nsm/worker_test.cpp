// The worker's passes, run one at a time: enable debounce and the enable frame, the start-up
// re-send of the stored control frames, the re-send queue and the transmit-scheduler watch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/can/network_state_manager.h"
#include "platform/clock.h"
#include "platform/nsm/fake_bus.h"
#include "support/network_state_manager_test_peer.h"
#include "platform/unmanaged.h"

namespace platform = zorv::aldrith::platform;
using platform::Unmanaged;
using platform::can::NetworkStateManager;
using platform::can::NetworkStateManagerTestPeer;
using zorv::aldrith::testing_support::FakeBus;
using zorv::aldrith::testing_support::SentFrame;

namespace {

constexpr uint32_t kEnableId = NetworkStateManager::kEnableFrameId;

class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClockForTesting(&clock);
        Unmanaged::FeedEnable(0);
        Unmanaged::SetTransmitEnable(true);
    }
    void TearDown() override { platform::SetClockForTesting(nullptr); }

    void Tick(int passes = 1) { NetworkStateManagerTestPeer::Tick(*nsm, passes); }
    // The enable frames of one pass: empty when none was sent, else the byte-0 values.
    std::vector<int> EnableFramesOfTick() {
        bus.ClearSent();
        Tick();
        std::vector<int> out;
        for (const SentFrame& f : bus.SentWithId(kEnableId)) out.push_back(f.data.at(0));
        return out;
    }
    // The ticks (1-based) of the next n passes on which an enable frame went out, with its byte 0.
    std::vector<std::pair<int, int>> EnableFramesOver(int n) {
        std::vector<std::pair<int, int>> out;
        for (int i = 1; i <= n; ++i) {
            for (int v : EnableFramesOfTick()) out.emplace_back(i, v);
        }
        return out;
    }
    void Store(uint32_t arbId, uint8_t first, int32_t period = 10, const std::string& busName = "") {
        const uint8_t data[8] = {first};
        ASSERT_EQ(nsm->SetControlFrame(busName, arbId, period, 8, data), 0);
    }
    // The control frames (not enable frames) sent during one pass.
    std::vector<SentFrame> ControlFramesOfTick() {
        bus.ClearSent();
        Tick();
        std::vector<SentFrame> out;
        for (const SentFrame& f : bus.Sent()) {
            if (f.arbId != kEnableId) out.push_back(f);
        }
        return out;
    }

    platform::ManualClock clock;
    FakeBus bus;
    NetworkStateManagerTestPeer::Owned nsm = NetworkStateManagerTestPeer::Make(bus);
};

}  // namespace

TEST_F(Worker, TheEnableFrameGoesOutEveryFourTicksWhileDisabled) {
    Tick();
    const auto sent = bus.SentWithId(kEnableId);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, std::vector<uint8_t>(8, 0));
    EXPECT_EQ(sent[0].periodMs, 0);
    EXPECT_FALSE(sent[0].fromNetworkMgr) << "the enable frame alone is sent as not from the manager";
    EXPECT_EQ(EnableFramesOver(12), (std::vector<std::pair<int, int>>{{4, 0}, {8, 0}, {12, 0}}));
}

TEST_F(Worker, EnablingTakesFiveSamplesAndDisablingNine) {
    Tick(4);  // settle: last frame on tick 1, next due on tick 5
    Unmanaged::FeedEnable(1'000'000);
    // Samples 1..4: still disabled, so the frame that falls due meanwhile says 0. The fifth sample
    // turns the state on, and the frame goes out at once with bit 0 set.
    EXPECT_EQ(EnableFramesOver(4), (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(EnableFramesOfTick(), std::vector<int>{1});

    // A disabled sample between enabled ones restarts the count.
    Unmanaged::FeedEnable(0);
    Tick(8);
    Unmanaged::FeedEnable(1'000'000);
    Tick();
    Unmanaged::FeedEnable(0);
    const auto frames = EnableFramesOver(9);
    for (const auto& [tick, value] : frames) {
        if (tick < 9) {
            EXPECT_EQ(value, 1) << "tick " << tick;
        }
    }
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), (std::pair<int, int>{9, 0})) << "the ninth disabled sample in a row turns it off";
}

TEST_F(Worker, AChangeIsSentAtOnceAndTheCadenceRestartsFromIt) {
    Unmanaged::FeedEnable(1'000'000);
    const auto frames = EnableFramesOver(14);
    // Tick 1: regular frame (0). Tick 5: both due and changed (1). Then every 4 ticks.
    EXPECT_EQ(frames, (std::vector<std::pair<int, int>>{{1, 0}, {5, 1}, {9, 1}, {13, 1}}));
}

TEST_F(Worker, TheFeedRunsOutOnTheClock) {
    Unmanaged::FeedEnable(100);
    Tick(5);
    EXPECT_EQ(EnableFramesOver(4).back().second, 1);
    clock.AdvanceMs(100);  // the feed has run out
    const auto frames = EnableFramesOver(9);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), (std::pair<int, int>{9, 0}));
}

TEST_F(Worker, NothingIsSentWhileTransmitIsOffAndEnablingItSendsOnTheNextTick) {
    Unmanaged::SetTransmitEnable(false);
    Unmanaged::FeedEnable(1'000'000);
    EXPECT_TRUE(EnableFramesOver(30).empty());
    Unmanaged::SetTransmitEnable(true);
    EXPECT_EQ(EnableFramesOfTick(), std::vector<int>{1}) << "the debounced state ran on meanwhile";
}

TEST_F(Worker, AFailedEnableSendIsRetriedEveryTick) {
    bus.FailNextSends({-1, -1, -1});
    EXPECT_EQ(EnableFramesOver(9), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {8, 0}}));
}

TEST_F(Worker, TheEnableFrameGoesToEveryBus) {
    bus.SetBusList({"", "can1"});
    Tick();
    const auto sent = bus.SentWithId(kEnableId);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bus, "");
    EXPECT_EQ(sent[1].bus, "can1");
}

TEST_F(Worker, ThreeSecondsAfterStartEveryStoredFrameIsSentAgainOncePerTickPerBus) {
    Unmanaged::SetTransmitEnable(false);  // keeps enable frames out of the picture
    Store(0x04041401, 1);
    Store(0x04041402, 2, 20);
    Store(0x04041403, 3, 30, "can1");
    bus.ClearSent();

    ::testing::internal::CaptureStdout();
    Tick(NetworkStateManager::kInitTicks - 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(bus.Sent().empty());

    ::testing::internal::CaptureStdout();
    Tick();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[aldrith] Library initialization is complete.\n\t\n");

    auto sent = ControlFramesOfTick();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bus, "");
    EXPECT_EQ(sent[0].arbId, 0x04041401u);
    EXPECT_EQ(sent[0].periodMs, 10);
    EXPECT_EQ(sent[1].bus, "can1");
    EXPECT_EQ(sent[1].arbId, 0x04041403u);
    EXPECT_EQ(sent[1].periodMs, 30);
    sent = ControlFramesOfTick();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arbId, 0x04041402u);
    EXPECT_EQ(sent[0].periodMs, 20);
    EXPECT_EQ(sent[0].data.at(0), 2);

    bus.ClearSent();
    ::testing::internal::CaptureStdout();
    Tick(1000);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the start-up text comes once";
    EXPECT_TRUE(bus.Sent().empty());
}

TEST_F(Worker, AReSendTakesTheFrameAsItIsStoredWhenItGoesOut) {
    Unmanaged::SetTransmitEnable(false);
    Store(0x04041401, 1);
    Store(0x04041402, 2);
    Store(0x04041403, 3);
    ::testing::internal::CaptureStdout();
    Tick(NetworkStateManager::kInitTicks);  // all three queued now
    ::testing::internal::GetCapturedStdout();

    // Updated after it was queued: the update goes out, not the old copy.
    const uint8_t newer[8] = {0x11};
    ASSERT_EQ(nsm->ChangeControlFrameData("", 0x04041401, newer, false), 0);
    // Withdrawn after it was queued: it must not come back.
    ASSERT_EQ(nsm->SetControlFrame("", 0x04041402, -2, 8, nullptr), 0);

    auto sent = ControlFramesOfTick();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arbId, 0x04041401u);
    EXPECT_EQ(sent[0].data.at(0), 0x11);
    sent = ControlFramesOfTick();
    ASSERT_EQ(sent.size(), 1u) << "the withdrawn frame is skipped, the next one goes out in its tick";
    EXPECT_EQ(sent[0].arbId, 0x04041403u);
    EXPECT_TRUE(ControlFramesOfTick().empty());
}

TEST_F(Worker, AFailedReSendIsTriedAgainNextTick) {
    Unmanaged::SetTransmitEnable(false);
    Store(0x04041401, 1);
    Store(0x04041402, 2);
    ::testing::internal::CaptureStdout();
    Tick(NetworkStateManager::kInitTicks);
    ::testing::internal::GetCapturedStdout();

    bus.FailNextSends({-1});
    auto sent = ControlFramesOfTick();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arbId, 0x04041401u);
    sent = ControlFramesOfTick();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arbId, 0x04041401u) << "still first in the queue";
    sent = ControlFramesOfTick();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arbId, 0x04041402u);
    EXPECT_TRUE(ControlFramesOfTick().empty());
}

TEST_F(Worker, ASchedulerFaultBringsEveryFrameBackTwentyTicksLaterAndStandsInForTheStartUpReSend) {
    Unmanaged::SetTransmitEnable(false);
    Store(0x04041401, 1);
    bus.ClearSent();
    bus.SetTxSchedulerStatus(5);
    Tick(20);
    EXPECT_EQ(bus.TxSchedulerQueries(), 0);
    Tick();  // tick 21: the first query finds the fault
    EXPECT_EQ(bus.TxSchedulerQueries(), 1);
    bus.SetTxSchedulerStatus(0);

    for (int tick = 22; tick <= 40; ++tick) ASSERT_TRUE(ControlFramesOfTick().empty()) << "tick " << tick;
    const auto sent = ControlFramesOfTick();  // tick 41
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arbId, 0x04041401u);

    ::testing::internal::CaptureStdout();
    int resent = 0;
    for (int tick = 42; tick <= 400; ++tick) resent += static_cast<int>(ControlFramesOfTick().size());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(resent, 0) << "the fault's re-send stands in for the start-up one";
    EXPECT_EQ(bus.TxSchedulerQueries(), 400 / 21);
}
