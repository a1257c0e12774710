// The device list's self-test report: the record found by the entry, the copy into the caller's
// buffer, and what the report leaves behind (stream closed, paces at 0, devices to re-open).

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/reply_flags.h"
#include "self_test_bus.h"

namespace zorv::aldrith::diagnostics {
namespace {

using testing_support::SelfTestBus;

constexpr uint32_t kQrkKey = 0x0204FC07;
constexpr const char* kReport125 =
    "This device is on the default or non-Busquill CAN Bus\n"
    "\nModel:7 (Device ID 3) : Error Code : ZORV_DI_FeatureNotSupported\n"
    "\nBuild:Aug 19 2022 15:51:06\nPress \"Refresh\" to close.\n";

class DeviceListSelfTestTest : public testing::Test {
protected:
    DeviceRecord& Add(uint32_t keyId, uint32_t replyFlags, const std::string& name) {
        DeviceRecord* record = list_.FindOrCreateRecord("", keyId, keyId);
        record->deviceType = static_cast<uint8_t>(protocol::arbid::DeviceTypeField(keyId));
        record->entry.replyFlags = replyFlags;
        SetEntryText(record->entry.name, name);
        SetEntryText(record->entry.model, "Model:7");
        return *record;
    }

    SelfTestBus bus_;
    DeviceList list_;
};

TEST_F(DeviceListSelfTestTest, CopiesTheWholeReportWhenItFits) {
    const DeviceRecord& record = Add(0x0404FC03, 0x81, "Model:7 (Device ID 3)");
    char out[8092];
    EXPECT_EQ(list_.BuildSelfTestReport(record.entry, out, sizeof out), -125);
    EXPECT_EQ(std::string(out), kReport125);
}

TEST_F(DeviceListSelfTestTest, ATenCharacterBufferGetsNineAndANul) {
    const DeviceRecord& record = Add(0x0404FC03, 0x81, "Model:7 (Device ID 3)");
    char out[12];
    std::fill(std::begin(out), std::end(out), 'X');
    EXPECT_EQ(list_.BuildSelfTestReport(record.entry, out, 10), -125);
    EXPECT_EQ(std::string(out), "This devi");
    EXPECT_EQ(out[10], 'X');
}

TEST_F(DeviceListSelfTestTest, ABufferSizeBelowOneIsLeftAlone) {
    const DeviceRecord& record = Add(0x0404FC03, 0x81, "Model:7 (Device ID 3)");
    for (int size : {0, -1}) {
        char out[4] = {'A', 'B', 'C', 'D'};
        EXPECT_EQ(list_.BuildSelfTestReport(record.entry, out + 1, size), -125);
        EXPECT_EQ(std::string(out, 4), "ABCD") << size;
    }
}

TEST_F(DeviceListSelfTestTest, AnEntryWithoutRecordIsNotFound) {
    DeviceEntry entry{};
    entry.keyId = kQrkKey;
    SetEntryText(entry.name, "Morvo QRK (Device ID 7)");
    char out[1024];
    EXPECT_EQ(list_.BuildSelfTestReport(entry, out, sizeof out), -101);
    EXPECT_EQ(std::string(out).rfind("\nError Code : ZORV_DI_InvalidDeviceSpec\n", 0), 0u);
    // The record is looked up by bus as well as key.
    Add(kQrkKey, 0, "x");
    SetEntryText(entry.busName, "other");
    EXPECT_EQ(list_.BuildSelfTestReport(entry, out, sizeof out), -101);
}

// A flashed device (its leave-bootloader reply came, and stays) is opened afresh by the next
// refresh, but stays listed until then: every report, of any device, used to drop it from the list.
TEST_F(DeviceListSelfTestTest, AfterEveryReportTheStreamIsClosedThePacesAreZeroAndFlashedDevicesReopen) {
    const uint32_t opened = kFlagDeviceInfo | kFlagEnterBootloader | kFlagQuery;
    DeviceRecord& flashed = Add(kQrkKey, opened | kFlagLeaveBootloader, "a");
    DeviceRecord& running = Add(0x0204FC08, opened, "b");
    DeviceRecord& otherMaker = Add(0x0205FC09, opened | kFlagLeaveBootloader, "c");
    const auto listedKeys = [this] {
        DeviceEntry entries[8];
        std::vector<uint32_t> keys;
        const uint32_t count = list_.CopyDeviceEntries(entries, std::size(entries));
        for (uint32_t i = 0; i < count; ++i) keys.push_back(entries[i].keyId);
        return keys;
    };
    const std::vector<uint32_t> listed = {kQrkKey, 0x0204FC08, 0x0205FC09};
    ASSERT_EQ(listedKeys(), listed);

    // A report of a class without a collector, then a report of a device without a record.
    const DeviceEntry* entries[] = {&otherMaker.entry, nullptr};
    for (const DeviceEntry* entry : entries) {
        for (DeviceRecord* record : {&flashed, &running, &otherMaker}) record->entry.linkFlags = kLinkBits;
        DeviceEntry missing{};
        char out[64];
        list_.BuildSelfTestReport(entry != nullptr ? *entry : missing, out, sizeof out);
        EXPECT_EQ(bus_.Rings().StreamSession(), 0u);
        EXPECT_EQ(list_.SeparationTimePace(), 0);
        EXPECT_EQ(list_.StepDelayPaceUs(), 0);
        EXPECT_EQ(listedKeys(), listed);
        EXPECT_EQ(flashed.entry.replyFlags, kFlagDeviceInfo | kFlagQuery | kFlagLeaveBootloader);
        EXPECT_EQ(flashed.entry.linkFlags, 0u) << "the next refresh opens it afresh";
        for (const DeviceRecord* untouched : {&running, &otherMaker}) {
            EXPECT_EQ(untouched->entry.replyFlags & ~kFlagLeaveBootloader, opened);
            EXPECT_EQ(untouched->entry.linkFlags, kLinkBits);
        }
        list_.SetSeparationTimePace(5);
        list_.SetStepDelayPaceUs(3000);
        flashed.entry.replyFlags = opened | kFlagLeaveBootloader;
    }
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
