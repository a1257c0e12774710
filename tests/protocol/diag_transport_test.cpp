/*
 * Checks the one- to three-byte transport headers, first as written and then as read, against
 * literal bytes, and then the CAN filter constants against literal values. The type sits in the
 * high nibble of the first byte; the low nibble holds a length, a sequence number or a flow
 * status, depending on that type.
 */
#include "protocol/diag_transport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

namespace diag = zorv::aldrith::protocol::diag;

TEST(DiagTransportHeader, WritesKnownBytes) {
    EXPECT_EQ(diag::TpSingleHeader(5), 0x05);
    EXPECT_EQ(diag::TpConsecutiveHeader(0x0A), 0x2A);
    EXPECT_EQ(diag::TpConsecutiveHeader(0x0F), 0x2F);

    std::array<uint8_t, 2> first{};
    diag::WriteTpFirstHeader(first.data(), 0x123);
    EXPECT_EQ(first, (std::array<uint8_t, 2>{0x11, 0x23}));
    // 4095 is the largest length twelve bits can hold, so all bits below the type nibble are set.
    diag::WriteTpFirstHeader(first.data(), diag::kTpMaxMessageLength);
    EXPECT_EQ(first, (std::array<uint8_t, 2>{0x1F, 0xFF}));

    std::array<uint8_t, diag::kTpFlowControlLength> flow{};
    diag::WriteTpFlowControl(flow.data(), diag::kTpFlowContinue, 0x08, 0x05);
    EXPECT_EQ(flow, (std::array<uint8_t, 3>{0x30, 0x08, 0x05}));
}

TEST(DiagTransportHeader, ReadsKnownBytes) {
    const uint8_t single[] = {0x06, 0xB0};
    EXPECT_EQ(diag::TpType(single), diag::kTpSingleFrame);
    EXPECT_EQ(diag::TpLowNibble(single), 6);

    // The length joins the low nibble of byte 0 to byte 1: 0x060, or 96. The 0xF0 after it must
    // not enter into it.
    const uint8_t first[] = {0x10, 0x60, 0xF0};
    EXPECT_EQ(diag::TpType(first), diag::kTpFirstFrame);
    EXPECT_EQ(diag::TpFirstFrameLength(first), 0x060);
    const uint8_t longest[] = {0x1F, 0xFF};
    EXPECT_EQ(diag::TpFirstFrameLength(longest), 4095);

    const uint8_t consecutive[] = {0x23};
    EXPECT_EQ(diag::TpType(consecutive), diag::kTpConsecutiveFrame);
    EXPECT_EQ(diag::TpLowNibble(consecutive), 3);

    const uint8_t flow[] = {0x31, 0x04, 0x0A};
    EXPECT_EQ(diag::TpType(flow), diag::kTpFlowControl);
    EXPECT_EQ(diag::TpLowNibble(flow), diag::kTpFlowWait);
    EXPECT_EQ(diag::TpFlowBlockSize(flow), 4);
    EXPECT_EQ(diag::TpFlowSeparationTime(flow), 10);
}

// The masks and IDs protocol/ composes from ID fields, written out by hand.
TEST(DiagTransportIds, ComposedFiltersAreTheKnownOnes) {
    EXPECT_EQ(diag::kTpAnyReplyBits, 0x0004FC00u);
    EXPECT_EQ(diag::kTransportStreamId, 0x0004F000u);
    EXPECT_EQ(diag::kTransportStreamMask, 0x00FFF000u);
    EXPECT_EQ(diag::kInventoryStreamId, 0x0004F800u);
    EXPECT_EQ(diag::kInventoryStreamMask, 0x00FFFC00u);
    // The low seven bits are ignored, while bit 7 still counts, which is what tells 0x4F800 from
    // 0x4F880.
    EXPECT_EQ(diag::kSlotFrameMask, 0x00FFFF80u);
    EXPECT_EQ(diag::kSlotRequestFrames, 0x0004F800u);
    EXPECT_EQ(diag::kSlotTakeFrames, 0x0004F880u);
    // Bit 10 and bits 5-0 are left out, so 0x4F9C0 and 0x4FDC0 both match the report filter.
    EXPECT_EQ(diag::kReportFrameMask, 0x00FFFBC0u);
    EXPECT_EQ(diag::kReportFrames, 0x0004F9C0u);
    EXPECT_EQ(diag::kRealNumberSecondaryRxId, 0x0004FC3Fu);
}

}  // namespace
