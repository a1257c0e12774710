/*
 * Checks the encoding layer beneath the motor controller: where each field sits in the eight-byte
 * control frame, and how modes and demands become field values. The frame tests work on local byte
 * arrays and compare raw bytes or read the value back, so a misplaced bit shows without a device
 * or a bus. The mode tests call the classification and scaling functions directly with plain
 * numbers. The tests share no state and need no order among themselves.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "lowlevel/mot_controller_control_frame.h"
#include "lowlevel/mot_controller_modes.h"

namespace {

namespace cf = zorv::aldrith::motorcontrol::lowlevel::control_frame;
using zorv::aldrith::motorcontrol::lowlevel::EncodeDemand1;
using zorv::aldrith::motorcontrol::lowlevel::FindModeRule;
using zorv::aldrith::motorcontrol::lowlevel::FitsModeField;
using zorv::aldrith::motorcontrol::lowlevel::IsClosedLoopTargetMode;
using zorv::aldrith::motorcontrol::lowlevel::ModeCheck;
using zorv::aldrith::motorcontrol::lowlevel::ScalePercentDemand;

using Frame = std::array<uint8_t, 8>;

// Demand 0 is a signed 24-bit number in bytes 0-2. Demand 1 is a signed 18-bit number in bytes 3
// and 4 plus the top two bits of byte 5, which it shares with other fields.
struct DemandCase {
    int32_t demand0;
    int32_t demand1;
    Frame bytes;  // the demand bytes 0-5 only; byte 5 keeps its low six bits at 0x3F here
};

class DemandFieldsTest : public ::testing::TestWithParam<DemandCase> {};

TEST_P(DemandFieldsTest, WritesBigEndianDemandsAndKeepsTheOtherBitsOfByteFive) {
    const DemandCase& c = GetParam();
    Frame frame{};
    frame[5] = 0x3F;  // soft-limit, voltage-compensation and mode bits must survive
    frame[6] = 0xA5;
    cf::WriteDemand0(frame.data(), c.demand0);
    cf::WriteDemand1(frame.data(), c.demand1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(frame[i], c.bytes[i]) << "byte " << i;
    EXPECT_EQ(frame[6], 0xA5);
}

// 511 as demand 1 is 0x001FF in 18 bits: byte 3 gets 0x00, byte 4 gets 0x7F, and the last two bits
// make byte 5 0xC0 | 0x3F = 0xFF. The field ends are 0x7FFFFF and -0x800000 for demand 0, 0x1FFFF
// and -0x20000 for demand 1.
INSTANTIATE_TEST_SUITE_P(Fields, DemandFieldsTest,
                         ::testing::Values(DemandCase{511, 0, {0x00, 0x01, 0xFF, 0x00, 0x00, 0x3F}},
                                           DemandCase{-1023, 511, {0xFF, 0xFC, 0x01, 0x00, 0x7F, 0xFF}},
                                           DemandCase{0, -1023, {0x00, 0x00, 0x00, 0xFF, 0x00, 0x7F}},
                                           // Out-of-field demands saturate at the field's ends instead of wrapping.
                                           DemandCase{0x01000000, 0x20000, {0x7F, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF}},
                                           DemandCase{-0x01000001, -0x7FFFFFFF, {0x80, 0x00, 0x00, 0x80, 0x00, 0x3F}},
                                           DemandCase{0x7FFFFF, -0x20000, {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x3F}}));

// -131072 is the lowest 18-bit value. Without sign extension into the upper bits of the int32_t it
// would read back as +131072.
TEST(ControlFrameFields, ReadBackSignExtends) {
    Frame frame{};
    cf::WriteDemand0(frame.data(), -5);
    cf::WriteDemand1(frame.data(), -131072);
    EXPECT_EQ(cf::ReadDemand0(frame.data()), -5);
    EXPECT_EQ(cf::ReadDemand1(frame.data()), -131072);
}

TEST(ControlFrameFields, EachBitFieldTouchesOnlyItsOwnBits) {
    const cf::Field fields[] = {
        cf::kSoftLimitsOverridden, cf::kVoltageCompensation,     cf::kMode,         cf::kLimitSwitchesOverridden,
        cf::kDemand1Type,          cf::kInversionType,           cf::kNeutralMode,  cf::kSensorPhase,
        cf::kInvertOutput,         cf::kFirmStatusFrameDisabled, cf::kCurrentLimit, cf::kProfileSlotPid1,
        cf::kProfileSlotPid0};
    for (const cf::Field& field : fields) {
        Frame frame{};
        // Ones beyond the field's width must be cut off by SetField, or they would spill into the
        // neighbouring fields.
        cf::SetField(frame.data(), field, 0xFFFFFFFF);
        // A field two bits wide at bit 5 gives ((1 << 2) - 1) << 5 = 0x60.
        const uint8_t mask = static_cast<uint8_t>(((1u << field.width) - 1) << field.lsb);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(frame[i], i == field.byte ? mask : 0) << "field at byte " << field.byte << " bit " << field.lsb;
        }
        EXPECT_EQ(cf::GetField(frame.data(), field), (1u << field.width) - 1);
        // Writing zero into a frame of ones catches a setter that only ORs bits in and so could
        // never clear a field.
        Frame full;
        full.fill(0xFF);
        cf::SetField(full.data(), field, 0);
        EXPECT_EQ(full[field.byte], static_cast<uint8_t>(~mask));
    }
}

TEST(ControlModes, ClassifiesEveryModeOfTheTable) {
    // These seven, the gated modes 6, 10 and 13, and the unsupported list below cover each value
    // from 0 to 15.
    for (const int mode : {0, 1, 2, 3, 5, 7, 15}) EXPECT_EQ(FindModeRule(mode).check, ModeCheck::kAccepted) << mode;
    EXPECT_EQ(FindModeRule(6).check, ModeCheck::kFirmwareGate);
    EXPECT_EQ(FindModeRule(6).gateCode, 109);
    EXPECT_EQ(FindModeRule(6).minMinor, 2);
    EXPECT_EQ(FindModeRule(10).check, ModeCheck::kFirmwareGate);
    EXPECT_EQ(FindModeRule(10).gateCode, 110);
    EXPECT_EQ(FindModeRule(13).check, ModeCheck::kZdOnly);
    EXPECT_EQ(FindModeRule(13).minMajor, 20);
    for (const int mode : {4, 8, 9, 11, 12, 14, 16, 31, -1}) {
        EXPECT_EQ(FindModeRule(mode).check, ModeCheck::kUnsupported) << mode;
    }
    EXPECT_TRUE(FitsModeField(0));
    EXPECT_TRUE(FitsModeField(15));
    EXPECT_FALSE(FitsModeField(16));
    EXPECT_FALSE(FitsModeField(-1));
    for (const int mode : {1, 2, 3, 7, 13}) EXPECT_TRUE(IsClosedLoopTargetMode(mode)) << mode;
    for (const int mode : {0, 5, 6, 10, 15}) EXPECT_FALSE(IsClosedLoopTargetMode(mode)) << mode;
}

TEST(ControlModes, PercentDemandsScaleAndClamp) {
    EXPECT_EQ(ScalePercentDemand(0.5), 511);
    EXPECT_EQ(ScalePercentDemand(-2.0), -1023);
    EXPECT_EQ(ScalePercentDemand(1.0), 1023);
    EXPECT_EQ(ScalePercentDemand(-0.0009), 0);
}

TEST(ControlModes, Demand1TypesSetTheirBitsAndArmTheRecheck) {
    struct Case {
        int type;
        double demand1;
        bool hasBits;
        uint32_t bits;
        int32_t value;
        bool recheck;
    };
    // Types 0 and 1 truncate the demand as it is, type 2 scales it as a percentage. The unknown
    // type 7 yields no type bits, yet its demand is still truncated to 12.
    const Case cases[] = {
        {0, 12.7, true, 0, 12, false},   {1, -12.7, true, 1, -12, true}, {2, 0.5, true, 2, 511, true},
        {2, -3.0, true, 2, -1023, true}, {7, 12.7, false, 0, 12, false},
    };
    for (const Case& c : cases) {
        const auto enc = EncodeDemand1(c.type, c.demand1);
        EXPECT_EQ(enc.typeBits.has_value(), c.hasBits) << c.type;
        if (c.hasBits) {
            EXPECT_EQ(*enc.typeBits, c.bits) << c.type;
        }
        EXPECT_EQ(enc.value, c.value) << c.type;
        EXPECT_EQ(enc.needsFirmRecheck, c.recheck) << c.type;
    }
}

}  // namespace
