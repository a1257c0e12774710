#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "diagnostics/backend/records/device_record.h"

// The device-information reply (0xF0) turned into a record's texts: firmware, bootloader,
// manufacture date, serial number, hardware revision, model, vendor and the listed name.
namespace zorv::aldrith::diagnostics {

// Bytes of the reply that are read; those past the message read as 0.
inline constexpr std::size_t kDeviceInfoBytesUsed = 97;

// Logged when a device-information reply names a device without a record.
inline constexpr const char* kNoRecordForDeviceInfo = "device is already present2";

// The texts of the reply alone, so each rule can be checked on its own.
struct DeviceInfoTexts {
    std::string manufactureDate;
    std::string bootloaderRev;
    std::string serialNumber;
    std::string firmwareVersion;
    uint32_t versionFormat = 2;
};
// `b` holds kDeviceInfoBytesUsed bytes; `inventoryKnowsKey` false appends " (no dynId support)".
DeviceInfoTexts DecodeDeviceInfoTexts(const uint8_t* b, bool inventoryKnowsKey);

// Fills the record from a device-information reply of `length` bytes carried by an ID of
// `deviceType`. `inventoryKnowsKey`: the bus's inventory knows the record's key.
void DecodeDeviceInfo(DeviceRecord& record, const uint8_t* bytes, std::size_t length, uint8_t deviceType,
                      bool inventoryKnowsKey);

// Hardware revision and model texts, then the name.
void SetHardwareAndModel(DeviceRecord& record, uint8_t deviceType, uint32_t productCode, uint8_t hardwareMajor,
                         uint8_t hardwareMinor, uint8_t moduleMajor, uint8_t moduleMinor);

// The listed name: the device's own name when it has one and names are readable, else the model
// prefix and "(Device ID n)".
void BuildName(DeviceRecord& record);

std::string VendorText(const DeviceRecord& record, uint8_t deviceType);

}  // namespace zorv::aldrith::diagnostics
