// The process's diagnostic frame rings over the simulated bus.

#include "diagnostics/transport/diag_can_rings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "diagnostics/diag_bus_peer.h"
#include "diagnostics/transport/transport_sleep.h"
#include "platform/can/can_comm.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace can = platform::can;
using testing_support::DiagBusPeer;
using testing_support::HooksOf;
using testing_support::Payload;

// A device type no simulation library serves, so only the test answers on these channels.
constexpr uint32_t kRequestId = 0x0A04FC05;
// The request ID plus 0x40: 0x0A04FC05 becomes 0x0A04FC45.
constexpr uint32_t kReplyId = 0x0A04FC45;

// The sleep hook is a plain function pointer and can't capture a test's state, so the record is
// static. It is allocated once and not deleted, which keeps it usable until the process ends; a
// test that counts sleeps must clear it first.
std::vector<std::chrono::nanoseconds>& Sleeps() {
    static auto* sleeps = new std::vector<std::chrono::nanoseconds>();
    return *sleeps;
}
// Notes the duration and returns at once, so a pass with failing sends costs the test no waiting
// time.
void RecordSleep(std::chrono::nanoseconds d) { Sleeps().push_back(d); }

// The rings are one object for the whole process, so frames, error bits and an open stream would
// carry over from one test to the next. SetUp therefore opens and closes a stream before the test
// body runs, and TearDown closes whatever the body left open.
class DiagCanRingsTest : public testing::Test {
protected:
    void SetUp() override {
        SetTransportSleepForTesting(&RecordSleep);
        // Empty rings and no stream, whatever ran before in this process.
        rings_.OpenStream("", kStreamTransport, 0);
        rings_.CloseStream();
    }
    void TearDown() override {
        rings_.CloseStream();
        SetTransportSleepForTesting(nullptr);
    }

    // Tells whether a session is still alive by reading from it: 0 for an open one, -601 for one
    // that was closed. The read takes up to four frames out of the session and throws them away,
    // so call it only where the test no longer needs them.
    static int ReadStatus(uint32_t session) {
        can::_canframe_t frames[4];
        uint32_t count = 0;
        int status = 0;
        can::CANComm_ReadStreamSession(session, frames, 4, &count, &status, "", false);
        return status;
    }

    DiagBusPeer peer_;
    DiagCanRings& rings_ = DiagCanRings::Instance();
};

// The first data byte numbers the frames 0 to 63, so the last check can tell which ones survived.
// Frame 64 finds the ring full: the count stays at 64, the overflow bit is set and the oldest
// frame is still number 0.
TEST_F(DiagCanRingsTest, SixtyFifthFrameIsDroppedAndMarked) {
    ASSERT_EQ(rings_.OpenStream("", kStreamTransport, 0), 0);
    for (uint8_t i = 0; i < 64; ++i) peer_.Inject(kReplyId, Payload{i, 1, 2, 3, 4, 5, 6, 7});
    peer_.Flush();
    rings_.ReadStream();
    ASSERT_EQ(rings_.Rx().Count(), 64u);
    EXPECT_EQ(rings_.ErrorBits(), 0u);
    EXPECT_EQ(rings_.Rx().Oldest().arbId, kReplyId);
    EXPECT_EQ(rings_.Rx().Oldest().length, 8);
    EXPECT_EQ(rings_.Rx().Oldest().flags, kFrameFlag29Bit);

    peer_.InjectAndWait(kReplyId, Payload{64});
    rings_.ReadStream();
    EXPECT_EQ(rings_.Rx().Count(), 64u);
    EXPECT_EQ(rings_.ErrorBits(), DiagCanRings::kErrorRxOverflow);
    // The ring kept the oldest frames.
    EXPECT_EQ(rings_.Rx().Oldest().data[0], 0);
}

TEST_F(DiagCanRingsTest, ASecondOpenClosesTheSessionLeftOpen) {
    ASSERT_EQ(rings_.OpenStream("", kStreamTransport, 0), 0);
    // Kept because the second open replaces the stored session, and the old handle is needed to
    // show that it was closed.
    const uint32_t leaked = rings_.StreamSession();
    ASSERT_NE(leaked, 0u);
    // Kind 3 and device number 7 differ from the first open, so the getters below can't pass on
    // leftover values.
    ASSERT_EQ(rings_.OpenStream("", 3, 7), 0);
    const uint32_t current = rings_.StreamSession();
    EXPECT_NE(current, leaked);
    EXPECT_EQ(ReadStatus(leaked), -601) << "the earlier session no longer fills";
    EXPECT_EQ(ReadStatus(current), 0);
    EXPECT_EQ(rings_.StreamKind(), 3);
    EXPECT_EQ(rings_.StreamDeviceNumber(), 7u);

    rings_.CloseStream();
    EXPECT_EQ(rings_.StreamSession(), 0u);
    EXPECT_EQ(ReadStatus(current), -601);
}

TEST_F(DiagCanRingsTest, ScopedStreamClosesOnEveryWayOut) {
    uint32_t session = 0;
    const auto operation = [&](bool returnEarly) {
        ScopedDiagStream stream("", kStreamTransport, 0);
        // Taken while the guard is alive; after the return the rings report session 0 and the
        // closed one could no longer be named.
        session = rings_.StreamSession();
        if (returnEarly) return -101;
        return 0;
    };
    for (bool early : {true, false}) {
        EXPECT_EQ(operation(early), early ? -101 : 0);
        EXPECT_EQ(rings_.StreamSession(), 0u);
        EXPECT_EQ(ReadStatus(session), -601);
    }
}

// Frame 1 sits in the receive ring and frame 2 still waits unread in the old session when the
// stream is reopened. Both must vanish, or an old reply could be taken for the answer to a new
// request. Frame 3 then arrives without another OpenStream, which shows that the filter was kept.
TEST_F(DiagCanRingsTest, ReopenEmptiesTheReceiveSideAndKeepsTheFilter) {
    ASSERT_EQ(rings_.OpenStream("", kStreamTransport, 0), 0);
    peer_.Inject(kReplyId, Payload{1});
    peer_.Flush();
    rings_.ReadStream();
    ASSERT_EQ(rings_.Rx().Count(), 1u);
    peer_.Inject(kReplyId, Payload{2});
    peer_.Flush();
    const uint32_t before = rings_.StreamSession();
    rings_.ReopenStream();
    EXPECT_NE(rings_.StreamSession(), before);
    EXPECT_EQ(rings_.Rx().Count(), 0u);
    rings_.ReadStream();
    EXPECT_EQ(rings_.Rx().Count(), 0u) << "stale frames are gone";
    peer_.InjectAndWait(kReplyId, Payload{3});
    rings_.ReadStream();
    ASSERT_EQ(rings_.Rx().Count(), 1u);
    EXPECT_EQ(rings_.Rx().Oldest().data[0], 3);
}

TEST_F(DiagCanRingsTest, PlainFramesAreQueuedUntilTheRingIsFull) {
    // Nine bytes, so that the length 9 below stays within the array.
    const uint8_t data[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(rings_.PushFrame(0x02042C85, 4, data), 1);
    EXPECT_EQ(rings_.Tx().Oldest().data, (std::array<uint8_t, 8>{1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(rings_.Tx().Oldest().flags, kFrameFlag29Bit);
    rings_.Tx().Pop();
    // Lengths outside 1 to 8 are still queued and keep their length, but the data stays zero; a
    // return of 1 therefore says that a slot was taken, not that bytes were copied.
    for (uint8_t length : {uint8_t{0}, uint8_t{9}}) {
        EXPECT_EQ(rings_.PushFrame(0x02042C85, length, data), 1);
        EXPECT_EQ(rings_.Tx().Oldest().data, (std::array<uint8_t, 8>{})) << "nothing copied";
        EXPECT_EQ(rings_.Tx().Oldest().length, length);
        rings_.Tx().Pop();
    }
    // The ring was emptied by the pops above and holds 20 frames; the 21st push returns 0.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(rings_.PushFrame(0x02042C85, 1, data), 1);
    EXPECT_TRUE(rings_.Tx().Full());
    EXPECT_EQ(rings_.PushFrame(0x02042C85, 1, data), 0);
}

TEST_F(DiagCanRingsTest, TenFailedSendsEndAPassAndTheFramesWait) {
    // A controller that refuses what is sent to it.
    auto& controller = HooksOf(platform::DeviceType::MorvoQRK);
    ASSERT_EQ(platform::SimCreate(platform::DeviceType::MorvoQRK, 1), 0);
    controller.StartRecording();
    controller.SetFrameFromRobotResult(-5);
    constexpr uint32_t kRefusedId = 0x0204FC01;

    // This session has nothing to send, so the frames counted below are the plain ones pushed into
    // the ring.
    TpSession idle;
    uint8_t buffer[8];
    idle.Init(buffer, sizeof buffer, 0, 0, kRefusedId, 0);
    const uint8_t data[2] = {0xAB, 0xCD};
    for (int i = 0; i < 12; ++i) ASSERT_EQ(rings_.PushFrame(kRefusedId, 2, data), 1);

    // Earlier passes may have left entries in the shared record.
    Sleeps().clear();
    // Ten refused attempts end the pass, with a 5 ms sleep noted for each. A refused frame is not
    // removed, so all 12 are still queued and can go out later.
    rings_.Pump(idle, nullptr, nullptr);
    EXPECT_EQ(testing_support::FramesSentTo(controller, kRefusedId).size(), 10u);
    EXPECT_EQ(rings_.Tx().Count(), 12u);
    EXPECT_EQ(Sleeps(), std::vector<std::chrono::nanoseconds>(10, std::chrono::milliseconds(5)));

    controller.SetFrameFromRobotResult(0);
    rings_.Pump(idle, nullptr, nullptr);
    EXPECT_EQ(rings_.Tx().Count(), 0u);
    // The recording includes refused attempts: 10 from the first pass plus the 12 frames accepted
    // now.
    EXPECT_EQ(testing_support::FramesSentTo(controller, kRefusedId).size(), 22u);
}

struct Received {
    std::string bus;
    uint32_t arbId;
    std::vector<uint8_t> bytes;
};

// Copies the bytes, because the session releases its message once the callback returns. The
// context must point to a vector of Received.
void Collect(const char* bus, uint32_t arbId, const uint8_t* bytes, uint16_t length, void* context) {
    static_cast<std::vector<Received>*>(context)->push_back({bus, arbId, std::vector<uint8_t>(bytes, bytes + length)});
}

TEST_F(DiagCanRingsTest, PumpSendsTheRequestAndHandsTheReplyOn) {
    ASSERT_EQ(rings_.OpenStream("", kStreamTransport, 0), 0);
    TpSession session;
    uint8_t buffer[100];
    session.Init(buffer, sizeof buffer, 0x0004FC3F, kReplyId, kRequestId, 0);
    // Nine bytes don't fit a single frame: the first frame carries the length and six bytes, C4 to
    // 5, and leaves 6, 7 and 8 for one consecutive frame padded with 0xAA.
    const uint8_t request[9] = {0xC4, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(session.StartSend("", request, sizeof request, false), TpSession::kSendAccepted);
    std::vector<Received> received;

    rings_.Pump(session, &Collect, &received);
    EXPECT_EQ(peer_.SentTo(kRequestId), (std::vector<Payload>{{0x10, 9, 0xC4, 1, 2, 3, 4, 5}}));
    // A flow control with block size 0 and separation time 0, which lets the rest of the request
    // go.
    peer_.InjectAndWait(kReplyId, Payload{0x30, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
    // Reply bytes that arrive before the flow control is read: first frame of an 8-byte reply.
    peer_.InjectAndWait(kReplyId, Payload{0x10, 8, 0x03, 1, 2, 3, 4, 5});
    rings_.Pump(session, &Collect, &received);
    // The flow control was read in this pass, so the consecutive frame and this side's flow control
    // leave on the next one.
    rings_.Pump(session, &Collect, &received);
    // Entry 0 is the first frame checked above. This side's flow control goes out ahead of the
    // consecutive frame, although the peer's flow control was read first.
    const std::vector<Payload> sent = peer_.SentTo(kRequestId);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], (Payload{0x30, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(sent[2], (Payload{0x21, 6, 7, 8, 0xAA, 0xAA, 0xAA, 0xAA}));
    EXPECT_TRUE(received.empty());

    // Brings the last two of eight bytes; the padding behind them must not reach the callback.
    peer_.InjectAndWait(kReplyId, Payload{0x21, 6, 7, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
    rings_.Pump(session, &Collect, &received);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bus, "");
    EXPECT_EQ(received[0].arbId, kReplyId);
    EXPECT_EQ(received[0].bytes, (std::vector<uint8_t>{0x03, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(session.MessageComplete()) << "released after the callback";
}

TEST_F(DiagCanRingsTest, ALongestReplySentWhileTheReaderIsAwayArrivesWhole) {
    // A device at separation time 0 sends every consecutive frame of a 4095-byte reply in one burst;
    // the reader, descheduled meanwhile, reads them all only afterwards.
    constexpr uint16_t kLength = 4095;
    ASSERT_EQ(rings_.OpenStream("", kStreamTransport, 0), 0);
    TpSession session;
    static uint8_t buffer[4096];
    session.Init(buffer, sizeof buffer, 0x0004FC3F, kReplyId, kRequestId, 0);
    std::vector<Received> received;

    std::vector<uint8_t> expected(kLength);
    // The factor 7 makes neighbouring bytes differ, and a lost frame would shift the rest by seven
    // bytes and change their values by 49, so a gap can't go unnoticed.
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<uint8_t>(i * 7 + 1);
    // The twelve-bit length is split over two bytes: 4095 is 0xFFF, which gives 0x1F and 0xFF.
    peer_.InjectAndWait(kReplyId, Payload{static_cast<uint8_t>(0x10 | (kLength >> 8)), static_cast<uint8_t>(kLength & 0xFF), expected[0], expected[1],
                                          expected[2], expected[3], expected[4], expected[5]});
    rings_.Pump(session, &Collect, &received);  // reads the first frame
    rings_.Pump(session, &Collect, &received);  // sends the flow control
    ASSERT_EQ(peer_.SentTo(kRequestId).size(), 1u) << "the flow control";

    uint8_t sequence = 1;
    // After the six bytes of the first frame 4089 remain, which makes 585 consecutive frames, the
    // last with one data byte. No Pump runs inside this loop, so they all have to wait outside the
    // 64-frame receive ring. The sequence number wraps from 15 to 0.
    for (size_t sent = 6; sent < kLength; sequence = (sequence + 1) & 15) {
        Payload frame{static_cast<uint8_t>(0x20 | sequence), 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        for (size_t b = 1; b < 8 && sent < kLength; ++b) frame[b] = expected[sent++];
        peer_.Inject(kReplyId, frame);
    }
    peer_.Flush();

    // The limit of 100 passes ends the loop if the reply never completes, and the size check below
    // then fails.
    for (int pass = 0; pass < 100 && received.empty(); ++pass) rings_.Pump(session, &Collect, &received);
    ASSERT_EQ(received.size(), 1u) << "frames of the reply were dropped before the reader came back";
    EXPECT_EQ(received[0].bytes, expected);
    EXPECT_EQ(rings_.ErrorBits(), 0u);
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
