/*
 * Pins the byte layouts of the diagnostic messages to literals, so an encoder and a decoder that
 * drift apart from them together still fail. Writers fill a buffer that is compared whole; readers
 * get hand-written bytes or the buffer just written.
 */
#include "protocol/diag_messages.h"

#include <gtest/gtest.h>

#include <array>

namespace diag_messages_test {

namespace {

namespace diag = zorv::aldrith::protocol::diag;
using Bytes = std::vector<uint8_t>;

TEST(DiagMessages, NameAndAppStatusRepliesKnownBytes) {
    EXPECT_EQ(diag::EncodeNameReply("arm"), (Bytes{0x08, 0x00, 0x03, 'a', 'r', 'm'}));
    EXPECT_EQ(diag::EncodeNameReply(std::string(0x123, 'x')).at(1), 0x01);
    EXPECT_EQ(diag::EncodeNameReply(std::string(0x123, 'x')).at(2), 0x23);
    const uint8_t reply[] = {0x08, 0x01, 0x02, 'n'};
    // The result is the length the reply declares, 0x0102, although the buffer holds only four
    // bytes; with two bytes the length field itself is cut short and the answer is 0.
    EXPECT_EQ(diag::NameReplyLength(reply, sizeof reply), 0x102u);
    EXPECT_EQ(diag::NameReplyLength(reply, 2), 0u);

    EXPECT_EQ(diag::EncodeAppStatus(true, 0x1603), (Bytes{0xF5, 0x01, 0x16, 0x03}));
    EXPECT_EQ(diag::EncodeAppStatus(false, 0), (Bytes{0xF5, 0x00, 0x00, 0x00}));
    const uint8_t kept[2] = {0x14, 0x03};
    EXPECT_EQ(diag::MinAppVersion(kept), 0x1403);
}

TEST(DiagMessages, FlashingHeadersKnownBytes) {
    std::array<uint8_t, 5> header{};
    diag::WriteFlashHeader(header.data(), diag::kOpFlashWrite, 0x08001800);
    EXPECT_EQ(header, (std::array<uint8_t, 5>{0xB1, 0x08, 0x00, 0x18, 0x00}));
    EXPECT_EQ(diag::FlashAddress(header.data()), 0x08001800u);

    diag::WriteUploadPieceHeader(header.data(), 0x0234, 0x40);
    // The header array is reused, so the 0x00 at index 3 also shows that the earlier 0x18 was
    // overwritten.
    EXPECT_EQ(header, (std::array<uint8_t, 5>{0xCC, 0x02, 0x34, 0x00, 0x40}));
}

TEST(DiagMessages, DiscoverySlotsAndReportsKnownBytes) {
    const uint8_t discovery[] = {0x7E, 0xC2, 0x44, 0xBF, 0x45, 0x00};
    // The top two bits of each ID byte are dropped: C2 44 BF 45 counts as 02 04 3F 05, and the OR
    // makes it 0x0204FF05.
    EXPECT_EQ(diag::DiscoverySenderId(discovery, sizeof discovery), 0x02043F05u | 0x4FC00u);
    const uint8_t none[] = {0x7E, 0x02, 0x04, 0x3F, 0x05, 0xFF};
    EXPECT_FALSE(diag::DiscoverySenderId(none, sizeof none));
    EXPECT_FALSE(diag::DiscoverySenderId(discovery, 5));
    const uint8_t notDiscovery[] = {0x7F, 0x02, 0x04, 0x3F, 0x05, 0x00};
    EXPECT_FALSE(diag::DiscoverySenderId(notDiscovery, sizeof notDiscovery));

    std::array<uint8_t, 8> frame{};
    diag::WriteSlotCounter(frame.data(), 0x0102);
    diag::WriteReportId(frame.data(), 0x05);
    // The counter's low byte and the report ID share byte 7, so writing the ID second replaces the
    // 0x02.
    EXPECT_EQ(frame, (std::array<uint8_t, 8>{0, 0, 0, 0, 0, 0, 0x01, 0x05}));
    frame[7] = 0xC5;
    EXPECT_EQ(diag::SlotCounter(frame.data()), 0x01C5);
    EXPECT_EQ(diag::ReportId(frame.data()), 0x05) << "only the low six bits are the ID";
}

}  // namespace

}  // namespace diag_messages_test
