// The device list's transport primitives: session IDs, the pumps and the reply-flag wait, timed on
// a manual clock that the pumps' pauses move.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/diag_log.h"
#include "diagnostics/backend/diag_requests.h"
#include "diagnostics/diag_bus_peer.h"
#include "diagnostics/transport/diag_can_rings.h"
#include "diagnostics/transport/transport_sleep.h"
#include "platform/clock.h"
#include "support/sim_test_util.h"

namespace zorv::aldrith::diagnostics {
namespace {

using namespace std::chrono_literals;
using testing_support::DiagBusPeer;
using testing_support::InstallManualClock;
using testing_support::Payload;

DeviceEntry EntryWithBase(uint32_t tpBaseId, const char* name = "Morvo QRK (Device ID 5)") {
    DeviceEntry entry{};
    entry.tpBaseId = tpBaseId;
    SetEntryText(entry.name, name);
    return entry;
}

// Both receive IDs follow from the transmit ID. The primary one adds 0x40, so 0x0204FC05 gives
// 0x0204FC45; the secondary one clears the top byte and sets the low byte to 0x3F, giving
// 0x0004FC3F. A dynamic slot gains 0x100 first, so base 0x0204F805 sends on 0x0204F905 and its
// receive IDs carry F9 too.
TEST(OpenTpSession, DerivesTheThreeIdsFromTheBaseId) {
    struct Case {
        const char* what;
        uint32_t base;
        uint32_t tx;
        uint32_t primaryRx;
        uint32_t secondaryRx;
    };
    const Case cases[] = {
        {"real number", 0x0204FC05, 0x0204FC05, 0x0204FC45, 0x0004FC3F},
        {"real number, index bits dropped", 0x0204FC45, 0x0204FC05, 0x0204FC45, 0x0004FC3F},
        {"routed class", 0x1504F00A, 0x1504F00A, 0x1504F04A, 0x0004F03F},
        {"dynamic slot", 0x0204F805, 0x0204F905, 0x0204F945, 0x0004F93F},
        {"dynamic slot of device type 0", 0x0004F83E, 0x0004F93E, 0x0004F97E, 0x0004F93F},
    };
    DeviceList list;
    uint8_t buffer[10];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TpSession session;
        list.OpenTpSession(session, buffer, sizeof buffer, EntryWithBase(c.base));
        EXPECT_EQ(session.TxId(), c.tx);
        EXPECT_EQ(session.PrimaryRxId(), c.primaryRx);
        EXPECT_EQ(session.SecondaryRxId(), c.secondaryRx);
    }
}

TEST(OpenTpSession, SeparationTimeIsGivenOrTheCurrentPace) {
    DeviceList list;
    uint8_t buffer[10];
    TpSession session;
    list.OpenTpSession(session, buffer, sizeof buffer, EntryWithBase(0x0204FC05));
    EXPECT_EQ(session.SeparationTime(), DeviceList::kDefaultSeparationTimePace);
    list.SetSeparationTimePace(2);
    // -1 takes the pace the list has at the time of the call, now 2. The 0 below is a real value
    // and must win over that pace.
    list.OpenTpSession(session, buffer, sizeof buffer, EntryWithBase(0x0204FC05), -1);
    EXPECT_EQ(session.SeparationTime(), 2);
    list.OpenTpSession(session, buffer, sizeof buffer, EntryWithBase(0x0204FC05), 0);
    EXPECT_EQ(session.SeparationTime(), 0);
}

// Pauses move the manual clock instead of passing real time.
void AdvanceManualClock(std::chrono::nanoseconds d) {
    // The cast drops fractions of a millisecond: a 3000 us pause moves the clock by 3 ms, one
    // below 1 ms not at all. Exact timings therefore need poll intervals of whole milliseconds.
    InstallManualClock().AdvanceMs(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

int64_t ClockMs() { return platform::SteadyMs(); }

// The pause hook and the log masks outlive a single test, so TearDown undoes both even when an
// assertion has ended the test early.
class TransportTimingTest : public testing::Test {
protected:
    void SetUp() override {
        InstallManualClock();
        SetTransportSleepForTesting(&AdvanceManualClock);
    }
    void TearDown() override {
        SetTransportSleepForTesting(nullptr);
        DiagLog::ResetMasks();
    }

    // The count belongs to a shared instance and carries over between tests, so take it before and
    // after a step and compare the difference.
    uint64_t Passes() const { return DiagCanRings::Instance().PassCount(); }

    DeviceList list_;
    TpSession session_;
    // Its ten bytes do not limit what is sent: the 20-byte request further down is still accepted.
    uint8_t buffer_[10] = {};
};

TEST_F(TransportTimingTest, FlagWaitsNeverEndBeforeOneHundredMilliseconds) {
    struct Case {
        std::chrono::nanoseconds timeout;
        uint32_t pollUs;
        int64_t waitedMs;
        uint64_t passes;
    };
    // A wait ends after the first pass that reaches its timeout. At 3 ms a pass, 33 passes make 99
    // ms, short of the floor, so a 34th runs and the wait takes 102 ms. At 1 ms the hundredth pass
    // lands exactly on the floor and no further one follows.
    const Case cases[] = {
        {20ms, 3000, 102, 34},   // raised to the floor; the last pass ends past it
        {0ns, 1000, 100, 100},
        {200ms, 3000, 201, 67},  // longer waits keep their own timeout
    };
    DeviceEntry entry = EntryWithBase(0x0204FC05);
    list_.OpenTpSession(session_, buffer_, sizeof buffer_, entry);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout.count());
        const int64_t start = ClockMs();
        const uint64_t passes = Passes();
        EXPECT_FALSE(list_.WaitForFlags(session_, entry, diag_requests::kQuery.awaitedFlags, c.pollUs, false, c.timeout));
        EXPECT_EQ(ClockMs() - start, c.waitedMs);
        EXPECT_EQ(Passes() - passes, c.passes);
    }
}

// The wait first clears the bits of its mask, turning 0x81 into 0x01, so the stale 0x80 cannot end
// it at once. Bit 0x01 lies outside the mask and must survive both waits.
TEST_F(TransportTimingTest, FlagWaitClearsOnlyItsMaskAndLogsTheFailure) {
    DeviceEntry entry = EntryWithBase(0x0204FC05);
    entry.replyFlags = 0x81;  // a query reply left over from earlier does not count
    list_.OpenTpSession(session_, buffer_, sizeof buffer_, entry);
    DiagLog::SetMasks(0, kLogTransport);
    testing::internal::CaptureStdout();
    // Both waits fail but one line is expected, since the fifth argument decides whether a failure
    // is logged. The line shows 128 for mask 0x80, and 0 for the flags within that mask, although
    // bit 0x01 is still set in the entry.
    EXPECT_FALSE(list_.WaitForFlags(session_, entry, 0x80, 3000, true, 20ms));
    EXPECT_FALSE(list_.WaitForFlags(session_, entry, 0x80, 3000, false, 20ms));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[aldrith-diag] TP failed, device was: Morvo QRK (Device ID 5) Flags to set were: 128,  Flags "
              "actually set were: 0\n");
    EXPECT_EQ(entry.replyFlags, 0x1u);
}

TEST_F(TransportTimingTest, PumpsRunTheirPassesOnTheClock) {
    list_.OpenTpSession(session_, buffer_, sizeof buffer_, EntryWithBase(0x0204FC05));
    uint64_t passes = Passes();
    int64_t start = ClockMs();
    // Passes are 3 ms apart: 13 of them make 39 ms, so a 14th is needed to cover 40 ms.
    list_.PumpFor(session_, 40ms);
    EXPECT_EQ(Passes() - passes, 14u);
    EXPECT_EQ(ClockMs() - start, 42);

    // Nothing to send: one pass, no pause.
    passes = Passes();
    start = ClockMs();
    EXPECT_TRUE(list_.PumpOnce(session_, 10ns));
    EXPECT_EQ(Passes() - passes, 1u);
    EXPECT_EQ(ClockMs() - start, 0);
}

TEST_F(TransportTimingTest, TimersTickAtMostOncePerPass) {
    // A request whose flow control never comes fails after 100 ticks; with passes 3 ms apart each
    // pass is one tick, so 250 ms of waiting (84 passes) is not yet enough.
    list_.OpenTpSession(session_, buffer_, sizeof buffer_, EntryWithBase(0x0A04FC05));
    // Twenty bytes do not fit a single CAN frame, so the session sends a first frame and then
    // waits for flow control, which nobody sends here.
    const uint8_t request[20] = {0xC4};
    ASSERT_EQ(session_.StartSend("", request, sizeof request, false), TpSession::kSendAccepted);
    DeviceEntry entry = EntryWithBase(0x0A04FC05);
    EXPECT_FALSE(list_.WaitForFlags(session_, entry, 0x1, 3000, false, 250ms));
    EXPECT_EQ(session_.GetTxStatus(), TpSession::kTxStatusBusy);
    // Ticks carry over from the wait before: its 84 plus the 34 of this one make 118, past the
    // limit of 100. A wait that times out does not itself end the transfer, which is why the
    // status was still busy in between.
    EXPECT_FALSE(list_.WaitForFlags(session_, entry, 0x1, 3000, false, 100ms));
    EXPECT_EQ(session_.GetTxStatus(), TpSession::kTxStatusFailed);
}

TEST(DeviceListExchange, AwaitedFlagsComeFromTheRepliesOfThePeer) {
    DiagBusPeer peer;
    constexpr uint32_t kBase = 0x0A04FC05;
    constexpr uint32_t kReplyId = 0x0A04FC45;
    // The device: answers a query with a single frame, a config read with a 20-byte reply at ST 0.
    testing_support::FrameResponder device(peer.Hooks(), [](uint32_t arbId, const Payload& data) {
        std::vector<testing_support::InjectedFrame> out;
        if (arbId != kBase) return out;
        if (data[0] == 0x01 && data[1] == 0xBB) out.push_back({kReplyId, {0x03, 0xFB, 0x01, 0x03, 0xAA, 0xAA, 0xAA, 0xAA}});
        // First frame of a segmented reply: 0x10 and 20 state the length and six data bytes
        // follow. The two consecutive frames, numbered 0x21 and 0x22, bring seven each, and 6 + 7
        // + 7 = 20. They go out once the session's flow control frame, 0x30, arrives.
        if (data[0] == 0x01 && data[1] == 0xC3) out.push_back({kReplyId, {0x10, 20, 0x03, 1, 2, 3, 4, 5}});
        if (data[0] == 0x30) {
            out.push_back({kReplyId, {0x21, 6, 7, 8, 9, 10, 11, 12}});
            out.push_back({kReplyId, {0x22, 13, 14, 15, 16, 17, 18, 19}});
        }
        return out;
    });

    DeviceList list;
    DeviceEntry entry = EntryWithBase(kBase);
    std::vector<std::vector<uint8_t>> replies;
    // The observer gets whole replies without their transport bytes. It is what raises the flags,
    // so it must write to the same entry that WaitForFlags watches, or both waits would run out.
    list.SetReplyObserver([&](const char*, uint32_t arbId, const uint8_t* bytes, uint16_t length) {
        EXPECT_EQ(arbId, kReplyId);
        replies.emplace_back(bytes, bytes + length);
        if (bytes[0] == 0xFB) entry.replyFlags |= kFlagQuery;
        if (bytes[0] == 0x03) entry.replyFlags |= kFlagConfigData;
    });
    ScopedDiagStream stream("", kStreamTransport, 0);
    TpSession session;
    uint8_t buffer[500];
    list.OpenTpSession(session, buffer, sizeof buffer, entry, 0);

    ASSERT_EQ(session.SendOp("", diag_requests::kQuery.op), TpSession::kSendAccepted);
    EXPECT_TRUE(list.WaitForFlags(session, entry, diag_requests::kQuery.awaitedFlags, diag_requests::kQuery.pollUs,
                                  true, std::chrono::seconds(5)));
    ASSERT_EQ(session.SendOp("", diag_requests::kConfigRead.op), TpSession::kSendAccepted);
    EXPECT_TRUE(list.WaitForFlags(session, entry, diag_requests::kConfigRead.awaitedFlags,
                                  diag_requests::kConfigRead.pollUs, true, std::chrono::seconds(5)));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], (std::vector<uint8_t>{0xFB, 0x01, 0x03}));
    std::vector<uint8_t> config(20);
    for (uint8_t i = 0; i < 20; ++i) config[i] = i;
    config[0] = 0x03;
    EXPECT_EQ(replies[1], config);
    // The last frame sent is the flow control: clear to send, block size 0, so one such frame
    // covers the whole reply, and separation time 0 as given to OpenTpSession.
    EXPECT_EQ(peer.SentTo(kBase).back(), (Payload{0x30, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
