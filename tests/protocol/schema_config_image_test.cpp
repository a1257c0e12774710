/*
 * Checks the configuration image in both directions: building it from a four-byte header and
 * six-byte records, and reading the records back. A record is a 16-bit number followed by a 32-bit
 * value, both little-endian.
 */
#include "protocol/schema_config_image.h"

#include <gtest/gtest.h>

namespace {

namespace image = zorv::aldrith::protocol::schema_image;

TEST(SchemaConfigImage, KnownBytes) {
    std::vector<uint8_t> bytes;
    image::AppendHeader(bytes);
    image::AppendRecord(bytes, {0x0102, 0x0A0B0C0D});
    image::AppendRecord(bytes, {0x0203, 0xFFFFFFFF});
    const std::vector<uint8_t> expected{0x00, 0x00, 0x00, 0x01, 0x02, 0x01, 0x0D, 0x0C,
                                        0x0B, 0x0A, 0x03, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);
    // Record 1 starts at 4 + 6 = 10, and its value follows the two-byte number.
    EXPECT_EQ(image::ValueOffset(1), 12u);
}

TEST(SchemaConfigImage, ReadsWholeRecordsAfterTheHeader) {
    const std::vector<uint8_t> bytes{0x00, 0x00, 0x00, 0x01, 0x2C, 0x01, 0x78, 0x56, 0x34, 0x12, 0x07, 0x00, 0x01};
    EXPECT_TRUE(image::HasHeader(bytes));
    const std::vector<image::Record> records = image::Records(bytes);
    ASSERT_EQ(records.size(), 1u) << "the trailing partial record is left out";
    // Bytes 2C 01 are 0x012C, or 300.
    EXPECT_EQ(records[0].number, 300);
    EXPECT_EQ(records[0].value, 0x12345678u);

    const std::vector<uint8_t> wrongHeader{0x00, 0x00, 0x00, 0x02};
    EXPECT_FALSE(image::HasHeader(wrongHeader));
    // Three bytes are too short to hold a header, even though they match its start.
    EXPECT_FALSE(image::HasHeader(std::vector<uint8_t>{0x00, 0x00, 0x00}));
}

}  // namespace
