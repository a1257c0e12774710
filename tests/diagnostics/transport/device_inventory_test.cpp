// The per-bus device inventory, driven by frames the simulated bus's injector plays as devices.

#include "diagnostics/transport/device_inventory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/records/next_id.h"
#include "diagnostics/backend/reply_flags.h"
#include "diagnostics/diag_bus_peer.h"
#include "diagnostics/transport/transport_sleep.h"
#include "platform/can/can_comm.h"
#include "protocol/diag_transport.h"
#include "support/sim_test_util.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace tp = protocol::diag;
using testing_support::DiagBusPeer;
using testing_support::Payload;

// Device type 10: no simulation library answers on its channels.
constexpr uint32_t kSlotRequest = 0x0A04F805;
constexpr uint32_t kSlotTake = 0x0A04F885;
constexpr uint32_t ReportId(uint32_t slot) { return 0x0A04F9C0 | slot; }
constexpr uint32_t RealId(uint32_t number) { return 0x0A04FC00 | number; }
constexpr uint32_t DynamicKey(uint32_t slot) { return 0x0A04F800 | slot; }
constexpr Payload Report(uint8_t realNumber) { return {0, 0, 0, 0, 0, 0, 0, realNumber}; }
constexpr Payload Take(uint32_t counter) {
    return {1, 2, 3, 4, 5, 6, static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter)};
}

class DeviceInventoryTest : public testing::Test {
protected:
    // Ticks until the state is reached; how many ticks it took, -1 when it was not within `limit`.
    int TickUntil(int state, int limit = 200) {
        for (int ticks = 1; ticks <= limit; ++ticks) {
            inventory_.Tick();
            if (inventory_.CurrentState() == state) return ticks;
        }
        return -1;
    }
    void ReachReady() {
        ASSERT_GT(TickUntil(DeviceInventory::kStateReady), 0);
        ASSERT_FALSE(inventory_.Ready());
    }

    DiagBusPeer peer_;
    DeviceInventory inventory_{""};
};

TEST_F(DeviceInventoryTest, StatesAndTheirBroadcasts) {
    EXPECT_EQ(inventory_.CurrentState(), DeviceInventory::kStateSendRepoll);
    inventory_.Tick();
    EXPECT_EQ(inventory_.CurrentState(), DeviceInventory::kStateOpenStream);
    EXPECT_EQ(peer_.SentTo(tp::kRepollRequestId), (std::vector<Payload>{{}}));
    inventory_.Tick();
    EXPECT_EQ(inventory_.CurrentState(), DeviceInventory::kStateSettle);
    EXPECT_NE(inventory_.StreamSession(), 0u);
    EXPECT_EQ(inventory_.IdleTicks(), 1u);

    EXPECT_EQ(TickUntil(DeviceInventory::kStateSendPoll), 61) << "settles while idle ticks are 60 or fewer";
    EXPECT_TRUE(peer_.SentTo(tp::kReportRequestId).empty());
    EXPECT_EQ(TickUntil(DeviceInventory::kStateAwaitReports), 1);
    EXPECT_EQ(peer_.SentTo(tp::kReportRequestId).size(), 1u);
    EXPECT_EQ(inventory_.MsSincePoll(), 0u);
    EXPECT_EQ(TickUntil(DeviceInventory::kStateReady), 26);
    EXPECT_FALSE(inventory_.Ready());
    EXPECT_EQ(inventory_.WaitReady(0), -1);

    // Nothing more is broadcast until asked.
    for (int i = 0; i < 10; ++i) inventory_.Tick();
    EXPECT_EQ(peer_.SentTo(tp::kReportRequestId).size(), 1u);
    EXPECT_EQ(peer_.SentTo(tp::kRepollRequestId).size(), 1u);
    EXPECT_EQ(inventory_.CurrentState(), DeviceInventory::kStateReady);
}

TEST_F(DeviceInventoryTest, SlotOfferOncePerBatchAndEchoOfTheTakenSlot) {
    ReachReady();
    peer_.Inject(kSlotRequest, Payload{});
    peer_.InjectAndWait(kSlotRequest + 1, Payload{});
    inventory_.Tick();
    EXPECT_EQ(peer_.SentTo(tp::kSlotOfferId), (std::vector<Payload>{{0, 0, 0, 0, 0, 0, 0, 6}}));
    EXPECT_EQ(inventory_.IdleTicks(), 0u);

    // A take of another counter is not confirmed; the offered one is, and the counter moves on.
    peer_.Inject(kSlotTake, Take(5));
    peer_.InjectAndWait(kSlotTake, Take(6));
    inventory_.Tick();
    EXPECT_EQ(peer_.SentTo(tp::kSlotConfirmId), (std::vector<Payload>{Take(6)}));
    EXPECT_EQ(inventory_.AnswerCounter(), 7u);

    // Slot traffic in the ready state rebuilds the maps.
    EXPECT_EQ(inventory_.CurrentState(), DeviceInventory::kStateSettle);
}

TEST_F(DeviceInventoryTest, AnswerCounterWrapsAfterSixtyTwo) {
    ReachReady();
    for (uint32_t counter = 6; counter <= 62; ++counter) peer_.Inject(kSlotTake, Take(counter));
    peer_.Flush();
    inventory_.Tick();
    EXPECT_EQ(peer_.SentTo(tp::kSlotConfirmId).size(), 57u);
    EXPECT_EQ(inventory_.AnswerCounter(), 0u);
    peer_.InjectAndWait(kSlotRequest, Payload{});
    inventory_.Tick();
    EXPECT_EQ(peer_.SentTo(tp::kSlotOfferId).back(), (Payload{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(DeviceInventoryTest, TwoSlotsClaimingOneRealIdAndTheClassMoves) {
    ReachReady();
    peer_.Inject(ReportId(3), Report(9));
    peer_.Inject(ReportId(4), Report(9));
    peer_.Inject(ReportId(3), Report(9));  // a repeated report adds no claim
    peer_.Inject(ReportId(7), Report(0x4B));  // only the low six bits name the device
    peer_.Flush();
    inventory_.Tick();
    EXPECT_TRUE(inventory_.Ready());
    EXPECT_EQ(inventory_.WaitReady(0), 0);

    EXPECT_EQ(inventory_.CountReal(RealId(9)), 2);
    EXPECT_EQ(inventory_.CountReal(RealId(10)), 0);
    uint32_t out = 0;
    EXPECT_EQ(inventory_.LookupReal(RealId(9), &out), 2);
    EXPECT_EQ(out, DynamicKey(4)) << "the latest claim";
    // Class 0x3D keys are looked up as 0x3F and answered in class 0x3C.
    EXPECT_EQ(inventory_.CountReal(0x0A04F409), 2);
    EXPECT_EQ(inventory_.LookupReal(0x0A04F409, &out), 2);
    EXPECT_EQ(out, 0x0A04F004u);
    out = 0;
    EXPECT_EQ(inventory_.LookupReal(RealId(13), &out), 0);
    EXPECT_EQ(out, 0u);

    EXPECT_TRUE(inventory_.MapDynamic(DynamicKey(3), &out));
    EXPECT_EQ(out, RealId(9));
    EXPECT_TRUE(inventory_.MapDynamic(DynamicKey(7), &out));
    EXPECT_EQ(out, RealId(11));
    // Class 0x3C IDs are looked up as 0x3E and answered in class 0x3D.
    EXPECT_TRUE(inventory_.MapDynamic(0x0A04F043, &out));
    EXPECT_EQ(out, 0x0A04F409u);
    EXPECT_FALSE(inventory_.MapDynamic(DynamicKey(8), &out));

    inventory_.Rekey(RealId(9), DynamicKey(4), RealId(12));
    EXPECT_EQ(inventory_.CountReal(RealId(9)), 1);
    EXPECT_EQ(inventory_.LookupReal(RealId(9), &out), 1);
    EXPECT_EQ(out, DynamicKey(3));
    EXPECT_EQ(inventory_.LookupReal(RealId(12), &out), 1);
    EXPECT_EQ(out, DynamicKey(4));
    EXPECT_TRUE(inventory_.MapDynamic(DynamicKey(4), &out));
    EXPECT_EQ(out, RealId(12));

    inventory_.Clear();
    EXPECT_EQ(inventory_.CountReal(RealId(12)), 0);
    EXPECT_FALSE(inventory_.MapDynamic(DynamicKey(3), &out));
}

TEST_F(DeviceInventoryTest, PollRequestsAreThrottledUnlessForced) {
    ReachReady();
    const auto polls = [&] { return peer_.SentTo(tp::kReportRequestId).size(); };
    const auto repolls = [&] { return peer_.SentTo(tp::kRepollRequestId).size(); };
    inventory_.RequestPoll(true);
    inventory_.Tick();
    ASSERT_EQ(polls(), 2u);
    ASSERT_EQ(inventory_.MsSincePoll(), 0u);

    for (int i = 0; i < 50; ++i) inventory_.Tick();
    inventory_.RequestPoll(false);  // 1000 ms after the last poll
    EXPECT_FALSE(inventory_.PollRequested());
    for (int i = 0; i < 50; ++i) inventory_.Tick();
    inventory_.RequestPoll(false);  // 2000 ms
    EXPECT_FALSE(inventory_.PollRequested());
    inventory_.Tick();
    inventory_.RequestPoll(false);  // 2020 ms
    EXPECT_TRUE(inventory_.PollRequested());
    inventory_.Tick();
    EXPECT_EQ(polls(), 3u);
    EXPECT_FALSE(inventory_.PollRequested());

    // The re-poll keeps its own 4001 ms window and goes first when both are asked for.
    inventory_.RequestRepoll(true);
    inventory_.RequestPoll(true);
    inventory_.Tick();
    EXPECT_EQ(repolls(), 2u);
    EXPECT_EQ(polls(), 3u);
    inventory_.Tick();
    EXPECT_EQ(polls(), 4u);
    for (int i = 0; i < 199; ++i) inventory_.Tick();
    inventory_.RequestRepoll(false);  // 4000 ms
    EXPECT_FALSE(inventory_.RepollRequested());
    inventory_.Tick();
    inventory_.RequestRepoll(false);  // 4020 ms
    EXPECT_TRUE(inventory_.RepollRequested());
}

TEST_F(DeviceInventoryTest, OverflowKeepsTheSessionAndItsFrames) {
    ReachReady();
    const uint32_t session = inventory_.StreamSession();
    // A burst larger than the stream's depth: the report at its head still counts.
    peer_.Inject(ReportId(3), Report(9));
    for (int i = 0; i < 70; ++i) peer_.Inject(0x0A04F981, Payload{});  // class 0x3E index 6: passes the filter, means nothing
    peer_.Flush();
    inventory_.Tick();
    EXPECT_EQ(inventory_.LastStatus(), -6);
    EXPECT_EQ(inventory_.StreamSession(), session);
    EXPECT_EQ(inventory_.CurrentState(), DeviceInventory::kStateReady);
    EXPECT_EQ(inventory_.CountReal(RealId(9)), 1);
    inventory_.Tick();
    EXPECT_EQ(inventory_.LastStatus(), 0);

    // Any other failure of the read drops the session and waits before starting over.
    platform::can::CANComm_CloseStreamSession(session, "", false);
    inventory_.Tick();
    EXPECT_EQ(inventory_.StreamSession(), 0u);
    EXPECT_EQ(inventory_.CurrentState(), DeviceInventory::kStateErrorWait);
    EXPECT_EQ(TickUntil(DeviceInventory::kStateSendRepoll), 26);
    EXPECT_EQ(TickUntil(DeviceInventory::kStateSettle), 2);
    EXPECT_NE(inventory_.StreamSession(), 0u);
}

void AdvanceManualClock(std::chrono::nanoseconds d) {
    testing_support::InstallManualClock().AdvanceMs(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

TEST_F(DeviceInventoryTest, WaitReadyAnswersAtOnceOrAfterItsTimeout) {
    EXPECT_EQ(inventory_.WaitReady(0), -1);
    EXPECT_EQ(inventory_.WaitReady(-5), -1);
    testing_support::InstallManualClock();
    SetTransportSleepForTesting(&AdvanceManualClock);
    const int64_t start = platform::SteadyMs();
    EXPECT_EQ(inventory_.WaitReady(35), -1);
    EXPECT_EQ(platform::SteadyMs() - start, 40);
    SetTransportSleepForTesting(nullptr);
}

TEST(NextId, CountsFromOne) {
    EXPECT_EQ(next_id(), 1u);
    EXPECT_EQ(next_id(), 2u);
    EXPECT_EQ(next_id(), 3u);
}

TEST(DeviceListInventories, OneInventoryPerListedBusAndNoOpsForOthers) {
    DiagBusPeer peer;
    DeviceList list;
    uint32_t out = 77;
    EXPECT_EQ(list.WaitReady("", 0), -1);
    EXPECT_EQ(list.LookupReal("", RealId(9), &out), 0);
    EXPECT_TRUE(list.InventoryBuses().empty());

    list.RefreshBusList();
    ASSERT_EQ(list.InventoryBuses(), std::vector<std::string>{""});
    DeviceInventory* inventory = list.FindInventory("");
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->CurrentState(), DeviceInventory::kStateOpenStream) << "ticked once";
    for (int i = 0; i < 100 && inventory->CurrentState() != DeviceInventory::kStateReady; ++i) list.Tick();
    ASSERT_EQ(inventory->CurrentState(), DeviceInventory::kStateReady);
    EXPECT_EQ(list.FindInventory(""), inventory) << "kept, not replaced";

    peer.InjectAndWait(ReportId(3), Report(9));
    list.Tick();
    EXPECT_EQ(list.WaitReady("", 0), 0);
    EXPECT_EQ(list.CountReal("", RealId(9)), 1);
    EXPECT_EQ(list.LookupReal("", RealId(9), &out), 1);
    EXPECT_EQ(out, DynamicKey(3));
    EXPECT_TRUE(list.MapDynamic("", DynamicKey(3), &out));
    EXPECT_EQ(out, RealId(9));
    list.Rekey("", RealId(9), DynamicKey(3), RealId(10));
    EXPECT_EQ(list.CountReal("", RealId(10)), 1);
    list.RequestPoll("", true);
    list.RequestRepoll("", true);
    EXPECT_TRUE(inventory->PollRequested());
    EXPECT_TRUE(inventory->RepollRequested());
    list.ClearReady("");
    EXPECT_EQ(list.WaitReady("", 0), -1);

    // Another bus name has no inventory: nothing happens and nothing is found.
    out = 77;
    EXPECT_EQ(list.CountReal("can7", RealId(10)), 0);
    EXPECT_EQ(list.LookupReal("can7", RealId(10), &out), 0);
    EXPECT_FALSE(list.MapDynamic("can7", DynamicKey(3), &out));
    EXPECT_EQ(out, 77u);
    list.RequestPoll("can7", true);
    list.Rekey("can7", RealId(10), DynamicKey(3), RealId(11));
    EXPECT_EQ(list.CountReal("", RealId(11)), 0);
    EXPECT_EQ(list.WaitReady("can7", 0), -1);
}

// Replies through a slot reach the record of the real device the inventory maps the slot to; a
// discovery through a slot the inventory does not know, or whose sender is another device, asks the
// inventory to look again instead of listing anything.
TEST(DeviceListInventories, RepliesThroughASlotReachTheRealDeviceTheSlotStandsFor) {
    DiagBusPeer peer;
    DeviceList list;
    list.RefreshBusList();
    DeviceInventory* inventory = list.FindInventory("");
    ASSERT_NE(inventory, nullptr);
    for (int i = 0; i < 100 && inventory->CurrentState() != DeviceInventory::kStateReady; ++i) list.Tick();
    peer.InjectAndWait(ReportId(3), Report(9));
    // Past both throttles (ticks are 20 ms of inventory time), so a request shows at once.
    for (int i = 0; i < 210; ++i) list.Tick();
    ASSERT_EQ(list.CountReal("", RealId(9)), 1);

    const auto reply = [&](uint32_t slot, std::vector<uint8_t> bytes) {
        list.OnReply("", 0x0A04F940 | slot, bytes.data(), static_cast<uint16_t>(bytes.size()));
    };
    const auto discovery = [](uint32_t realId) {
        return std::vector<uint8_t>{0x7E, static_cast<uint8_t>(realId >> 24), static_cast<uint8_t>(realId >> 16),
                                    static_cast<uint8_t>(realId >> 8), static_cast<uint8_t>(realId), 0};
    };

    reply(8, {0xFB, 0x01});
    reply(3, discovery(RealId(11)));
    EXPECT_EQ(list.RecordCount(), 0u) << "nothing listed from an unknown slot or a wrong sender";
    EXPECT_TRUE(inventory->RepollRequested());
    EXPECT_FALSE(inventory->PollRequested());
    reply(8, discovery(RealId(12)));
    EXPECT_TRUE(inventory->PollRequested());
    EXPECT_EQ(list.RecordCount(), 0u);

    reply(3, discovery(RealId(9)));
    DeviceRecord* record = list.FindRecord("", RealId(9));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->entry.replyFlags, kFlagDiscovered);
    reply(3, {0xFB, 0x01});
    EXPECT_EQ(record->entry.replyFlags, kFlagDiscovered | kFlagQuery | kFlagAppRunning);
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
