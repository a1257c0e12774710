/*
 * Checks how a 29-bit arbitration ID is taken apart, put together and masked, against numbers
 * worked out by hand. From the low end the fields are device number (6 bits), API index (4), API
 * class (6), manufacturer (8) and device type (5). The parameterized suite splits whole IDs, the
 * compose test builds or changes them and feeds in numbers too wide for their field, and the mask
 * tests tie the constants to the same layout. Functions and constants named for a part keep it at
 * its place in the ID, while the class, manufacturer and type readers shift theirs down to a plain
 * number.
 */
#include "protocol/arbitration_id.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

namespace arbid = zorv::aldrith::protocol::arbid;

// Known IDs split into their fields, written out by hand from the bit layout.
struct SplitCase {
    // Becomes the end of the generated test name, so it must be unique and hold only letters,
    // digits and underscores.
    std::string name;
    uint32_t id;
    uint32_t deviceNumber;
    // Stays in bits 6-15, unshifted: 0x150414FF gives 0x14C0. The class is the top six of those
    // bits as a number, 0x14C0 >> 10 = 5.
    uint32_t apiPart;
    uint32_t apiClass;
    uint32_t manufacturer;
    uint32_t deviceType;
};

class ArbitrationIdSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ArbitrationIdSplit, ReadsEveryField) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(arbid::DeviceNumber(c.id), c.deviceNumber);
    EXPECT_EQ(arbid::ApiPart(c.id), c.apiPart);
    EXPECT_EQ(arbid::ApiClass(c.id), c.apiClass);
    EXPECT_EQ(arbid::Manufacturer(c.id), c.manufacturer);
    EXPECT_EQ(arbid::DeviceTypeField(c.id), c.deviceType);
    // The family is type and manufacturer left in place, so 0x15 and 4 give 0x15040000.
    EXPECT_EQ(arbid::Family(c.id), (c.deviceType << 24) | (c.manufacturer << 16));
}

// In 0x0204FC41 the low byte 0x41 is shared: its low six bits are device number 1, and the
// remaining 0x40 belongs to the API part, 0xFC40.
INSTANTIATE_TEST_SUITE_P(
    KnownIds, ArbitrationIdSplit,
    ::testing::Values(SplitCase{"MotorControllerMainControl", 0x02040085, 5, 0x0080, 0, 4, 2},
                      SplitCase{"ImuStatusOnDevice63", 0x150414FF, 63, 0x14C0, 5, 4, 0x15},
                      SplitCase{"DiagnosticRealNumberReply", 0x0204FC41, 1, 0xFC40, 0x3F, 4, 2},
                      SplitCase{"DiscoveryBroadcast", 0x0004F93F, 63, 0xF900, 0x3E, 4, 0},
                      SplitCase{"AllTwentyNineBits", 0x1FFFFFFF, 63, 0xFFC0, 0x3F, 0xFF, 0x1F},
                      // Bits above the 29 of an ID belong to no field.
                      SplitCase{"BitsAbove29Ignored", 0xE0000000, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(ArbitrationIdCompose, KeepsEachFieldInItsBits) {
    // The caller gives the device type alone; manufacturer 4 is filled in as 0x00040000.
    EXPECT_EQ(arbid::FamilyBase(2), 0x02040000u);
    EXPECT_EQ(arbid::FamilyBase(0x15), 0x15040000u);
    EXPECT_EQ(arbid::FamilyBase(0x3F), 0x1F040000u) << "a type beyond five bits stays out of bits 29-31";

    EXPECT_EQ(arbid::MakeId(0x02040000, 0x1440, 7), 0x02041447u);
    EXPECT_EQ(arbid::MakeId(0x02040000, 0x1440, 64 + 7), 0x02041447u) << "a number beyond 63 would reach the API bits";

    EXPECT_EQ(arbid::WithDeviceNumber(0x0204FC41, 9), 0x0204FC49u);
    EXPECT_EQ(arbid::WithDeviceNumber(0x0204FC41, 0), 0x0204FC40u);
    // The old API part is cleared before the new one goes in. Merely OR-ing 0xF440 into 0xFC40
    // would leave 0xFC40.
    EXPECT_EQ(arbid::WithApiPart(0x0204FC41, 0xF440), 0x0204F441u);
    EXPECT_EQ(arbid::WithApiPart(0x0204FC41, 0), 0x02040001u);

    EXPECT_EQ(arbid::DeviceTypeBits(0x15), 0x15000000u);
    EXPECT_EQ(arbid::DeviceTypeBits(0x3F), 0x1F000000u) << "a type beyond five bits stays out of bits 29-31";
    EXPECT_EQ(arbid::ApiClassPart(5), 0x1400u);
    // 0x40 << 10 is 0x10000, the lowest manufacturer bit, so the class is cut to six bits first.
    EXPECT_EQ(arbid::ApiClassPart(0x3F + 1), 0u) << "a class beyond six bits would reach the manufacturer";
    EXPECT_EQ(arbid::ApiIndexPart(9), 0x0240u);
    EXPECT_EQ(arbid::ApiIndexPart(16), 0u) << "an index beyond four bits would reach the class";
    EXPECT_EQ(arbid::WithApiClassPart(0x0204F441, 0xFC00), 0x0204FC41u) << "the index stays";
    // 0xF9C1 is class bits 0xF800, index bits 0x01C0 and number 1; only the first are replaced,
    // giving 0xF1C1.
    EXPECT_EQ(arbid::WithApiClassPart(0x0204F9C1, 0xF000), 0x0204F1C1u);
}

// The masks a filter makes of one device and the top bits of its API part, written out by hand.
TEST(ArbitrationIdMasks, DeviceAndApiPrefixKeepsTheTopApiBits) {
    EXPECT_EQ(arbid::DeviceAndApiPrefixMask(0), 0x1FFF003Fu);
    // The argument counts API bits from the top: 2 keeps 0xC000 of the API part, beside the type,
    // manufacturer and device number, which are kept for every count.
    EXPECT_EQ(arbid::DeviceAndApiPrefixMask(2), 0x1FFFC03Fu);
    EXPECT_EQ(arbid::DeviceAndApiPrefixMask(4), 0x1FFFF03Fu);
    EXPECT_EQ(arbid::DeviceAndApiPrefixMask(8), 0x1FFFFF3Fu);
    EXPECT_EQ(arbid::DeviceAndApiPrefixMask(10), 0x1FFFFFFFu);
    EXPECT_EQ(arbid::ApiPrefixMask(6), arbid::kApiClassMask);
}

TEST(ArbitrationIdMasks, CoverTheTwentyNineBitsOnceEach) {
    // The OR shows that no ID bit is left out; the zero ANDs below show that neighbouring fields
    // do not overlap.
    EXPECT_EQ(arbid::kDeviceNumberMask | arbid::kApiMask | arbid::kManufacturerMask | arbid::kDeviceTypeMask,
              arbid::kIdMask);
    EXPECT_EQ(arbid::kDeviceNumberMask & arbid::kApiMask, 0u);
    EXPECT_EQ(arbid::kApiMask & arbid::kManufacturerMask, 0u);
    EXPECT_EQ(arbid::kManufacturerMask & arbid::kDeviceTypeMask, 0u);
    EXPECT_EQ(arbid::kApiIndexMask | arbid::kApiClassMask, arbid::kApiMask);
    EXPECT_EQ(arbid::kApiIndexMask & arbid::kApiClassMask, 0u);
    EXPECT_EQ(arbid::kDeviceMask, 0x1FFF003Fu);
    EXPECT_EQ(arbid::kManufacturerApiMask, 0x00FFFFC0u);
    // Reaches up to bit 31, unlike kDeviceMask, which stops at the 29 bits of an ID.
    EXPECT_EQ(arbid::kAboveApiMask, 0xFFFF0000u);
    EXPECT_EQ(arbid::kManufacturerBits, 0x00040000u);
}

}  // namespace
