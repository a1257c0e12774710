#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/config2/device_config_image.h"
#include "protocol/arbitration_id.h"
#include "protocol/diag_transport.h"

namespace zorv::aldrith::diagnostics {

// What the backend knows of one device: its public entry plus what only the backend uses. Zero at
// creation except the identity the device map gives it.
struct DeviceRecord {
    static constexpr std::size_t kNameTextSize = 130;    // 129 characters and NUL
    static constexpr std::size_t kDeviceTextSize = 32;   // 31 characters and NUL
    static constexpr std::size_t kModelLabelSize = 64;

    DeviceRecord() = default;
    // A new record as the device map creates it: link and reply flags 0, an empty config image.
    DeviceRecord(uint32_t recordNumber, const std::string& busName, uint32_t keyId, uint32_t tpBaseId);

    uint32_t recordNumber = 0;
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    uint8_t firmwareThird = 0;
    uint8_t firmwareFourth = 0;
    uint8_t deviceType = 0;      // bits 24-28 of the ID that carried the device information
    uint8_t minAppVersion[2]{};  // big-endian, from reply 0xF5
    DeviceEntry entry{};
    char nameText[kNameTextSize]{};          // the device's own name, reply 0x08
    char productName[kDeviceTextSize]{};     // from the device information
    char customVendor[kDeviceTextSize]{};    // from the device information
    uint32_t productCode = 0;
    char modelLabel[kModelLabelSize]{};      // model and a trailing blank, used in names
    config2::DeviceConfigImage configImage{};
    // The image holds a whole config read. Unlike reply flag kFlagConfigData, which every read clears
    // while it waits, this stays set through a re-read, so the last complete image is served meanwhile.
    bool configImageComplete = false;
};

// Records of one bus by key ID, and the buses by name; both ascending, as the copy walks them.
using BusRecords = std::map<uint32_t, DeviceRecord>;
using DeviceMap = std::map<std::string, BusRecords>;

// Keys of the device map: a reply ID with its API index (the reply channel) cleared.
inline constexpr uint32_t KeyOfReplyId(uint32_t id) { return id & ~protocol::arbid::kApiIndexMask; }
// An inventory device gets a second record under its ID with this API part (class 0x3D index 0).
inline constexpr uint32_t kTrackedApiPart = protocol::diag::kRoutedClassPart;
inline constexpr uint32_t TrackedKeyOf(uint32_t id) { return protocol::arbid::WithApiPart(id, kTrackedApiPart); }
// Diagnostics talks only to devices of manufacturer 4.
inline constexpr bool IsDiagManufacturer(uint32_t id) {
    return protocol::arbid::Manufacturer(id) == protocol::arbid::kManufacturer;
}

// True when every one of `flags` is set in the record's reply flags.
inline constexpr bool HasFlags(const DeviceRecord& record, uint32_t flags) {
    return (record.entry.replyFlags & flags) == flags;
}

}  // namespace zorv::aldrith::diagnostics
