/*
 * Checks the device information reply by encoding one sample, comparing it with literal bytes and
 * decoding it again. Replies may be shorter than the full layout, so the decoder must turn every
 * absent field into 0 rather than read past the end.
 */
#include "protocol/diag_device_info.h"

#include <gtest/gtest.h>

#include <cstring>

namespace diag_device_info_test {

namespace {

namespace diag = zorv::aldrith::protocol::diag;

// Most values differ from one another, so that two swapped fields show up in the byte comparison.
diag::DeviceInfoReply Sample() {
    diag::DeviceInfoReply r;
    r.firmwareMajor = 22;
    r.firmwareMinor = 1;
    r.bootloaderMajor = 3;
    r.bootloaderMinor = 2;
    r.serialLow = {0x05, 0x02, 0x5A, 0x10, 0x11, 0x12, 0x13, 0x14};
    r.day = 19;
    r.month = 8;
    r.year = 2022;
    r.hardwareMajor = 1;
    r.hardwareMinor = 4;
    r.productCode = 13;
    r.versionFields = 4;
    r.moduleMajor = 7;
    r.moduleMinor = 8;
    r.firmwareThird = 9;
    r.firmwareFourth = 10;
    r.serialHigh = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27};
    // Copies the seven letters without a terminator; the bytes after them rely on the array
    // starting out as zeros.
    std::memcpy(r.productName.data(), "Vortisk", 7);
    return r;
}

TEST(DeviceInfoReply, EncodesKnownBytes) {
    const std::vector<uint8_t> b = diag::EncodeDeviceInfoReply(Sample());
    ASSERT_EQ(b.size(), 96u);
    const std::vector<uint8_t> head(b.begin(), b.begin() + 33);
    // Byte 0 is the fixed 0xF0, which is no field of the struct. The year goes low byte first:
    // 2022 is 0x07E6, so 0xE6 and then 0x07.
    const std::vector<uint8_t> expected{
        0xF0, 22,   1,    3,    2,    0x05, 0x02, 0x5A, 0x10, 0x11, 0x12, 0x13, 0x14, 19,   8,    0xE6, 0x07,
        1,    4,    13,   4,    7,    8,    9,    10,   0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27};
    EXPECT_EQ(head, expected);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[33]), 7), "Vortisk");
    // The name starts at byte 33, so byte 40 is the first one after its seven letters.
    EXPECT_EQ(b[40], 0);
}

TEST(DeviceInfoReply, DecodesKnownBytesAndPadsWhatIsMissing) {
    const std::vector<uint8_t> b = diag::EncodeDeviceInfoReply(Sample());
    const diag::DeviceInfoReply r = diag::DecodeDeviceInfoReply(b.data(), b.size());
    EXPECT_EQ(r.firmwareMajor, 22);
    EXPECT_EQ(r.bootloaderMinor, 2);
    EXPECT_EQ(r.year, 2022);
    EXPECT_EQ(r.productCode, 13);
    EXPECT_EQ(r.firmwareFourth, 10);
    EXPECT_EQ(r.serialLow[2], 0x5A);
    EXPECT_EQ(r.serialHigh[7], 0x27);
    EXPECT_EQ(r.productName[0], 'V');
    EXPECT_EQ(r.customVendor[31], 0) << "the layout's last byte is not sent and reads as 0";

    // Ends right after the bootloader version in byte 4; the year would be in bytes 15 and 16 and
    // so reads as 0.
    const uint8_t shortReply[] = {0xF0, 4, 25, 2, 2};
    const diag::DeviceInfoReply cut = diag::DecodeDeviceInfoReply(shortReply, sizeof shortReply);
    EXPECT_EQ(cut.firmwareMinor, 25);
    EXPECT_EQ(cut.bootloaderMinor, 2);
    EXPECT_EQ(cut.year, 0);
    // A null pointer counts as an empty reply even when the length given is not 0.
    EXPECT_EQ(diag::DecodeDeviceInfoReply(nullptr, 40).productCode, 0);
}

}  // namespace

}  // namespace diag_device_info_test
