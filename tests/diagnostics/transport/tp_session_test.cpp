// The transport channel alone: the frames it queues and how it takes frames in, without a bus.

#include "diagnostics/transport/tp_session.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "diagnostics/transport/diag_frame_rings.h"

namespace zorv::aldrith::diagnostics {
namespace {

using Frame = std::array<uint8_t, 8>;

constexpr uint32_t kTxId = 0x0204FC05;
constexpr uint32_t kRxId = 0x0204FC45;
constexpr uint32_t kSecondaryRxId = 0x0004FC3F;
// Unlike the zeros around it, this value can be recognised in the third byte of the flow control
// the session sends.
constexpr uint8_t kSeparationTime = 5;

// Stands in for the bus on both sides: Drain plays the sender that empties the ring, Receive hands
// frames straight to the session. Time passes only through Tick, so timeouts are counted exactly
// and no test waits.
class TpSessionTest : public testing::Test {
protected:
    // The session is told of only 10 bytes although the array holds 4096, so that a reply can be
    // too large for it. Tests with longer replies call UseBuffer first.
    void SetUp() override { session_.Init(buffer_.data(), 10, kSecondaryRxId, kRxId, kTxId, kSeparationTime); }

    // Runs the transmit step, sending each frame it queues, until it queues nothing more; returns
    // what it queued.
    std::vector<Frame> Drain() {
        std::vector<Frame> out;
        for (;;) {
            // The total goes on rising when frames are popped, so an unchanged total means that
            // the step queued nothing.
            const uint64_t before = ring_.TotalQueued();
            session_.Service(ring_);
            if (ring_.TotalQueued() == before) break;
            EXPECT_EQ(ring_.Count(), 1u) << "one frame per step";
            EXPECT_EQ(ring_.Oldest().arbId, kTxId);
            EXPECT_EQ(ring_.Oldest().length, 8);
            EXPECT_EQ(ring_.Oldest().flags, kFrameFlag29Bit);
            out.push_back(ring_.Oldest().data);
            ring_.Pop();
        }
        return out;
    }

    // By default a full frame from the session's own reply ID; tests change the ID or the length
    // to see a frame turned away.
    void Receive(const Frame& data, uint32_t arbId = kRxId, uint8_t length = 8) {
        DiagRxSlot slot;
        slot.arbId = arbId;
        slot.length = length;
        slot.data = data;
        slot.flags = kFrameFlag29Bit;
        session_.OnFrame(slot);
    }

    void UseBuffer(uint16_t capacity) {
        session_.Init(buffer_.data(), capacity, kSecondaryRxId, kRxId, kTxId, kSeparationTime);
    }

    // Yields 1, 2, 3 and so on, wrapping to 0 after 255.
    static std::vector<uint8_t> Counting(size_t n) {
        std::vector<uint8_t> bytes(n);
        std::iota(bytes.begin(), bytes.end(), uint8_t{1});
        return bytes;
    }

    // Declared before the session, which works on this memory, and so destroyed after it.
    std::array<uint8_t, 4096> buffer_{};
    TpSession session_;
    DiagTxRing ring_;
};

// Six bytes are the most that leave in a single frame here: the byte count, the data, and 0xAA in
// what is left. The status is idle again as soon as the frame is queued, so the next request can
// follow.
TEST_F(TpSessionTest, SixBytesLeaveAsOnePaddedSingleFrame) {
    const std::vector<uint8_t> data = Counting(6);
    ASSERT_EQ(session_.StartSend("", data.data(), data.size(), false), TpSession::kSendAccepted);
    EXPECT_EQ(Drain(), (std::vector<Frame>{{0x06, 1, 2, 3, 4, 5, 6, 0xAA}}));
    EXPECT_EQ(session_.GetTxStatus(), TpSession::kTxStatusIdle);

    ASSERT_EQ(session_.SendOp2("", 0xC5, 0x02), TpSession::kSendAccepted);
    // A request refused as busy leaves the queued one's bytes alone.
    EXPECT_EQ(session_.SendOp("", 0xC8), TpSession::kSendBusy);
    EXPECT_EQ(Drain(), (std::vector<Frame>{{0x02, 0xC5, 0x02, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}}));
}

// Seven bytes would fit behind the count byte, yet the session sends them as a first frame with
// six and a consecutive frame with one. In between it stays busy and refuses other sends.
TEST_F(TpSessionTest, SevenBytesWaitForTheFlowControlThenOneConsecutiveFrame) {
    const std::vector<uint8_t> data = Counting(7);
    ASSERT_EQ(session_.StartSend("", data.data(), data.size(), false), TpSession::kSendAccepted);
    EXPECT_EQ(Drain(), (std::vector<Frame>{{0x10, 0x07, 1, 2, 3, 4, 5, 6}}));
    EXPECT_EQ(session_.GetTxStatus(), TpSession::kTxStatusBusy);
    EXPECT_EQ(session_.StartSend("", data.data(), data.size(), false), TpSession::kSendBusy);
    EXPECT_TRUE(Drain().empty()) << "nothing leaves before the flow control";

    // Block size 4 and separation time 9 differ from each other and from the session's own 5, so a
    // mix-up would show.
    Receive({0x30, 0x04, 0x09, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
    EXPECT_EQ(session_.PeerBlockSize(), 4);
    EXPECT_EQ(session_.PeerSeparationTime(), 9);
    EXPECT_EQ(Drain(), (std::vector<Frame>{{0x21, 7, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}}));
    EXPECT_EQ(session_.GetTxStatus(), TpSession::kTxStatusIdle);
}

TEST_F(TpSessionTest, LongMessageAnnouncesTwelveBitLengthAndWrapsTheSequence) {
    // 0x123 is 291 bytes: the high digit goes into the first header byte, 0x11, and the rest into
    // the second, 0x23.
    const std::vector<uint8_t> data = Counting(0x123);
    ASSERT_EQ(session_.StartSend("", data.data(), data.size(), false), TpSession::kSendAccepted);
    const std::vector<Frame> first = Drain();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0][0], 0x11);
    EXPECT_EQ(first[0][1], 0x23);
    Receive({0x30, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<Frame> rest = Drain();
    // Rounds up: 285 bytes remain after the first frame, which takes 41 frames of seven.
    ASSERT_EQ(rest.size(), (0x123 - 6 + 6) / 7u);
    for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(rest[i][0], 0x20 | ((i + 1) & 15)) << i;
    EXPECT_EQ(rest[15][0], 0x20) << "the 16th consecutive frame carries sequence 0";

    // Every byte arrives once, in order.
    std::vector<uint8_t> sent(first[0].begin() + 2, first[0].end());
    for (const Frame& f : rest) sent.insert(sent.end(), f.begin() + 1, f.end());
    // Cuts off the padding: 6 + 41 * 7 is 293, two more than were sent.
    sent.resize(data.size());
    EXPECT_EQ(sent, data);
    // The last frame holds five data bytes at 1 to 5, so index 6 is the first padding byte.
    EXPECT_EQ(rest.back()[1 + (0x123 - 6) % 7], 0xAA);
}

TEST_F(TpSessionTest, SendsBeyondTheLengthFieldAreRefusedAndQueueNothing) {
    // Only 4097 bytes exist, so with 70000 the refusal has to come before any data is read.
    const std::vector<uint8_t> data = Counting(4097);
    for (size_t length : {size_t{4096}, size_t{4097}, size_t{70000}}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(session_.StartSend("", data.data(), length, false), TpSession::kSendTooLong);
        EXPECT_TRUE(Drain().empty());
        EXPECT_EQ(session_.GetTxStatus(), TpSession::kTxStatusIdle);
    }
    // Without Init there are no IDs or buffer to work with, and sends are refused as disabled,
    // whatever their length.
    TpSession neverOpened;
    EXPECT_EQ(neverOpened.StartSend("", data.data(), 6, false), TpSession::kSendDisabled);
    EXPECT_EQ(neverOpened.SendOp("", 0xBB), TpSession::kSendDisabled);

    // 4095, or 0xFFF, is the largest length the twelve bits can announce.
    ASSERT_EQ(session_.StartSend("", data.data(), 4095, false), TpSession::kSendAccepted);
    const std::vector<Frame> first = Drain();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0][0], 0x1F);
    EXPECT_EQ(first[0][1], 0xFF);
}

TEST_F(TpSessionTest, AMissingFlowControlFailsTheSendAfterOneHundredTicks) {
    const std::vector<uint8_t> data = Counting(20);
    ASSERT_EQ(session_.StartSend("", data.data(), data.size(), false), TpSession::kSendAccepted);
    // Sends the first frame, which puts the session into its wait for the flow control.
    Drain();
    // One tick short of the limit; the next one turns busy into failed.
    for (int i = 0; i < 99; ++i) session_.Tick();
    EXPECT_EQ(session_.GetTxStatus(), TpSession::kTxStatusBusy);
    session_.Tick();
    EXPECT_EQ(session_.GetTxStatus(), TpSession::kTxStatusFailed);
    // A failed session takes the next send.
    EXPECT_EQ(session_.SendOp("", 0xBB), TpSession::kSendAccepted);
}

TEST_F(TpSessionTest, ReceivedSingleFrameOfSevenBytesAndLongerClaims) {
    // Seven bytes are accepted in a single frame on the way in, although the session itself sends
    // at most six that way.
    Receive({0x07, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(session_.MessageComplete());
    EXPECT_EQ(session_.MessageLength(), 7);
    EXPECT_EQ(session_.MessageArbId(), kRxId);
    EXPECT_EQ(std::vector<uint8_t>(session_.MessageData(), session_.MessageData() + 7), Counting(7));
    session_.ReleaseMessage();

    // A length nibble of 8 or more still yields at most the 7 bytes a frame carries.
    Receive({0x0F, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(session_.MessageComplete());
    EXPECT_EQ(session_.MessageLength(), 7);
}

TEST_F(TpSessionTest, OnlyItsOwnRepliesAreTaken) {
    // Same kind of channel, but the low bits name device 6 instead of 5.
    Receive({0x01, 0x7E, 0, 0, 0, 0, 0, 0}, 0x0204FC46);
    EXPECT_FALSE(session_.MessageComplete()) << "another device's reply";
    Receive({0x01, 0x7E, 0, 0, 0, 0, 0, 0}, kRxId, 0);
    EXPECT_FALSE(session_.MessageComplete()) << "an empty frame";
    Receive({0x01, 0x7E, 0, 0, 0, 0, 0, 0}, kSecondaryRxId);
    EXPECT_TRUE(session_.MessageComplete());
    session_.ReleaseMessage();

    // With accept-any-reply, any diagnostic reply channel of any device comes in.
    ASSERT_EQ(session_.StartSend("", Counting(2).data(), 2, true), TpSession::kSendAccepted);
    // Differs from the session's own reply ID in device type and number. The accepted send has not
    // been serviced yet, so the wider acceptance holds from StartSend on.
    Receive({0x01, 0x7E, 0, 0, 0, 0, 0, 0}, 0x0304FC46);
    EXPECT_TRUE(session_.MessageComplete());
    EXPECT_EQ(session_.MessageArbId(), 0x0304FC46u);
}

// The announced 20 bytes exceed the capacity of 10. The session must not start to store them, and
// by sending no flow control it doesn't ask the peer for the rest.
TEST_F(TpSessionTest, FirstFrameLargerThanTheBufferIsIgnoredWithoutFlowControl) {
    Receive({0x10, 20, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(session_.RxState(), TpSession::kRxIdle);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(TpSessionTest, MultiFrameReplyIsTakenWhateverTheSequenceNumbers) {
    UseBuffer(100);
    // The 20 bytes arrive as 6 + 7 + 7. The consecutive frames below carry the sequence numbers 5
    // and 15 instead of 1 and 2 and are stored in order of arrival.
    Receive({0x10, 20, 1, 2, 3, 4, 5, 6});
    // Block size 0 and the separation time given to Init.
    EXPECT_EQ(Drain(), (std::vector<Frame>{{0x30, 0x00, kSeparationTime, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}}));
    Receive({0x25, 7, 8, 9, 10, 11, 12, 13});
    EXPECT_FALSE(session_.MessageComplete());
    Receive({0x2F, 14, 15, 16, 17, 18, 19, 20});
    ASSERT_TRUE(session_.MessageComplete());
    EXPECT_EQ(std::vector<uint8_t>(session_.MessageData(), session_.MessageData() + session_.MessageLength()),
              Counting(20));
    // A complete message is held: nothing more comes in until it is released.
    Receive({0x01, 0x55, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(session_.MessageLength(), 20);
    session_.ReleaseMessage();
    EXPECT_EQ(session_.RxState(), TpSession::kRxIdle);
}

TEST_F(TpSessionTest, StalledReceptionIsAbandonedAfterFiveHundredTicks) {
    UseBuffer(100);
    Receive({0x10, 20, 1, 2, 3, 4, 5, 6});
    Drain();
    // 13 of 20 bytes are in when the peer falls silent.
    Receive({0x21, 7, 8, 9, 10, 11, 12, 13});
    // One tick short of the limit; the 500th drops the partial message and frees the session.
    for (int i = 0; i < 499; ++i) session_.Tick();
    EXPECT_EQ(session_.RxState(), TpSession::kRxConsecutive);
    session_.Tick();
    EXPECT_EQ(session_.RxState(), TpSession::kRxIdle);
    Receive({0x22, 14, 15, 16, 17, 18, 19, 20});
    EXPECT_FALSE(session_.MessageComplete()) << "a late consecutive frame starts nothing";
}

TEST_F(TpSessionTest, FullTransmitRingPostponesTheNextFrame) {
    // Commit alone is enough to make the ring full; the slots' contents don't matter here.
    for (uint32_t i = 0; i < DiagTxRing::kCapacity; ++i) ring_.Commit();
    ASSERT_EQ(session_.SendOp("", 0xBB), TpSession::kSendAccepted);
    // With no free slot the step leaves the request pending: the status stays busy rather than
    // failed. Once one slot is popped, the next step queues the frame and the session is idle
    // again.
    session_.Service(ring_);
    EXPECT_EQ(session_.GetTxStatus(), TpSession::kTxStatusBusy);
    ring_.Pop();
    session_.Service(ring_);
    EXPECT_EQ(session_.GetTxStatus(), TpSession::kTxStatusIdle);
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
