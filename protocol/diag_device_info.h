#pragma once

// The device-information reply (reply code kReplyDeviceInfo), which the simulated devices write and
// the diagnostics backend reads. By byte:
//   0       reply code               13-14  day, month of manufacture
//   1-2     firmware major, minor    15-16  year of manufacture, little-endian
//   3-4     bootloader major, minor  17-18  hardware major, minor
//   5-12    serial, low part: the    19     product code
//           device number and type   20     version fields: above 3 when bytes 23-24 extend it
//           lead it                  21-22  smart module major, minor
//   25-32   serial, high part        23-24  firmware third and fourth parts
//   33-64   product name             65-96  custom vendor (texts NUL-padded, empty when byte 0 is 0)
// A device sends kDeviceInfoReplyLength bytes; what is missing of the layout reads as 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/diag_transport.h"
#include "protocol/frame_codec.h"

namespace zorv::aldrith::protocol::diag {

struct DeviceInfoReply {
    static constexpr size_t kLayoutLength = 97;

    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    uint8_t bootloaderMajor = 0;
    uint8_t bootloaderMinor = 0;
    std::array<uint8_t, 8> serialLow{};
    uint8_t day = 0;
    uint8_t month = 0;
    uint16_t year = 0;
    uint8_t hardwareMajor = 0;
    uint8_t hardwareMinor = 0;
    uint8_t productCode = 0;
    uint8_t versionFields = 0;
    uint8_t moduleMajor = 0;
    uint8_t moduleMinor = 0;
    uint8_t firmwareThird = 0;
    uint8_t firmwareFourth = 0;
    std::array<uint8_t, 8> serialHigh{};
    std::array<uint8_t, 32> productName{};
    std::array<uint8_t, 32> customVendor{};
};

namespace device_info_at {
inline constexpr int kFirmware = 1;
inline constexpr int kBootloader = 3;
inline constexpr int kSerialLow = 5;
inline constexpr int kDay = 13;
inline constexpr int kMonth = 14;
inline constexpr int kYear = 15;
inline constexpr int kHardware = 17;
inline constexpr int kProductCode = 19;
inline constexpr int kVersionFields = 20;
inline constexpr int kModule = 21;
inline constexpr int kFirmwareExtension = 23;
inline constexpr int kSerialHigh = 25;
inline constexpr int kProductName = 33;
inline constexpr int kCustomVendor = 65;
}  // namespace device_info_at

// Reads `length` bytes of a reply (code included); the rest of the layout reads as 0.
inline DeviceInfoReply DecodeDeviceInfoReply(const uint8_t* bytes, size_t length) {
    namespace at = device_info_at;
    uint8_t b[DeviceInfoReply::kLayoutLength] = {};
    for (size_t i = 0; bytes != nullptr && i < length && i < sizeof b; ++i) b[i] = bytes[i];
    DeviceInfoReply r;
    r.firmwareMajor = b[at::kFirmware];
    r.firmwareMinor = b[at::kFirmware + 1];
    r.bootloaderMajor = b[at::kBootloader];
    r.bootloaderMinor = b[at::kBootloader + 1];
    for (size_t i = 0; i < r.serialLow.size(); ++i) r.serialLow[i] = b[at::kSerialLow + i];
    r.day = b[at::kDay];
    r.month = b[at::kMonth];
    r.year = static_cast<uint16_t>(codec::ReadULe(b, at::kYear, 2));
    r.hardwareMajor = b[at::kHardware];
    r.hardwareMinor = b[at::kHardware + 1];
    r.productCode = b[at::kProductCode];
    r.versionFields = b[at::kVersionFields];
    r.moduleMajor = b[at::kModule];
    r.moduleMinor = b[at::kModule + 1];
    r.firmwareThird = b[at::kFirmwareExtension];
    r.firmwareFourth = b[at::kFirmwareExtension + 1];
    for (size_t i = 0; i < r.serialHigh.size(); ++i) r.serialHigh[i] = b[at::kSerialHigh + i];
    for (size_t i = 0; i < r.productName.size(); ++i) r.productName[i] = b[at::kProductName + i];
    for (size_t i = 0; i < r.customVendor.size(); ++i) r.customVendor[i] = b[at::kCustomVendor + i];
    return r;
}

// The kDeviceInfoReplyLength bytes a device sends; the layout's bytes beyond them are not sent.
inline std::vector<uint8_t> EncodeDeviceInfoReply(const DeviceInfoReply& r) {
    namespace at = device_info_at;
    uint8_t b[DeviceInfoReply::kLayoutLength] = {};
    b[0] = kReplyDeviceInfo;
    b[at::kFirmware] = r.firmwareMajor;
    b[at::kFirmware + 1] = r.firmwareMinor;
    b[at::kBootloader] = r.bootloaderMajor;
    b[at::kBootloader + 1] = r.bootloaderMinor;
    for (size_t i = 0; i < r.serialLow.size(); ++i) b[at::kSerialLow + i] = r.serialLow[i];
    b[at::kDay] = r.day;
    b[at::kMonth] = r.month;
    codec::WriteLe(b, at::kYear, 2, r.year);
    b[at::kHardware] = r.hardwareMajor;
    b[at::kHardware + 1] = r.hardwareMinor;
    b[at::kProductCode] = r.productCode;
    b[at::kVersionFields] = r.versionFields;
    b[at::kModule] = r.moduleMajor;
    b[at::kModule + 1] = r.moduleMinor;
    b[at::kFirmwareExtension] = r.firmwareThird;
    b[at::kFirmwareExtension + 1] = r.firmwareFourth;
    for (size_t i = 0; i < r.serialHigh.size(); ++i) b[at::kSerialHigh + i] = r.serialHigh[i];
    for (size_t i = 0; i < r.productName.size(); ++i) b[at::kProductName + i] = r.productName[i];
    for (size_t i = 0; i < r.customVendor.size(); ++i) b[at::kCustomVendor + i] = r.customVendor[i];
    return std::vector<uint8_t>(b, b + kDeviceInfoReplyLength);
}

}  // namespace zorv::aldrith::protocol::diag
