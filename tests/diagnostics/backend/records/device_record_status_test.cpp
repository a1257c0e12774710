/*
 * Sets flags, model and firmware directly on a DeviceRecord and checks what later steps make of
 * them. The first tests cover the status text chosen after a query, and the next ones the marks a
 * refresh adds: the duplicate-ID prefix, the device's own name and the stale note. The CopyEntries
 * tests then fill a DeviceMap and check which records reach the caller's array, in what order and
 * within what capacity. Reply flags are the main input throughout, so no reply is decoded here.
 */
#include "diagnostics/backend/records/device_record_status.h"

#include <gtest/gtest.h>

#include "diagnostics/backend/records/device_record_copy.h"
#include "diagnostics/backend/reply_flags.h"

namespace {

using namespace zorv::aldrith::diagnostics;

// The firmware is set as numbers only and its text stays unset, so a version text found later was
// built by the function under test.
DeviceRecord Record(const char* model, uint32_t flags, uint8_t major = 22, uint8_t minor = 0) {
    DeviceRecord record(1, "sim0", 0x02040003, 0);
    SetEntryText(record.entry.model, model);
    record.entry.replyFlags = flags;
    record.firmwareMajor = major;
    record.firmwareMinor = minor;
    return record;
}

TEST(QueryStatus, TextChosenFromTheReplies) {
    const struct {
        const char* label;
        DeviceRecord record;
        // The text for a bootloader with an application is two sentences joined and cut at the
        // field's 63 characters: 41 from the first and 22 from the second. A missing running flag
        // is decided first, then simulation, then firmware age; otherwise the application counts
        // as running.
        const char* text;
    } cases[] = {
        {"bootloader", Record("Morvo QRK", kFlagQuery), "Bootloader, LED is blinking green/orange."},
        {"bootloader, status without app", Record("Morvo QRK", kFlagQuery | kFlagAppStatus),
         "Bootloader, LED is blinking green/orange."},
        {"bootloader, stale app flag without a status reply", Record("Morvo QRK", kFlagQuery | kFlagAppPresent),
         "Bootloader, LED is blinking green/orange."},
        {"bootloader with app", Record("Morvo QRK", kFlagQuery | kFlagAppStatus | kFlagAppPresent),
         "Bootloader, LED is blinking green/orange.Bootloader, but App is"},
        {"simulated", Record("Morvo QRK", kFlagQuery | kFlagAppRunning | kFlagSimulated), "Simulated Device."},
        {"simulated imu", Record("Tirrel Over Ribbon", kFlagQuery | kFlagAppRunning | kFlagSimulated),
         "Simulated Device. Use either CAN or ribbon cable constructor."},
        {"too old", Record("Morvo ZD", kFlagQuery | kFlagAppRunning, 20, 2), "Too Old Firmware."},
        {"new enough", Record("Morvo ZD", kFlagQuery | kFlagAppRunning, 20, 3), "Running Application."},
        {"model case differs", Record("morvo zd", kFlagQuery | kFlagAppRunning, 1, 0), "Running Application."},
        {"simulated wins over too old", Record("Morvo ZD", kFlagQuery | kFlagAppRunning | kFlagSimulated, 1, 0),
         "Simulated Device."},
    };
    // Each case is copied because the table is const and ApplyQueryStatus changes the record.
    for (auto c : cases) {
        ApplyQueryStatus(c.record, true);
        EXPECT_EQ(EntryText(c.record.entry.softwareStatus), c.text) << c.label;
        EXPECT_TRUE(c.record.entry.linkFlags & kLinkStatusKnown) << c.label;
    }
}

TEST(QueryStatus, BootloaderShownOnlyWithoutTheRunningFlag) {
    EXPECT_TRUE(QueryShowsBootloader(Record("Morvo QRK", kFlagQuery)));
    // The running flag alone turns the answer to false.
    EXPECT_FALSE(QueryShowsBootloader(Record("Morvo QRK", kFlagQuery | kFlagAppRunning)));
}

TEST(QueryStatus, UnansweredQueryLeavesAnEmptyText) {
    DeviceRecord record = Record("Morvo QRK", kFlagQuery | kFlagAppRunning);
    SetEntryText(record.entry.softwareStatus, "Running Application.");
    // The flags still describe a running application, but without an answer they are not used: the
    // old text is emptied and the status is not marked as known.
    ApplyQueryStatus(record, false);
    EXPECT_EQ(EntryText(record.entry.softwareStatus), "");
    EXPECT_EQ(record.entry.linkFlags & kLinkStatusKnown, 0u);
}

TEST(RefreshMarks, DuplicateIdPrefix) {
    // Counts of 0 and 1 add no prefix. Other values do, including -1, which is printed as it is.
    const struct {
        int claims;
        const char* text;
    } cases[] = {
        {0, "Running Application."},
        {1, "Running Application."},
        {2, "There are 2 devices with this Device ID. Running Application."},
        {-1, "There are -1 devices with this Device ID. Running Application."},
    };
    for (const auto& c : cases) {
        DeviceRecord record = Record("Morvo QRK", 0);
        SetEntryText(record.entry.softwareStatus, "Running Application.");
        PrefixDuplicateIdStatus(record, c.claims);
        EXPECT_EQ(EntryText(record.entry.softwareStatus), c.text) << c.claims;
    }
    DeviceRecord longStatus = Record("Morvo QRK", 0);
    SetEntryText(longStatus.entry.softwareStatus, std::string(60, 's'));
    PrefixDuplicateIdStatus(longStatus, 3);
    // The prefix takes 41 characters, so only 22 of the 60 status characters remain in the field.
    EXPECT_EQ(EntryText(longStatus.entry.softwareStatus).size(), 63u);
}

TEST(RefreshMarks, DeviceNameTakenWhenReadableOrReceived) {
    // Either flag alone is enough here, whereas BuildName does not accept kFlagName by itself.
    for (uint32_t flag : {kFlagSupportsConfigs, kFlagName}) {
        DeviceRecord record = Record("Morvo QRK", flag);
        SetEntryText(record.entry.name, "Morvo QRK (Device ID 3)");
        SetEntryText(record.nameText, "Lift");
        TakeDeviceNameIfAny(record);
        EXPECT_EQ(EntryText(record.entry.name), "Lift");
        EXPECT_TRUE(record.entry.replyFlags & kFlagNameFromDevice);
    }
    // The name text is empty, so the built name stays and the mark set beforehand is cleared.
    DeviceRecord unnamed = Record("Morvo QRK", kFlagSupportsConfigs | kFlagNameFromDevice);
    SetEntryText(unnamed.entry.name, "Morvo QRK (Device ID 3)");
    TakeDeviceNameIfAny(unnamed);
    EXPECT_EQ(EntryText(unnamed.entry.name), "Morvo QRK (Device ID 3)");
    EXPECT_FALSE(unnamed.entry.replyFlags & kFlagNameFromDevice);
}

TEST(RefreshMarks, StaleRecordsKeepTheirVersionOrAreDropped) {
    DeviceRecord known = Record("Morvo QRK", 0, 22, 1);
    // The version text was never set, so "22.1" is composed from the stored major and minor
    // numbers before the note is added.
    EXPECT_TRUE(MarkStale(known));
    EXPECT_EQ(EntryText(known.entry.firmwareVersion), "22.1 (Device is not responding, this is stale)");
    EXPECT_TRUE(IsStale(known));

    // An empty model means the device was never identified. The false result tells the caller that
    // there is nothing worth keeping.
    DeviceRecord unknown = Record("", 0);
    EXPECT_FALSE(MarkStale(unknown));
}

// Keeps a map from bus to key to record, which the tests fill with Add and read back through
// CopyDeviceEntries.
class CopyEntries : public testing::Test {
protected:
    DeviceRecord& Add(const std::string& bus, uint32_t key, uint32_t flags, const char* firmware = "22.0") {
        DeviceRecord& record = devices[bus][key];
        // The assignment replaces the whole record, so flags and firmware text have to be set
        // after it. The record number is the low six bits of the key.
        record = DeviceRecord(key & 0x3F, bus, key, 0);
        record.entry.replyFlags = flags;
        SetEntryText(record.entry.firmwareVersion, firmware);
        return record;
    }
    std::vector<uint32_t> CopiedKeys(uint32_t capacity) {
        // One slot more than the stated capacity is allocated, so a write past the limit changes
        // the guard value and not foreign memory.
        std::vector<DeviceEntry> entries(capacity + 1);
        entries[capacity].keyId = 0xDEADBEEF;  // guard slot past the capacity
        const uint32_t count = CopyDeviceEntries(devices, entries.data(), capacity);
        EXPECT_EQ(entries[capacity].keyId, 0xDEADBEEFu);
        std::vector<uint32_t> keys;
        // Only as many entries as the returned count are read, since the rest were not filled.
        for (uint32_t i = 0; i < count; ++i) keys.push_back(entries[i].keyId);
        return keys;
    }

    DeviceMap devices;
    // A record needs both flags to be listed; either one alone leaves it out.
    static constexpr uint32_t kListed = kFlagDeviceInfo | kFlagQuery;
};

TEST_F(CopyEntries, CopiesListedRecordsInBusAndKeyOrder) {
    Add("sim1", 0x02040002, kListed);
    Add("sim0", 0x02040009, kListed);
    Add("sim0", 0x02040001, kListed);
    Add("sim0", 0x02040004, kFlagDeviceInfo);                    // no query reply
    Add("sim0", 0x02040005, kFlagQuery);                         // no device information
    Add("sim0", 0x00000000, kListed);                            // no key
    Add("sim0", 0x02040006, kListed, "22.0 (Device is not responding, this is stale)");
    Add("sim0", 0x02040007, kListed, "22.0 stopped responding");
    Add("sim2", 0x01040003, kListed | kFlagTracked);
    // Buses come first and keys second, whatever the order of insertion. The sim2 record is
    // therefore last although its key is the smallest.
    EXPECT_EQ(CopiedKeys(64), (std::vector<uint32_t>{0x02040001, 0x02040009, 0x02040002, 0x01040003}));
    // A full array ends the copy, so the first two in that order are kept.
    EXPECT_EQ(CopiedKeys(2), (std::vector<uint32_t>{0x02040001, 0x02040009}));
    EXPECT_EQ(CopiedKeys(0), (std::vector<uint32_t>{}));
}

TEST_F(CopyEntries, CopiesTheWholeEntry) {
    DeviceRecord& record = Add("sim0", 0x02040003, kListed);
    SetEntryText(record.entry.name, "Morvo QRK (Device ID 3)");
    record.entry.SupportsConfigs = 1;
    record.entry.seenFlags = 0x81;
    DeviceEntry entry{};
    ASSERT_EQ(CopyDeviceEntries(devices, &entry, 1), 1u);
    EXPECT_EQ(EntryText(entry.name), "Morvo QRK (Device ID 3)");
    EXPECT_EQ(EntryText(entry.busName), "sim0");
    // The number 3 comes from the low bits of the key passed to Add.
    EXPECT_EQ(entry.recordNumber, 3u);
    EXPECT_EQ(entry.SupportsConfigs, 1);
    EXPECT_EQ(entry.seenFlags, 0x81u);
    // A null destination yields 0 even though a listed record exists and the capacity is 1.
    EXPECT_EQ(CopyDeviceEntries(devices, nullptr, 1), 0u);
}

}  // namespace
