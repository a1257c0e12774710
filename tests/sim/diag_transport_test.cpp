// The simulated devices' diagnostic channels through a library's C interface: which IDs reach the
// diagnostic side, discovery and inventory reports, and the multi-frame transport with its pacing.

#include <gtest/gtest.h>

#include <numeric>

#include "sim/diag_host.h"

namespace diag_transport_test {

namespace {

using zorv::aldrith::testing_support::Bytes;
using zorv::aldrith::testing_support::DiagHost;
using zorv::aldrith::testing_support::Emitted;
using zorv::aldrith::testing_support::Padded;

constexpr uint32_t kBase = 0x02040000;  // MorvoQRK
constexpr uint32_t kDiscoveryId = 0x0004F93F;

class DiagTransport : public ::testing::Test {
protected:
    DiagTransport() : host_(&SIMULATION_Morvo_InitLibrary, kBase) {}

    // A config image of `size` bytes whose bytes count up, written then read back whole.
    Bytes Image(size_t size) {
        // Byte i is (7 + i) mod 256, since the counter is a uint8_t and wraps: byte 249 of a
        // 1540-byte image is 0. Consecutive frames carry 7 bytes, which does not divide 256, so
        // one lost or doubled frame would shift the pattern and show in the comparison.
        Bytes image(size);
        std::iota(image.begin(), image.end(), uint8_t{7});
        return image;
    }
    Bytes WithOp(uint8_t op, const Bytes& body) {
        Bytes message{op};
        message.insert(message.end(), body.begin(), body.end());
        return message;
    }

    DiagHost host_;
};

TEST_F(DiagTransport, ReportsAtInitCarryTheDeviceNumber) {
    host_.Create(3);
    const auto frames = host_.Take();
    const Emitted report{host_.ReportId(3), Bytes{0, 0, 0, 0, 0, 0, 0, 3}};
    EXPECT_EQ(std::count(frames.begin(), frames.end(), report), 1);
}

TEST_F(DiagTransport, BroadcastsReachEveryDeviceOfTheLibrary) {
    host_.Create(3);
    host_.Create(9);
    for (const uint32_t poll : {0x0004F9FFu, 0x0004F9BFu}) {
        // Drops the reports sent at creation, which have the same IDs and bytes as the poll
        // replies and would be mistaken for them.
        host_.Take();
        EXPECT_EQ(host_.Send(poll, {}), 0);
        EXPECT_EQ(host_.Take(), (std::vector<Emitted>{{host_.ReportId(3), {0, 0, 0, 0, 0, 0, 0, 3}},
                                                      {host_.ReportId(9), {0, 0, 0, 0, 0, 0, 0, 9}}}));
    }
    // A reply's op is the request's op plus 0x40 in one byte: 0x3E gives 0x7E here, and in the
    // tests below 0xB0 gives 0xF0 and 0xC4 wraps round to 0x04.
    EXPECT_EQ(host_.Send(kDiscoveryId, Padded({0x02, 0x3E, 0x00})), 0);
    EXPECT_EQ(host_.Take(), (std::vector<Emitted>{{host_.DiscoveryReplyId(3), Padded({0x01, 0x7E})},
                                                  {host_.DiscoveryReplyId(9), Padded({0x01, 0x7E})}}));
}

TEST_F(DiagTransport, OtherDiagnosticIdsAreIgnored) {
    host_.Create(3);
    host_.Take();
    const uint32_t ignored[] = {
        0x000402BF,           // the server's announce
        0x0004F87F,           // slot offer
        0x0004F8FF,           // slot confirm
        kBase | 0x4F800 | 3,  // a slot request of the family
        kBase | 0x4F940 | 3,  // its own reply channel
        kBase | 0x4FC00 | 3,  // class 0x3F
        0x0104F900 | 3,       // another family's request channel
        kBase | 0x4F900 | 4,  // a device this library does not have
    };
    for (const uint32_t id : ignored) {
        // The payload is a whole valid request, so the ID alone must cause the silence. An ignored
        // frame still returns 0; it is not an error.
        EXPECT_EQ(host_.Send(id, Padded({0x01, 0xB0})), 0) << std::hex << id;
        EXPECT_TRUE(host_.Take().empty()) << std::hex << id;
    }
    // A discovery request must be the discovery op in a single frame.
    EXPECT_EQ(host_.Send(kDiscoveryId, Padded({0x02, 0x3F, 0x00})), 0);
    // Here the op is right but the frame kind is not: 0x10 0x02 opens a multi-frame message of 2
    // bytes, while a single frame has 0x02 as its first byte.
    EXPECT_EQ(host_.Send(kDiscoveryId, Padded({0x10, 0x02, 0x3E, 0x00})), 0);
    EXPECT_TRUE(host_.Take().empty());
}

TEST_F(DiagTransport, ShortRepliesLeaveAsOneSingleFrame) {
    host_.Create(3);
    host_.Take();
    EXPECT_EQ(host_.Send(host_.RequestId(3), Padded({0x01, 0xBB})), 0);
    EXPECT_EQ(host_.Take(), (std::vector<Emitted>{{host_.ReplyId(3), Padded({0x03, 0xFB, 0x01, 0x43})}}));
    // A single frame of 7 payload bytes is a whole request too: a 6-byte image written.
    EXPECT_EQ(host_.Send(host_.RequestId(3), {0x07, 0xC4, 1, 2, 3, 4, 5, 6}), 0);
    EXPECT_EQ(host_.Take(), (std::vector<Emitted>{{host_.ReplyId(3), Padded({0x01, 0x04})}}));
    EXPECT_EQ(host_.Exchange(3, {0xC3}), (Bytes{0x03, 1, 2, 3, 4, 5, 6}));
}

TEST_F(DiagTransport, LongReplyWaitsForFlowControlThenPacesBySeparationTime) {
    host_.Create(3);
    host_.Take();
    host_.Send(host_.RequestId(3), Padded({0x01, 0xB0}));
    auto frames = host_.Take(host_.ReplyId(3));
    ASSERT_EQ(frames.size(), 1u);
    // First frame: the low 12 bits of the first two bytes give the length, 0x060 = 96, and 6
    // payload bytes follow. That leaves 90 for the consecutive frames: 12 full ones of 7 bytes and
    // one of 6.
    EXPECT_EQ(frames[0].data, (Bytes{0x10, 0x60, 0xF0, 0x16, 0x00, 0x03, 0x01, 0x03}));
    host_.Run(50);
    EXPECT_TRUE(host_.Take(host_.ReplyId(3)).empty()) << "nothing before the flow control";

    // Flow control: 0x30 is clear to send, 0x00 sets no block limit and 0x05 is the separation
    // time in ms. The first consecutive frame waits out the separation time too, so the frames
    // leave at 5, 10 and so on to 65 ms.
    host_.Send(host_.RequestId(3), Padded({0x30, 0x00, 0x05}));
    // 90 more bytes: 13 consecutive frames, one per 5 ms of Update time.
    std::vector<int> sentAtMs;
    for (int ms = 1; ms <= 100; ++ms) {
        host_.Run(1);
        for (size_t i = 0; i < host_.Take(host_.ReplyId(3)).size(); ++i) sentAtMs.push_back(ms);
    }
    ASSERT_EQ(sentAtMs.size(), 13u);
    for (size_t i = 0; i < sentAtMs.size(); ++i) EXPECT_EQ(sentAtMs[i], 5 * static_cast<int>(i + 1));
}

TEST_F(DiagTransport, AtSeparationTimeZeroEightFramesLeavePerUpdate) {
    host_.Create(3);
    host_.Take();
    host_.Send(host_.RequestId(3), Padded({0x01, 0xB0}));
    host_.Take();
    host_.Send(host_.RequestId(3), Padded({0x30, 0x00, 0x00}));
    host_.Run(1);
    // Eight frames, sequences 1 to 8, are the most one Update sends; the other 5 of the 13 need a
    // second one and end at sequence 13, 0x2D.
    const auto first = host_.Take(host_.ReplyId(3));
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0].data[0], 0x21);
    EXPECT_EQ(first[7].data[0], 0x28);
    host_.Run(1);
    const auto rest = host_.Take(host_.ReplyId(3));
    ASSERT_EQ(rest.size(), 5u);
    // The last of 90 bytes: 6 in the last frame, then padding.
    EXPECT_EQ(rest.back().data, Padded({0x2D, 0, 0, 0, 0, 0, 0}));
}

TEST_F(DiagTransport, SeparationTimesAboveOneHundredTwentySevenCountAsThat) {
    host_.Create(3);
    host_.Take();
    host_.Send(host_.RequestId(3), Padded({0x01, 0xB0}));
    host_.Take();
    // 0xF5 is 245, above 127, so it counts as 127 ms: nothing after 126 ms, one frame at 127.
    // ISO-TP itself reads 0xF1 to 0xF9 as fractions of a millisecond, which is not what is
    // expected here.
    host_.Send(host_.RequestId(3), Padded({0x30, 0x00, 0xF5}));
    host_.Run(126);
    EXPECT_TRUE(host_.Take(host_.ReplyId(3)).empty());
    host_.Run(1);
    EXPECT_EQ(host_.Take(host_.ReplyId(3)).size(), 1u);
}

TEST_F(DiagTransport, BlockSizeWaitsForTheNextFlowControl) {
    host_.Create(3);
    host_.Take();
    host_.Send(host_.RequestId(3), Padded({0x01, 0xB0}));
    host_.Take();
    // Block size 4 at separation time 0: 5 ms would be enough for all 13 frames, so only the block
    // limit stops them at 4. The sequences are 1 to 4, then 5 to 8 and, with no limit in the last
    // flow control, 9 to 13.
    host_.Send(host_.RequestId(3), Padded({0x30, 0x04, 0x00}));
    host_.Run(5);
    EXPECT_EQ(host_.Take(host_.ReplyId(3)).size(), 4u);
    host_.Send(host_.RequestId(3), Padded({0x31, 0x00, 0x00}));  // wait: still nothing
    host_.Run(5);
    EXPECT_TRUE(host_.Take(host_.ReplyId(3)).empty());
    host_.Send(host_.RequestId(3), Padded({0x30, 0x04, 0x00}));
    host_.Run(5);
    const auto next = host_.Take(host_.ReplyId(3));
    ASSERT_EQ(next.size(), 4u);
    EXPECT_EQ(next[0].data[0], 0x25) << "the sequence goes on";
    host_.Send(host_.RequestId(3), Padded({0x30, 0x00, 0x00}));
    host_.Run(5);
    EXPECT_EQ(host_.Take(host_.ReplyId(3)).size(), 5u);
}

TEST_F(DiagTransport, LongRequestIsReceivedWholeWithoutCheckingSequences) {
    host_.Create(3);
    const Bytes image = Image(1540);
    host_.Take();
    host_.SendRequest(3, WithOp(0xC4, image));  // 1541 bytes
    EXPECT_EQ(host_.Take(), (std::vector<Emitted>{{host_.ReplyId(3), Padded({0x01, 0x04})}}));
    for (const uint8_t st : {uint8_t{0}, uint8_t{5}}) {
        EXPECT_EQ(host_.Exchange(3, {0xC3}, st), WithOp(0x03, image)) << int{st};
    }
    // Consecutive frames that all carry sequence 7 still make a request.
    host_.Send(host_.RequestId(3), {0x10, 0x0A, 0xC4, 1, 2, 3, 4, 5});
    host_.Take();
    // The length 0x0A covers the op and 9 image bytes. The first frame brought the op and 1 to 5,
    // so this one needs only 4 more; its padding is beyond the length and must not land in the
    // image.
    host_.Send(host_.RequestId(3), Padded({0x27, 6, 7, 8, 9}));
    EXPECT_EQ(host_.Take(), (std::vector<Emitted>{{host_.ReplyId(3), Padded({0x01, 0x04})}}));
    EXPECT_EQ(host_.Exchange(3, {0xC3}), (Bytes{0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(DiagTransport, PartialRequestIsDroppedAfterOneSecondIdleOrByANewRequest) {
    host_.Create(3);
    host_.Exchange(3, WithOp(0xC4, {1, 2}));
    struct Case {
        const char* name;
        int idleMs;
        bool newRequest;
        bool completes;
    };
    const Case cases[] = {
        {"idle 999 ms", 999, false, true},
        {"idle 1000 ms", 1000, false, false},
        {"new request", 0, true, false},
    };
    for (const Case& c : cases) {
        host_.Take();
        // Eight bytes are announced: the op and seven nines. Six come now, so the two in the later
        // frame complete the request, unless the partial one was dropped; then that frame belongs
        // to nothing, gets no reply and the image stays {1, 2}.
        host_.Send(host_.RequestId(3), {0x10, 0x08, 0xC4, 9, 9, 9, 9, 9});
        host_.Run(c.idleMs);
        if (c.newRequest) {
            host_.Send(host_.RequestId(3), Padded({0x01, 0xBB}));
        }
        // Drops the reply to the new request, so that the count below sees only what the
        // consecutive frame causes.
        host_.Take();
        host_.Send(host_.RequestId(3), Padded({0x21, 9, 9}));
        const auto reply = host_.Take(host_.ReplyId(3));
        EXPECT_EQ(reply.size(), c.completes ? 1u : 0u) << c.name;
        EXPECT_EQ(host_.Exchange(3, {0xC3}), c.completes ? (Bytes{0x03, 9, 9, 9, 9, 9, 9, 9}) : (Bytes{0x03, 1, 2}))
            << c.name;
        host_.Exchange(3, WithOp(0xC4, {1, 2}));
    }
}

TEST_F(DiagTransport, NewRequestDropsAnUnsentReply) {
    host_.Create(3);
    host_.Take();
    host_.Send(host_.RequestId(3), Padded({0x01, 0xB0}));
    host_.Send(host_.RequestId(3), Padded({0x01, 0xBB}));
    host_.Take();
    host_.Send(host_.RequestId(3), Padded({0x30, 0x00, 0x00}));
    host_.Run(20);
    EXPECT_TRUE(host_.Take(host_.ReplyId(3)).empty()) << "the first reply's frames never leave";
    // Also half way through the consecutive frames.
    host_.Send(host_.RequestId(3), Padded({0x01, 0xB0}));
    host_.Send(host_.RequestId(3), Padded({0x30, 0x00, 0x00}));
    // One Update at separation time 0 lets 8 of the 13 frames go, so 5 are still pending when the
    // new request comes in; the Take after it removes the 8 and the short reply.
    host_.Run(1);
    host_.Send(host_.RequestId(3), Padded({0x01, 0xBB}));
    host_.Take();
    host_.Run(20);
    EXPECT_TRUE(host_.Take(host_.ReplyId(3)).empty());
}

}  // namespace

}  // namespace diag_transport_test
