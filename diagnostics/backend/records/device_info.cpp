/*
 * Turns a device's info reply into the numbers and display texts of its record. DecodeDeviceInfo
 * pads the reply to full length, has DecodeDeviceInfoTexts format the dates, revisions and serial,
 * and stores the results; SetHardwareAndModel then picks the hardware and model texts and ends by
 * calling BuildName. The later steps read the product name, product code and device type back from
 * the record, so those must be stored first.
 */
#include "diagnostics/backend/records/device_info.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "diagnostics/backend/reply_flags.h"
#include "protocol/device_families.h"
#include "protocol/diag_device_info.h"

namespace zorv::aldrith::diagnostics {
namespace {

// Indexed by month - 1. These spellings end up in manufactureDate, which is also written to the
// version files, so changing one changes the files' text.
constexpr const char* kMonthNames[12] = {"Jan",  "Feb", "Mar", "Apr",  "May", "June",
                                         "July", "Aug", "Sept", "Oct", "Nov", "Dec"};

using protocol::DeviceFamilyId;

// The product code and the device type of a family, as the families table gives them.
constexpr uint32_t Product(DeviceFamilyId family) { return protocol::FamilyRow(family).productCode; }
constexpr uint8_t TypeOf(DeviceFamilyId family) { return protocol::FamilyRow(family).deviceType; }

// The families whose devices are labelled by their device type (their model name and a blank).
// The two motor controllers share type 2, where a device's own product name picks the label.
constexpr DeviceFamilyId kLabelledByDeviceType[] = {DeviceFamilyId::kPellanTvk, DeviceFamilyId::kGantrel,
                                                    DeviceFamilyId::kPowerPanel, DeviceFamilyId::kPneumatics,
                                                    DeviceFamilyId::kTirrelImu};

// The model a device that sends no product name is named by through its product code: the model name
// of the family whose devices are named by that code (the families table), or "" for none.
std::string_view ModelOfProductCode(uint32_t productCode) {
    // Tested before the table, so kQuillan wins for its code whatever the rows hold.
    if (productCode == protocol::kQuillan.productCode) return protocol::kQuillan.modelName;
    for (const protocol::DeviceFamily& row : protocol::kDeviceFamilies) {
        // Without the first test, a product code of 0 would match a row that has 0 as its code.
        // Rows with a product name are passed over.
        if (row.productCode != 0 && row.productCode == productCode && row.productName.empty()) return row.modelName;
    }
    return {};
}

// The model a device's label is taken from by its device type, or "" for none.
std::string_view ModelOfDeviceType(uint8_t deviceType) {
    if (deviceType == protocol::kQuillan.deviceType) return protocol::kQuillan.modelName;
    for (const DeviceFamilyId family : kLabelledByDeviceType) {
        if (TypeOf(family) == deviceType) return protocol::FamilyRow(family).modelName;
    }
    return {};
}

// A model's name followed by a blank, as labels and name prefixes carry it.
std::string WithBlank(std::string_view model) { return std::string(model) + " "; }

constexpr uint32_t kProductTirrel = Product(DeviceFamilyId::kTirrelImu);
// The second motor-controller model's device type, which its own maker's devices use.
constexpr uint8_t kDeviceTypeQuellon = TypeOf(DeviceFamilyId::kPellanTvk);
constexpr uint8_t kDeviceTypeMotorController = TypeOf(DeviceFamilyId::kMorvoQrk);
// A motor controller of that type that names no product is labelled as the first model.
constexpr std::string_view kMotorControllerModel = protocol::FamilyRow(DeviceFamilyId::kMorvoQrk).modelName;
constexpr uint8_t kDeviceTypePowerPanel = TypeOf(DeviceFamilyId::kPowerPanel);
constexpr uint8_t kDeviceTypeVxm = TypeOf(DeviceFamilyId::kPneumatics);
// Bit 25 of the key, 0x02000000. It changes the model text of kProductTirrel devices that send no
// product name.
constexpr uint32_t kRibbonKeyBit = 1u << 25;

std::string Format(const char* format, auto... args) {
    char buffer[128];
    // snprintf returns the length the whole text needed, not what fitted: for a text of 200
    // characters n is 200, and the result is cut to the 127 in the buffer.
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return {};
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// A device text of up to N - 1 bytes, empty when its first byte is 0.
template <std::size_t N, std::size_t M>
void TakeDeviceText(char (&field)[N], const std::array<uint8_t, M>& text) {
    // The copy below reads N - 1 bytes whatever the text's length, so the source must have that
    // many.
    static_assert(M >= N - 1);
    // Clears the last byte too, which the copy leaves alone, so a text that fills the field is
    // still terminated. It also removes a former text when the new one is empty.
    std::memset(field, 0, N);
    if (text[0] == 0) return;
    std::memcpy(field, text.data(), N - 1);
}

}  // namespace

// There is no length argument: bytes must point to at least kDeviceInfoBytesUsed bytes, which
// DecodeDeviceInfo ensures by padding.
DeviceInfoTexts DecodeDeviceInfoTexts(const uint8_t* bytes, bool inventoryKnowsKey) {
    const protocol::diag::DeviceInfoReply r = protocol::diag::DecodeDeviceInfoReply(bytes, kDeviceInfoBytesUsed);
    DeviceInfoTexts texts;
    const int day = r.day;
    const int month = r.month;
    const int year = r.year;

    bool plainBootloader = false;
    // This one date arrives with day and month exchanged. Without the case, month 26 would fall
    // through to the raw form, "2022/26/1".
    if (month == 26 && day == 1 && year == 2022) {
        texts.manufactureDate = "Jan 26, 2022";
        plainBootloader = true;
    } else if (month >= 1 && month <= 12) {
        // Month 9, day 5, year 2016 gives "Sept 5, 2016".
        texts.manufactureDate = Format("%s %i, %i", kMonthNames[month - 1], day, year);
    } else {
        // A month outside 1 to 12 has no name to index, so the raw numbers are shown: "2016/13/5".
        texts.manufactureDate = Format("%i/%i/%i", year, month, day);
    }
    // July 2014 still gets the suffix and August does not. A month of 0 in 2014 gets it too, after
    // the raw form of the date.
    if (year == 2014 && month <= 7) {
        texts.manufactureDate += " (Beta)";
    } else if (year == 2013) {
        texts.manufactureDate += " (Alpha)";
    }

    // Bootloaders up to 2.2 from 2015 and before predate dynamic IDs.
    const bool oldBootloader = r.bootloaderMajor < 2 || (r.bootloaderMajor == 2 && r.bootloaderMinor <= 2);
    // All conditions must hold: 2.2 from 2015 gets the note, while 2.3 from 2015 or 2.2 from 2016
    // does not.
    const bool noDynIds = !plainBootloader && oldBootloader && year <= 2015;
    texts.bootloaderRev =
        Format(noDynIds ? "%i.%i (no support for dynIds)" : "%i.%i", r.bootloaderMajor, r.bootloaderMinor);

    // The serial reads most significant byte first: the high part, then the low part, each backwards.
    for (auto k = r.serialHigh.rbegin(); k != r.serialHigh.rend(); ++k) texts.serialNumber += Format("%02X", *k);
    // Two digits a byte keep leading zeros, so the serial has a fixed length. Low bytes 0x34, 0x0A
    // in that order add "0A34".
    for (auto k = r.serialLow.rbegin(); k != r.serialLow.rend(); ++k) texts.serialNumber += Format("%02X", *k);

    // With three fields or fewer the text has two numbers, so a third is not shown. versionFormat
    // says how many numbers the text carries.
    if (r.versionFields > 3) {
        texts.firmwareVersion =
            Format("%i.%i.%i.%i", r.firmwareMajor, r.firmwareMinor, r.firmwareThird, r.firmwareFourth);
        texts.versionFormat = 4;
    } else {
        texts.firmwareVersion = Format("%i.%i", r.firmwareMajor, r.firmwareMinor);
        texts.versionFormat = 2;
    }
    // Tested first, so a debug build whose firmware bytes are both 255 is not marked as having no
    // firmware.
    if (r.bootloaderMajor == 255) {
        texts.firmwareVersion += " (Debug Build)";
    } else if ((r.firmwareMajor & r.firmwareMinor) == 255) {
        // The AND of two bytes is 255 only when both are 255: 255.255 comes here, while 255.3
        // gives 3 and does not.
        texts.firmwareVersion += " (No firmware)";
    }
    if (!inventoryKnowsKey) texts.firmwareVersion += " (no dynId support)";
    return texts;
}

void DecodeDeviceInfo(DeviceRecord& record, const uint8_t* bytes, std::size_t length, uint8_t deviceType,
                      bool inventoryKnowsKey) {
    // Bytes the reply did not send read as 0, and bytes past the buffer are dropped. A null
    // pointer decodes as all zeros, and the record is filled and flagged all the same.
    uint8_t b[kDeviceInfoBytesUsed]{};
    if (bytes != nullptr) std::memcpy(b, bytes, std::min(length, kDeviceInfoBytesUsed));
    const protocol::diag::DeviceInfoReply r = protocol::diag::DecodeDeviceInfoReply(b, sizeof b);

    const DeviceInfoTexts texts = DecodeDeviceInfoTexts(b, inventoryKnowsKey);
    DeviceEntry& entry = record.entry;
    SetEntryText(entry.manufactureDate, texts.manufactureDate);
    SetEntryText(entry.bootloaderRev, texts.bootloaderRev);
    SetEntryText(entry.serialNumber, texts.serialNumber);
    SetEntryText(entry.firmwareVersion, texts.firmwareVersion);
    entry.versionFormat = texts.versionFormat;

    entry.replyFlags |= kFlagDeviceInfo;
    record.productCode = r.productCode;
    record.firmwareMajor = r.firmwareMajor;
    record.firmwareMinor = r.firmwareMinor;
    record.firmwareThird = r.firmwareThird;
    record.firmwareFourth = r.firmwareFourth;
    // BuildName reads this and productCode from the record, so both are stored before
    // SetHardwareAndModel is called.
    record.deviceType = deviceType;
    TakeDeviceText(record.productName, r.productName);
    TakeDeviceText(record.customVendor, r.customVendor);

    SetHardwareAndModel(record, deviceType, r.productCode, r.hardwareMajor, r.hardwareMinor, r.moduleMajor,
                        r.moduleMinor);
    SetEntryText(entry.softwareStatus, "");
    // Reads record.customVendor, so it has to follow TakeDeviceText.
    SetEntryText(entry.vendor, VendorText(record, deviceType));
}

// The deviceType and productCode arguments are not stored here, while BuildName at the end uses
// the record's own, so a caller must have put the same values in the record. The product name and
// the entry's key must be set as well.
void SetHardwareAndModel(DeviceRecord& record, uint8_t deviceType, uint32_t productCode, uint8_t hardwareMajor,
                         uint8_t hardwareMinor, uint8_t moduleMajor, uint8_t moduleMinor) {
    std::string hardware = Format("%i.%i", hardwareMajor, hardwareMinor);
    // 0 and 255 count as no value. Both module bytes must pass, so a module 1.0 leaves the plain
    // hardware text.
    const auto moduleByteValid = [](uint8_t v) { return v != 0 && v != 255; };
    if (deviceType == kDeviceTypeVxm && hardwareMajor == 1 && hardwareMinor == 1) {
        // Replaces the text for a report of exactly 1.1; a report of 1.2 stays "1.2".
        hardware = "1.1 - 1.3";
    } else if (deviceType == kDeviceTypePowerPanel && moduleByteValid(moduleMajor) && moduleByteValid(moduleMinor)) {
        hardware = Format("Smart Module %i.%i, Baseboard %i.%i", moduleMajor, moduleMinor, hardwareMajor,
                          hardwareMinor);
    }
    SetEntryText(record.entry.hardwareRev, hardware);

    // The name the device sends outranks its product code; the code is looked up when that name is
    // empty.
    std::string model = EntryText(record.productName);
    if (model.empty()) {
        // Comes before the table lookup, which sees the product code but not the key bit.
        if (productCode == kProductTirrel && (record.entry.keyId & kRibbonKeyBit) != 0) {
            model = "Tirrel Over Ribbon";
        } else if (const std::string_view known = ModelOfProductCode(productCode); !known.empty()) {
            model = known;
        } else {
            // An unknown product code 77 gives "Model:77", so the model is not left empty.
            model = Format("Model:%i", static_cast<int>(productCode));
        }
    }
    SetEntryText(record.entry.model, model);
    BuildName(record);
}

// Works from the record alone, so it can run again whenever the name text, the flags or the
// product fields have changed.
void BuildName(DeviceRecord& record) {
    DeviceEntry& entry = record.entry;
    const std::string deviceName = EntryText(record.nameText);
    // An empty name text falls through to the built name whatever the flags say.
    if (HasFlags(record, kFlagSupportsConfigs | kFlagName) && !deviceName.empty()) {
        SetEntryText(entry.name, deviceName);
        entry.replyFlags |= kFlagNameFromDevice;
        return;
    }

    const std::string productName = EntryText(record.productName);
    const std::string productPrefix = productName.empty() ? std::string() : WithBlank(productName);

    std::string label;
    // The label goes by device type first and the prefix below by product code first, so the two
    // can name different models for one device.
    if (const std::string_view known = ModelOfDeviceType(record.deviceType); !known.empty()) {
        label = WithBlank(known);
    } else if (!productPrefix.empty()) {
        label = productPrefix;
    } else {
        label = record.deviceType == kDeviceTypeMotorController ? WithBlank(kMotorControllerModel) : "Node ";
    }

    std::string prefix;
    // The reverse of the model's order in SetHardwareAndModel: here a known product code outranks
    // the name the device sends.
    if (const std::string_view known = ModelOfProductCode(record.productCode); !known.empty()) {
        prefix = WithBlank(known);
    } else {
        prefix = productPrefix.empty() ? "Node " : productPrefix;
    }

    // The prefixes end in a blank, so device number 5 with nothing else known gives "Node (Device
    // ID 5)".
    const std::string deviceId = Format("(Device ID %i)", static_cast<int>(protocol::arbid::DeviceNumber(entry.keyId)));
    std::string name;
    // This product answering under the motor controllers' type is named after the controller it is
    // attached to, and its label becomes the controller's as well.
    if (record.deviceType == kDeviceTypeMotorController && record.productCode == kProductTirrel) {
        label = WithBlank(kMotorControllerModel);
        name = "Tirrel connected to " + label + deviceId;
    } else {
        name = prefix + deviceId;
    }
    SetEntryText(record.modelLabel, label);
    SetEntryText(entry.name, name);
    // An earlier pass may have set the flag; left on, it would mark this built name as the
    // device's own.
    entry.replyFlags &= ~kFlagNameFromDevice;
}

std::string VendorText(const DeviceRecord& record, uint8_t deviceType) {
    // The type decides first: a custom vendor text sent by such a device is not used.
    if (deviceType == kDeviceTypeQuellon) return "Quellon Works";
    const std::string custom = EntryText(record.customVendor);
    return custom.empty() ? "Zorvane Dynamics" : custom;
}

}  // namespace zorv::aldrith::diagnostics
