/*
 * Pins the field positions of frames shared between devices to literal bytes. Writing goes through
 * the generic field and flag functions with the position constants, so a wrong constant shows up
 * as a wrong byte. Two-byte fields have their high byte first. The version word helpers are
 * checked apart from any frame.
 */
#include "protocol/common_frames.h"

#include <gtest/gtest.h>

#include <array>

namespace common_frames_test {

namespace {

namespace protocol = zorv::aldrith::protocol;
namespace frames = protocol::common_frames;
using Bytes = std::array<uint8_t, 8>;

TEST(CommonFrames, FirmwareVersionKnownBytes) {
    Bytes frame{};
    protocol::WriteField(frame.data(), frames::kFirmwareVersion, 0x1603);
    protocol::WriteFlag(frame.data(), frames::kFirmwareFlag, true);
    EXPECT_EQ(frame, (Bytes{0x16, 0x03, 0, 0, 0, 0, 0, 0x01}));

    // The 0xEE filler must not leak into the version, and 0xFE sets every bit of byte 7 except the
    // flag.
    const Bytes sent{0x04, 0x19, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xFE};
    EXPECT_EQ(protocol::ReadField(sent.data(), frames::kFirmwareVersion), 0x0419);
    EXPECT_FALSE(protocol::ReadFlag(sent.data(), frames::kFirmwareFlag)) << "only bit 0 of byte 7 is the flag";
}

TEST(CommonFrames, ResetStatusKnownBytes) {
    Bytes frame{};
    protocol::WriteField(frame.data(), frames::kResetCount, 0x0102);
    // The top bit is set on purpose: read as signed, 0xFF04 would come back as -252.
    protocol::WriteField(frame.data(), frames::kResetFlags, 0xFF04);
    EXPECT_EQ(frame, (Bytes{0x01, 0x02, 0xFF, 0x04, 0, 0, 0, 0}));
    EXPECT_EQ(protocol::ReadField(frame.data(), frames::kResetCount), 0x0102);
    EXPECT_EQ(protocol::ReadField(frame.data(), frames::kResetFlags), 0xFF04);
}

TEST(CommonFrames, RobotEnableKnownBytes) {
    Bytes frame{};
    protocol::WriteFlag(frame.data(), frames::kRobotEnabled, true);
    EXPECT_EQ(frame, (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0}));
    // Writing false has to clear the bit set above, not just leave it alone.
    protocol::WriteFlag(frame.data(), frames::kRobotEnabled, false);
    EXPECT_EQ(frame, Bytes{});

    EXPECT_FALSE(protocol::ReadFlag(Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}.data(), frames::kRobotEnabled))
        << "only bit 0 of byte 0 says enabled";
}

TEST(CommonFrames, VersionWordParts) {
    EXPECT_EQ(frames::VersionWord(20, 3), 0x1403);
    EXPECT_EQ(frames::VersionMajor(0x1403), 20);
    EXPECT_EQ(frames::VersionMinor(0x1403), 3);
    // Both bytes are unsigned, so 0xFF is 255 and not -1.
    EXPECT_EQ(frames::VersionMajor(0xFFFF), 255);
}

}  // namespace

}  // namespace common_frames_test
