/*
 * Passes raw reply messages to ApplyReply and checks the outcome, the flags and the fields it
 * stores; the first byte of a message selects how the rest is read. One record lasts for a whole
 * test, and flags from successive replies add up in it. Tests therefore zero replyFlags between
 * cases unless the accumulation is what they check. Logging of unexpected messages and reading the
 * sender of a discovery reply work on plain bytes and need no record.
 */
#include "diagnostics/backend/records/device_record_reply.h"

#include <gtest/gtest.h>

#include <vector>

#include "diagnostics/backend/diag_log.h"
#include "diagnostics/backend/reply_flags.h"
#include "support/device_reply_builder.h"

namespace {

using namespace zorv::aldrith::diagnostics;

constexpr uint32_t kKey = 0x02040003;

// The context defaults to an empty one, because only some replies depend on it.
class ReplyTest : public testing::Test {
protected:
    // The message on the heap at its exact size, so a read past its end is caught.
    ReplyOutcome Apply(std::vector<uint8_t> bytes, const ReplyContext& context = {}) {
        auto message = std::make_unique<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), message.get());
        // The message is freed on return, so whatever the tests read from the record afterwards
        // has to be stored in the record itself.
        return ApplyReply(record, message.get(), bytes.size(), context);
    }
    uint32_t Flags() const { return record.entry.replyFlags; }

    DeviceRecord record{1, "sim0", kKey, 0};
};

TEST_F(ReplyTest, SingleFlagReplies) {
    const struct {
        uint8_t code;
        uint32_t flag;
    } cases[] = {
        {0x04, kFlagConfigWritten}, {0x07, kFlagNameSet},   {0x0A, kFlag0A},      {0x0F, kFlag0F},
        {0x0C, kFlagFlashWrite},    {0x0D, kFlagFlashWrite}, {0xF1, kFlagFlashWrite}, {0xF7, kFlagErase},
        {0xF8, kFlagLeaveBootloader}, {0xF9, kFlagEnterBootloader}, {0xFD, kFlagSetId}, {0x7E, kFlagDiscovered},
    };
    for (const auto& c : cases) {
        record.entry.replyFlags = 0;
        EXPECT_EQ(Apply({c.code, 0x00}), ReplyOutcome::kApplied) << int(c.code);
        // Comparing for equality rather than testing one bit shows that no other flag was set
        // along the way. The code is cast to int because a uint8_t would print as a character.
        EXPECT_EQ(Flags(), c.flag) << int(c.code);
    }
}

TEST_F(ReplyTest, QueryReplyOfTwoBytesClearsConfigSupport) {
    // Both fields start at 1 so that the zeros below prove that the short reply cleared them.
    record.entry.SupportsConfigs = 1;
    record.entry.UsesConfigSchema = 1;
    EXPECT_EQ(Apply({0xFB, 0x01}), ReplyOutcome::kApplied);
    EXPECT_EQ(Flags(), kFlagQuery | kFlagAppRunning);
    EXPECT_EQ(record.entry.SupportsConfigs, 0);
    EXPECT_EQ(record.entry.UsesConfigSchema, 0);

    record.entry.replyFlags = 0;
    // Without its second byte the reply is ignored and does not even set kFlagQuery.
    EXPECT_EQ(Apply({0xFB}), ReplyOutcome::kIgnored);
    EXPECT_EQ(Flags(), 0u);
}

TEST_F(ReplyTest, QueryReplyByteTwoBits) {
    // Config writing also depends on the firmware, so a version that allows it must be in place
    // before the reply arrives.
    record.firmwareMajor = 22;
    record.entry.versionFormat = 2;
    // Byte 1 is zero, so kFlagAppRunning stays clear although every bit of byte 2 is set.
    EXPECT_EQ(Apply({0xFB, 0x00, 0xFF}), ReplyOutcome::kApplied);
    EXPECT_EQ(Flags(), kFlagQuery | kFlagSupportsConfigs | kFlagConfigWritable | kFlagQueryBit3 | kFlagQueryBit4 |
                           kFlagBlinkMode | kFlagSimulated);
    EXPECT_EQ(record.entry.SupportsConfigs, 1);
    EXPECT_EQ(record.entry.UsesConfigSchema, 1);

    record.entry.replyFlags = 0;
    // A zero byte 2 clears both support fields again, just as a missing byte 2 does.
    EXPECT_EQ(Apply({0xFB, 0x01, 0x00}), ReplyOutcome::kApplied);
    EXPECT_EQ(Flags(), kFlagQuery | kFlagAppRunning);
    EXPECT_EQ(record.entry.SupportsConfigs, 0);
    EXPECT_EQ(record.entry.UsesConfigSchema, 0);
}

// Config writes need bit 1 and a firmware that takes them: four-part versions, or a major of at
// least 4 other than 10.
TEST_F(ReplyTest, ConfigWritableDependsOnFirmware) {
    // With two-part versions, major 3 is too low, 4 is enough and 10 is excluded; with four parts,
    // 10 and even 1 are accepted. The last row has suitable firmware but lacks bit 1.
    const struct {
        uint8_t major;
        uint32_t format;
        uint8_t bits;
        bool writable;
    } cases[] = {
        {3, 2, 0x02, false}, {4, 2, 0x02, true}, {10, 2, 0x02, false},
        {10, 4, 0x02, true}, {1, 4, 0x02, true}, {22, 2, 0x01, false},
    };
    for (const auto& c : cases) {
        record.entry.replyFlags = 0;
        record.firmwareMajor = c.major;
        record.entry.versionFormat = c.format;
        Apply({0xFB, 0x01, c.bits});
        EXPECT_EQ((Flags() & kFlagConfigWritable) != 0, c.writable) << int(c.major) << "/" << c.format;
    }
}

TEST_F(ReplyTest, AppStatusReply) {
    EXPECT_EQ(Apply({0xF5}), ReplyOutcome::kIgnored);
    EXPECT_EQ(Flags(), 0u);
    // The flags are not reset between these calls, so each expected value includes those of the
    // replies before it.
    Apply({0xF5, 0x00});
    EXPECT_EQ(Flags(), kFlagAppStatus);
    Apply({0xF5, 0x01, 0x01});
    EXPECT_EQ(Flags(), kFlagAppStatus | kFlagAppPresent);
    // The minimum version is taken from bytes 2 and 3, so it needs four bytes; the three-byte
    // reply before it set no kFlagMinAppVersion.
    Apply({0xF5, 0x01, 0x01, 0x05});
    EXPECT_EQ(Flags(), kFlagAppStatus | kFlagAppPresent | kFlagMinAppVersion);
    EXPECT_EQ(record.minAppVersion[0], 0x01);
    EXPECT_EQ(record.minAppVersion[1], 0x05);
}

TEST_F(ReplyTest, ConfigDataFillsTheImage) {
    // With code 0x03 the data begin right after the code. With 0x05 a second byte of 0x02 comes
    // first, so the data begin at 0x44.
    Apply({0x03, 0x11, 0x22, 0x33});
    EXPECT_EQ(Flags(), kFlagConfigData);
    EXPECT_EQ(record.configImage.length, 3u);
    EXPECT_EQ(record.configImage.data[2], 0x33);

    record.entry.replyFlags = 0;
    Apply({0x05, 0x02, 0x44, 0x55});
    EXPECT_EQ(Flags(), kFlagConfigData);
    // The length is replaced and not added to: 3 bytes from the first reply become 2.
    EXPECT_EQ(record.configImage.length, 2u);
    EXPECT_EQ(record.configImage.data[0], 0x44);
}

// Data larger than the image fill it to its capacity and set no flag, so the read times out;
// a capacity claiming more than the storage is bounded by the storage.
TEST_F(ReplyTest, OversizedConfigDataIsCutAndUnflagged) {
    record.configImage.capacity = 4;
    // Six data bytes meet a capacity of 4, so the value 4 is the last one stored and the next slot
    // stays 0.
    Apply({0x03, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(Flags(), 0u);
    EXPECT_EQ(record.configImage.length, 4u);
    EXPECT_EQ(record.configImage.data[3], 4);
    EXPECT_EQ(record.configImage.data[4], 0);

    record.configImage.capacity = 100000;
    // Less the code byte this carries 4999 data bytes, and 4096 of them fit the storage.
    std::vector<uint8_t> big(5000, 0x5A);
    big[0] = 0x03;
    Apply(big);
    EXPECT_EQ(Flags(), 0u);
    EXPECT_EQ(record.configImage.length, 4096u);
}

TEST_F(ReplyTest, ConfigCommandReplies) {
    const struct {
        std::vector<uint8_t> bytes;
        ReplyOutcome outcome;
        uint32_t flags;
    } cases[] = {
        {{0x05, 0x00}, ReplyOutcome::kApplied, kFlagConfigCommand},
        {{0x05, 0x01}, ReplyOutcome::kApplied, kFlagConfigCommand},
        {{0x05, 0x03}, ReplyOutcome::kApplied, kFlagConfigWritten},
        {{0x05, 0x09}, ReplyOutcome::kIgnored, 0},
        {{0x05}, ReplyOutcome::kIgnored, 0},
    };
    for (const auto& c : cases) {
        record.entry.replyFlags = 0;
        EXPECT_EQ(Apply(c.bytes), c.outcome) << c.bytes.size() << "/" << int(c.bytes.back());
        EXPECT_EQ(Flags(), c.flags);
    }
}

// The stated length is bounded by what the message carries and by the 129-character field.
TEST_F(ReplyTest, NameReplyBoundsTheStatedLength) {
    const struct {
        const char* label;
        uint16_t stated;
        std::size_t carried;
        std::size_t stored;
    } cases[] = {
        {"as stated", 5, 5, 5},
        {"shorter than carried", 2, 5, 2},
        {"lying length", 0x0100, 3, 3},
        {"past the field", 300, 300, 129},
        {"maximum length, empty message", 0xFFFF, 0, 0},
    };
    for (const auto& c : cases) {
        record.entry.replyFlags = 0;
        // The stated length is sent with its high byte first.
        std::vector<uint8_t> bytes = {0x08, static_cast<uint8_t>(c.stated >> 8), static_cast<uint8_t>(c.stated)};
        bytes.resize(3 + c.carried, 'a');
        EXPECT_EQ(Apply(bytes), ReplyOutcome::kApplied) << c.label;
        EXPECT_EQ(EntryText(record.nameText), std::string(c.stored, 'a')) << c.label;
        EXPECT_EQ(Flags(), kFlagName) << c.label;
    }
    // A code byte without a length leaves the name empty.
    Apply({0x08});
    EXPECT_EQ(EntryText(record.nameText), "");
}

TEST_F(ReplyTest, DeviceInfoTakesTypeAndInventoryFromTheContext) {
    const zorv::aldrith::testing_support::DeviceInfoReply reply;
    // The record's key carries type 2, so the vendor of type 1 can only come from the context. The
    // false value produces the firmware suffix.
    EXPECT_EQ(Apply(reply.bytes, ReplyContext{1, false}), ReplyOutcome::kApplied);
    EXPECT_EQ(record.deviceType, 1);
    EXPECT_EQ(EntryText(record.entry.vendor), "Quellon Works");
    EXPECT_EQ(EntryText(record.entry.firmwareVersion), "22.0 (no dynId support)");
    EXPECT_TRUE(Flags() & kFlagDeviceInfo);
}

TEST_F(ReplyTest, UnknownCodeIsUnexpectedAndLoggedWithPaddedBytes) {
    EXPECT_EQ(Apply({0x42, 0x01}), ReplyOutcome::kUnexpected);
    EXPECT_EQ(Flags(), 0u);
    EXPECT_EQ(ApplyReply(record, nullptr, 0), ReplyOutcome::kIgnored);

    // The transport log is switched on just for this call, and the masks are reset before the
    // comparison so that later tests keep their usual logging.
    DiagLog::SetMasks(0, kLogTransport);
    testing::internal::CaptureStdout();
    const uint8_t message[] = {0x42, 0x01};
    LogUnexpectedMessage("sim0", 0x0204F943, message, sizeof message);
    const std::string line = testing::internal::GetCapturedStdout();
    DiagLog::ResetMasks();
    // The line holds the bus, the key in hex, the size 2 and then eight byte values, with zeros
    // for the six that the message lacks.
    EXPECT_EQ(line, "[aldrith-diag] Unexpected message: sim0 $204f943 2 42 1 0 0 0 0 0 0\n");
}

TEST(DiscoverySender, NamesTheSenderOfAlternateChannelDiscovery) {
    // The upper bits of 0xC2 are dropped, which leaves the 0x02 at the top of the key. No sender
    // results from five bytes, a last byte of 0xFF, or another code.
    const uint8_t reply[] = {0x7E, 0xC2, 0x04, 0x3F, 0x05, 0x03};
    EXPECT_EQ(DiscoverySender(reply, sizeof reply), 0x0204FF05u);
    EXPECT_FALSE(DiscoverySender(reply, 5).has_value());
    const uint8_t unnumbered[] = {0x7E, 0x02, 0x04, 0x3F, 0x05, 0xFF};
    EXPECT_FALSE(DiscoverySender(unnumbered, sizeof unnumbered).has_value());
    const uint8_t other[] = {0xF0, 0x02, 0x04, 0x3F, 0x05, 0x03};
    EXPECT_FALSE(DiscoverySender(other, sizeof other).has_value());
}

}  // namespace
