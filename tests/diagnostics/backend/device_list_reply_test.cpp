// The device list's receive callback with replies handed to it directly: which record each reply
// reaches, the records discovery creates, and what is logged for replies nobody asked for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/diag_log.h"
#include "diagnostics/backend/reply_flags.h"

namespace zorv::aldrith::diagnostics::device_list_reply_test {
namespace {

constexpr const char* kBus = "bus0";
constexpr uint32_t kKey = 0x0204FC05;         // a device with number 5, real channel
constexpr uint32_t kReplyId = 0x0204FC45;     // its replies
constexpr uint32_t kSlotReplyId = 0x0204F945; // replies through a slot: needs the bus's inventory

class ReplyRoutingTest : public testing::Test {
protected:
    void Reply(uint32_t id, std::vector<uint8_t> bytes) {
        list_.OnReply(kBus, id, bytes.data(), static_cast<uint16_t>(bytes.size()));
    }
    // What the transport category logs while `body` runs.
    template <typename Body>
    std::string Logged(Body body) {
        DiagLog::SetMasks(0, kLogTransport);
        testing::internal::CaptureStdout();
        body();
        std::string out = testing::internal::GetCapturedStdout();
        DiagLog::ResetMasks();
        return out;
    }
    static std::vector<uint8_t> DeviceInfo() {
        std::vector<uint8_t> b(96, 0);
        b[0] = 0xF0;
        b[1] = 22;
        b[3] = 3;
        b[4] = 1;
        b[13] = 9;
        b[14] = 3;
        b[15] = 0xE5;  // 2021
        b[16] = 0x07;
        b[17] = 1;
        b[19] = 9;
        return b;
    }

    DeviceList list_;
};

TEST_F(ReplyRoutingTest, DiscoveryCreatesTheRecordOthersNeedOne) {
    Reply(kReplyId, {0xFB, 0x01, 0x01});  // nobody is known yet
    EXPECT_EQ(list_.FindRecord(kBus, kKey), nullptr);
    Reply(kReplyId, {0x7E});
    DeviceRecord* record = list_.FindRecord(kBus, kKey);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->entry.replyFlags, kFlagDiscovered);
    EXPECT_EQ(record->entry.tpBaseId, 0u);
    EXPECT_EQ(EntryText(record->entry.busName), kBus);
    EXPECT_GT(record->recordNumber, 0u);

    Reply(kReplyId, DeviceInfo());
    EXPECT_EQ(EntryText(record->entry.firmwareVersion), "22.0 (no dynId support)");  // no inventory here
    EXPECT_EQ(EntryText(record->entry.manufactureDate), "Mar 9, 2021");
    EXPECT_EQ(EntryText(record->entry.name), "Morvo QRK (Device ID 5)");
    Reply(kReplyId, {0xFB, 0x01});  // two bytes: no configs
    EXPECT_TRUE(HasFlags(*record, kFlagQuery | kFlagAppRunning));
    EXPECT_EQ(record->entry.SupportsConfigs, 0);

    DeviceEntry entries[2];
    EXPECT_EQ(list_.CopyDeviceEntries(entries, 2), 1u);
    EXPECT_EQ(entries[0].keyId, kKey);
}

TEST_F(ReplyRoutingTest, ReplyIdsOutsideTheTransportAndSlotRepliesWithoutAnInventoryAreDropped) {
    Reply(0x0204FC85, {0x7E});  // API index 2: no reply channel
    Reply(0x0205FC45, {0x7E});  // another manufacturer
    Reply(kSlotReplyId, {0x7E, 0x02, 0x04, 0x3F, 0x05, 0x00});
    Reply(kKey, {});
    EXPECT_EQ(list_.RecordCount(), 0u);
}

TEST_F(ReplyRoutingTest, ADeviceNameIsBoundedByTheMessageAndTheField) {
    Reply(kReplyId, {0x7E});
    DeviceRecord* record = list_.FindRecord(kBus, kKey);
    ASSERT_NE(record, nullptr);
    Reply(kReplyId, {0x08, 0x01, 0x00, 'a', 'b', 'c'});  // says 256 bytes, carries 3
    EXPECT_EQ(EntryText(record->nameText), "abc");
    std::vector<uint8_t> longName = {0x08, 0x00, 200};
    longName.resize(3 + 200, 'n');
    Reply(kReplyId, longName);
    EXPECT_EQ(EntryText(record->nameText), std::string(129, 'n'));
    EXPECT_TRUE(HasFlags(*record, kFlagName));
}

TEST_F(ReplyRoutingTest, RepliesNobodyExpectedAreLogged) {
    EXPECT_EQ(Logged([&] { Reply(kReplyId, DeviceInfo()); }), "[aldrith-diag] device is already present2\n");
    Reply(kReplyId, {0x7E});
    EXPECT_EQ(Logged([&] { Reply(kReplyId, {0x55, 0x01, 0x02}); }),
              "[aldrith-diag] Unexpected message: bus0 $204fc45 3 55 1 2 0 0 0 0 0\n");
    // A reply the record cannot use is ignored quietly.
    EXPECT_EQ(Logged([&] { Reply(kReplyId, {0xF5}); }), "");
}

TEST_F(ReplyRoutingTest, ConfigDataLargerThanTheImageSetsNoFlag) {
    Reply(kReplyId, {0x7E});
    DeviceRecord* record = list_.FindRecord(kBus, kKey);
    ASSERT_NE(record, nullptr);
    std::vector<uint8_t> big(1 + 4097, 0x11);
    big[0] = 0x03;
    Reply(kReplyId, big);
    EXPECT_FALSE(HasFlags(*record, kFlagConfigData));
    EXPECT_EQ(record->configImage.length, 4096u);
    config2::DeviceConfigImage out;
    DeviceEntry entry = record->entry;
    EXPECT_EQ(list_.GetConfigs(entry, out), -128);
    Reply(kReplyId, {0x05, 0x02, 1, 2, 3, 4});
    EXPECT_EQ(list_.GetConfigs(entry, out), 0);
    EXPECT_EQ(out.length, 4u);
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics::device_list_reply_test
