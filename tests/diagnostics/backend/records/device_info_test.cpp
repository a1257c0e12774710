/*
 * Feeds device-information replies to DecodeDeviceInfo and compares the texts and numbers it
 * stores in a DeviceRecord. Most tests go through Decoded, which starts from a new record for each
 * reply, so table rows cannot influence one another. A row sets just the reply parts it is about
 * and leaves the rest to the builder's defaults. Tests that need earlier content in the record, or
 * a raw message of unusual length, call DecodeDeviceInfo themselves. The device-name test instead
 * calls BuildName repeatedly on one record, where each step relies on the flags left by the
 * previous one.
 */
#include "diagnostics/backend/records/device_info.h"

#include <gtest/gtest.h>

#include "diagnostics/backend/reply_flags.h"
#include "support/device_reply_builder.h"

namespace {

using namespace zorv::aldrith::diagnostics;
using zorv::aldrith::testing_support::DeviceInfoReply;

// The low bits give the number shown as "Device ID 3", and the top byte equals the default device
// type of Decoded.
constexpr uint32_t kKeyMorvo3 = 0x02040003;

// The device type is passed separately from the key and the two need not agree. A test can
// therefore decode as type 5 while the key still carries type 2.
DeviceRecord Decoded(const DeviceInfoReply& reply, uint8_t deviceType = 2, uint32_t key = kKeyMorvo3,
                     bool inventoryKnowsKey = true) {
    DeviceRecord record(7, "sim0", key, 0);
    DecodeDeviceInfo(record, reply.bytes.data(), reply.bytes.size(), deviceType, inventoryKnowsKey);
    return record;
}

// The day comes before the month here, so {9, 3, 2021} is expected as "Mar 9, 2021".
struct DateCase {
    const char* label;
    uint8_t day, month;
    int year;
    const char* text;
};

TEST(DeviceInfoTexts, ManufactureDates) {
    // A month outside 1 to 12 is printed as year/month/day, so month 13 gives "2021/13/9". The one
    // exception is day 1 with month 26 in 2022, which reads as Jan 26; day 5 with the same month
    // falls back to numbers. The suffix is chosen independently of that form: month 0 of 2014 is
    // printed as numbers and still gets "(Beta)", which ends after July 2014.
    const DateCase cases[] = {
        {"month name", 9, 3, 2021, "Mar 9, 2021"},
        {"month 13 as numbers", 9, 13, 2021, "2021/13/9"},
        {"special Jan 26 2022", 1, 26, 2022, "Jan 26, 2022"},
        {"month 26 otherwise", 5, 26, 2022, "2022/26/5"},
        {"beta up to July 2014", 1, 7, 2014, "July 1, 2014 (Beta)"},
        {"no beta from Aug 2014", 1, 8, 2014, "Aug 1, 2014"},
        {"alpha in 2013", 2, 9, 2013, "Sept 2, 2013 (Alpha)"},
        {"month 0 as numbers", 0, 0, 2014, "2014/0/0 (Beta)"},
    };
    for (const DateCase& c : cases) {
        const DeviceRecord record = Decoded(DeviceInfoReply().Date(c.day, c.month, c.year));
        EXPECT_EQ(EntryText(record.entry.manufactureDate), c.text) << c.label;
    }
}

TEST(DeviceInfoTexts, BootloaderRevisionsWithAndWithoutDynIdSupport) {
    struct Case {
        uint8_t major, minor;
        int year;
        const char* text;
    };
    // The note needs both a revision below 2.3 and a year before 2016. Revision 2.2 has it in 2015
    // but not in 2016, and 2.3 lacks it even in 2015. Revision 1.9 has it because the major number
    // is compared before the minor one.
    const Case cases[] = {
        {2, 2, 2015, "2.2 (no support for dynIds)"},
        {1, 9, 2014, "1.9 (no support for dynIds)"},
        {2, 3, 2015, "2.3"},
        {2, 2, 2016, "2.2"},
        {3, 1, 2022, "3.1"},
    };
    for (const Case& c : cases) {
        // The manufacture year travels in the same reply, so the date has to be set along with the
        // bootloader revision.
        const DeviceRecord record = Decoded(DeviceInfoReply().Bootloader(c.major, c.minor).Date(1, 5, c.year));
        EXPECT_EQ(EntryText(record.entry.bootloaderRev), c.text) << c.text;
    }
}

TEST(DeviceInfoTexts, FirmwareVersionsAndSuffixes) {
    struct Case {
        const char* label;
        DeviceInfoReply reply;
        bool inventoryKnowsKey;
        const char* text;
        uint32_t format;
    };
    // Only the pair 255.255 means that no firmware is present; 255.254 is an ordinary version. A
    // bootloader major of 255 takes precedence over that pair and gives "(Debug Build)". The
    // format value is the number of version parts, 2 or 4, and a suffix does not change it.
    const Case cases[] = {
        {"two parts", DeviceInfoReply().Firmware(22, 0), true, "22.0", 2},
        {"four parts", DeviceInfoReply().Firmware(22, 1).FourParts(3, 4), true, "22.1.3.4", 4},
        {"no firmware", DeviceInfoReply().Firmware(255, 255), true, "255.255 (No firmware)", 2},
        {"one byte 255 is firmware", DeviceInfoReply().Firmware(255, 254), true, "255.254", 2},
        {"debug build wins", DeviceInfoReply().Firmware(255, 255).Bootloader(255, 0), true, "255.255 (Debug Build)", 2},
        {"unknown to the inventory", DeviceInfoReply().Firmware(4, 2), false, "4.2 (no dynId support)", 2},
    };
    for (const Case& c : cases) {
        const DeviceRecord record = Decoded(c.reply, 2, kKeyMorvo3, c.inventoryKnowsKey);
        EXPECT_EQ(EntryText(record.entry.firmwareVersion), c.text) << c.label;
        EXPECT_EQ(record.entry.versionFormat, c.format) << c.label;
    }
}

TEST(DeviceInfo, SerialNumberIsBothHalvesHighByteFirst) {
    uint8_t low[8], high[8];
    for (int i = 0; i < 8; ++i) {
        low[i] = static_cast<uint8_t>(0xA0 + i);
        high[i] = static_cast<uint8_t>(0x10 + i);
    }
    const DeviceRecord record = Decoded(DeviceInfoReply().Serial(low, high));
    // The high half comes first, and each half is printed from its last byte to its first: 0x17
    // down to 0x10, then 0xA7 down to 0xA0.
    EXPECT_EQ(EntryText(record.entry.serialNumber), "1716151413121110A7A6A5A4A3A2A1A0");
}

TEST(DeviceInfo, StoresIdentityFlagAndClearsStatus) {
    DeviceRecord record(7, "sim0", kKeyMorvo3, 0);
    // The old status is set beforehand so that the empty text at the end proves that decoding
    // cleared it.
    SetEntryText(record.entry.softwareStatus, "Running Application.");
    const DeviceInfoReply reply = DeviceInfoReply().Firmware(22, 1).FourParts(5, 6).Product(16);
    // Type 1 is passed although the key carries type 2, which shows that the stored device type
    // comes from the argument.
    DecodeDeviceInfo(record, reply.bytes.data(), reply.bytes.size(), 1, true);
    EXPECT_TRUE(record.entry.replyFlags & kFlagDeviceInfo);
    EXPECT_EQ(record.productCode, 16u);
    EXPECT_EQ(record.deviceType, 1);
    EXPECT_EQ((std::vector<int>{record.firmwareMajor, record.firmwareMinor, record.firmwareThird, record.firmwareFourth}),
              (std::vector<int>{22, 1, 5, 6}));
    EXPECT_EQ(EntryText(record.entry.softwareStatus), "");
}

// A short reply reads as zeros beyond its end; only 97 bytes are ever read.
TEST(DeviceInfo, ShortAndLongRepliesAreBounded) {
    DeviceRecord shortRecord(1, "sim0", kKeyMorvo3, 0);
    // Bytes 1 and 2 hold the firmware version, hence "3.7". The product code lies past the end and
    // reads as 0, hence "Model:0", and the 16 serial bytes become 32 zero digits.
    const uint8_t shortReply[] = {0xF0, 3, 7};
    DecodeDeviceInfo(shortRecord, shortReply, sizeof shortReply, 2, true);
    EXPECT_EQ(EntryText(shortRecord.entry.firmwareVersion), "3.7");
    EXPECT_EQ(EntryText(shortRecord.entry.model), "Model:0");
    EXPECT_EQ(EntryText(shortRecord.entry.serialNumber), std::string(32, '0'));

    std::vector<uint8_t> longReply = DeviceInfoReply().Vendor(std::string(31, 'v')).bytes;
    // The added 'x' bytes must not appear behind the vendor text.
    longReply.resize(300, 'x');
    DeviceRecord longRecord(1, "sim0", kKeyMorvo3, 0);
    DecodeDeviceInfo(longRecord, longReply.data(), longReply.size(), 2, true);
    EXPECT_EQ(EntryText(longRecord.entry.vendor), std::string(31, 'v'));
}

// The fields up to vendorName are input and the rest are expected results. An empty product or
// vendor name stands for a device that reports none.
struct NameCase {
    const char* label;
    uint8_t deviceType;
    uint8_t productCode;
    uint32_t key;
    const char* productName;
    const char* vendorName;
    const char* model;
    const char* name;
    const char* modelLabel;
    const char* vendor;
};

TEST(DeviceInfo, ModelsNamesLabelsAndVendors) {
    // The model and the name can differ: an unknown product 42 has model "Model:42" but is named
    // "Node". The label is the part of the name that identifies the product, with a trailing
    // space; behind a controller it is the controller's. Product code 13 gives "Tirrel Over
    // Ribbon" for type 2 and "Tirrel" for type 21. Type 1 keeps its fixed vendor even when the
    // device reports another.
    const NameCase cases[] = {
        {"motor controller", 2, 9, kKeyMorvo3, "", "", "Morvo QRK", "Morvo QRK (Device ID 3)", "Morvo QRK ",
         "Zorvane Dynamics"},
        {"type 1 vendor", 1, 16, 0x01040005, "", "", "Pellan TVK", "Pellan TVK (Device ID 5)", "Pellan TVK ",
         "Quellon Works"},
        // A key of device type 2 has bit 25 set: the IMU talks through a controller's ribbon cable.
        {"tirrel behind a controller", 2, 13, kKeyMorvo3, "", "", "Tirrel Over Ribbon",
         "Tirrel connected to Morvo QRK (Device ID 3)", "Morvo QRK ", "Zorvane Dynamics"},
        {"tirrel on the bus", 21, 13, 0x15040009, "", "", "Tirrel", "Tirrel (Device ID 9)", "Tirrel ",
         "Zorvane Dynamics"},
        {"product named by device", 5, 42, 0x05040002, "Widget", "Acme Parts", "Widget", "Widget (Device ID 2)",
         "Widget ", "Acme Parts"},
        {"unknown product", 5, 42, 0x0504003F, "", "", "Model:42", "Node (Device ID 63)", "Node ", "Zorvane Dynamics"},
        // The encoder's devices name their product themselves: its product code names no model.
        {"encoder without its product name", 5, 24, 0x05040002, "", "", "Model:24", "Node (Device ID 2)", "Node ",
         "Zorvane Dynamics"},
        {"power panel", 8, 5, 0x08040001, "", "", "KMB", "KMB (Device ID 1)", "KMB ", "Zorvane Dynamics"},
        {"io board", 3, 15, 0x03040004, "", "", "Gantrel", "Gantrel (Device ID 4)", "Gantrel ", "Zorvane Dynamics"},
        {"vxm", 9, 4, 0x09040006, "", "", "VXM", "VXM (Device ID 6)", "VXM ", "Zorvane Dynamics"},
        {"quillan", 11, 11, 0x0B040006, "", "", "QUILLAN", "QUILLAN (Device ID 6)", "QUILLAN ", "Zorvane Dynamics"},
        {"type 1 ignores custom vendor", 1, 16, 0x01040005, "", "Acme Parts", "Pellan TVK", "Pellan TVK (Device ID 5)",
         "Pellan TVK ", "Quellon Works"},
    };
    for (const NameCase& c : cases) {
        const DeviceRecord record = Decoded(
            DeviceInfoReply().Product(c.productCode).ProductName(c.productName).Vendor(c.vendorName), c.deviceType, c.key);
        EXPECT_EQ(EntryText(record.entry.model), c.model) << c.label;
        EXPECT_EQ(EntryText(record.entry.name), c.name) << c.label;
        EXPECT_EQ(EntryText(record.modelLabel), c.modelLabel) << c.label;
        EXPECT_EQ(EntryText(record.entry.vendor), c.vendor) << c.label;
        // Asking for the vendor again after decoding must give the same text as the stored field.
        EXPECT_EQ(VendorText(record, c.deviceType), c.vendor) << c.label;
        EXPECT_FALSE(record.entry.replyFlags & kFlagNameFromDevice) << c.label;
    }
}

TEST(DeviceInfo, HardwareRevisions) {
    struct Case {
        const char* label;
        uint8_t deviceType, major, minor, moduleA, moduleB;
        const char* text;
    };
    // The module text appears only for type 8 and only when neither module byte is 0 or 255. For
    // type 9, revision 1.1 is shown as a range, while 1.2 is shown as it is.
    const Case cases[] = {
        {"plain", 2, 1, 0, 0, 0, "1.0"},
        {"vxm 1.1 range", 9, 1, 1, 0, 0, "1.1 - 1.3"},
        {"vxm 1.2", 9, 1, 2, 0, 0, "1.2"},
        {"power panel smart module", 8, 1, 4, 2, 3, "Smart Module 2.3, Baseboard 1.4"},
        {"power panel module byte 0", 8, 1, 4, 0, 3, "1.4"},
        {"power panel module byte 255", 8, 1, 4, 2, 255, "1.4"},
        {"modules ignored elsewhere", 2, 1, 4, 2, 3, "1.4"},
    };
    for (const Case& c : cases) {
        const DeviceRecord record =
            Decoded(DeviceInfoReply().Hardware(c.major, c.minor).Modules(c.moduleA, c.moduleB), c.deviceType);
        EXPECT_EQ(EntryText(record.entry.hardwareRev), c.text) << c.label;
    }
}

TEST(DeviceInfo, DeviceNameReplacesBuiltNameOnlyWhenReadable) {
    DeviceRecord record = Decoded(DeviceInfoReply());
    SetEntryText(record.nameText, "Left arm");

    record.entry.replyFlags |= kFlagName;  // a name came, but names are not readable
    BuildName(record);
    EXPECT_EQ(EntryText(record.entry.name), "Morvo QRK (Device ID 3)");
    EXPECT_FALSE(record.entry.replyFlags & kFlagNameFromDevice);

    // With both flags set, the stored device name replaces the built one and the record is marked
    // accordingly.
    record.entry.replyFlags |= kFlagSupportsConfigs;
    BuildName(record);
    EXPECT_EQ(EntryText(record.entry.name), "Left arm");
    EXPECT_TRUE(record.entry.replyFlags & kFlagNameFromDevice);

    // The name is cut to 63 characters when it is copied into the entry.
    SetEntryText(record.nameText, std::string(100, 'n'));
    BuildName(record);
    EXPECT_EQ(EntryText(record.entry.name), std::string(63, 'n'));

    // Both flags are still set here, so the empty text alone brings back the built name and clears
    // the mark from the earlier steps.
    SetEntryText(record.nameText, "");
    BuildName(record);
    EXPECT_EQ(EntryText(record.entry.name), "Morvo QRK (Device ID 3)");
    EXPECT_FALSE(record.entry.replyFlags & kFlagNameFromDevice);
}

TEST(DeviceInfo, LongProductNameIsCutTo31Characters) {
    const DeviceRecord record = Decoded(DeviceInfoReply().Product(42).ProductName(std::string(40, 'P')), 5);
    EXPECT_EQ(EntryText(record.entry.model), std::string(31, 'P'));
    // The name is built from the already cut model: 31 characters plus 14 for the device number
    // make 45, so no second cut happens.
    EXPECT_EQ(EntryText(record.entry.name), std::string(31, 'P') + " (Device ID 3)");
}

}  // namespace
