// The encoder's device object against frames injected as if the encoder had sent them: the extremes
// of the position frame's fields, and the unit strings built from the unit-code and coefficient
// frames, time base 3 included.

#include <gtest/gtest.h>

#include <string>

#include "support/sim_bus_fixture.h"
#include "lowlevel/vortisk_lowlevel.h"
#include "sim/sim_test_hooks.h"

namespace zorv::aldrith::testing_support::vortisk_lowlevel_test {
namespace {

using sensors::lowlevel::Vortisk_LowLevel;

constexpr uint32_t kNumber = 12;
// Frame ids are OR-ed into this base, not added, because they repeat its 0x40000 bit: 0x41400
// gives 0x0504140C, where a sum would give 0x0508140C.
constexpr uint32_t kBase = 0x05040000 | kNumber;

sim::TestHooks& Hooks() { return *ZorvSimVortisk_TestHooks(); }

std::string LastUnit(const Vortisk_LowLevel& encoder) {
    char buffer[32] = {};
    size_t written = 0;
    EXPECT_EQ(encoder.GetLastUnitString(buffer, sizeof buffer, &written), 0);
    return buffer;
}

class VortiskLowLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeepDiagnosticsServerQuiet();
        Hooks().SetCreateResult(-1);  // no simulated counterpart: only injected frames arrive
        encoder_ = std::make_unique<Vortisk_LowLevel>(kNumber, "");
        // Put back at once, so that the failure applies to this one construction and not to
        // whatever is created later.
        Hooks().SetCreateResult(0);
    }

    // The unit "counts", a coefficient of 1.0 and the given time-base byte, fresh for the next reads.
    void InjectUnitConfig(uint8_t timeBaseByte) {
        ASSERT_TRUE(InjectAndAwait(Hooks(), kBase | 0x42480, {'c', 'o', 'u', 'n', 't', 's', 0, 0}));
        // The time base sits two bits up in the last byte: 0x0C is 3 << 2, and 0 selects "per
        // 100ms".
        ASSERT_TRUE(InjectAndAwait(Hooks(), kBase | 0x424C0, {0x40, 0, 0, 0, 0, 0, 0, timeBaseByte}));
    }

    std::unique_ptr<Vortisk_LowLevel> encoder_;
};

TEST_F(VortiskLowLevelTest, ExtremesOfThePositionFrame) {
    struct Case {
        const char* what;
        Payload motion;
        double position;
        double velocity;
        double absolute;
    };
    // Fields run from the most significant bit: 27 bits of position, 19 of velocity, then 12 of
    // absolute position in byte 6 and the upper half of byte 7. Bit 0x02 of byte 5 makes the
    // absolute value signed, so 0xFFF reads as 4095 without it and as -1 with it.
    const Case cases[] = {
        {"position bit 26 alone", {0x80, 0, 0, 0, 0, 0, 0, 0}, -67108864, 0, 0},
        {"position -1, velocity -1", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC, 0, 0}, -1, -1, 0},
        {"absolute 0xFFF unsigned", {0, 0, 0, 0, 0, 0, 0xFF, 0xF0}, 0, 0, 4095},
        {"absolute 0xFFF signed", {0, 0, 0, 0, 0, 0x02, 0xFF, 0xF0}, 0, 0, -1},
        {"absolute 2048 signed", {0, 0, 0, 0, 0, 0x02, 0x80, 0x00}, 0, 0, -2048},
        {"absolute 2047 signed", {0, 0, 0, 0, 0, 0x02, 0x7F, 0xF0}, 0, 0, 2047},
    };
    for (const Case& c : cases) {
        InjectUnitConfig(0);
        ASSERT_TRUE(InjectAndAwait(Hooks(), kBase | 0x41400, c.motion)) << c.what;
        double value = 0;
        ASSERT_EQ(encoder_->GetPosition(&value), 0) << c.what;
        EXPECT_EQ(value, c.position) << c.what;
        // The unit string belongs to the latest read, so it is checked before the next getter
        // replaces it.
        EXPECT_EQ(LastUnit(*encoder_), "counts");
        ASSERT_EQ(encoder_->GetVelocity(&value), 0) << c.what;
        EXPECT_EQ(value, c.velocity) << c.what;
        EXPECT_EQ(LastUnit(*encoder_), "counts per 100ms");
        ASSERT_EQ(encoder_->GetAbsolutePosition(&value), 0) << c.what;
        EXPECT_EQ(value, c.absolute) << c.what;
    }
}

TEST_F(VortiskLowLevelTest, TimeBaseThreeLeavesATrailingBlankAndScaleOne) {
    InjectUnitConfig(0x0C);
    ASSERT_TRUE(InjectAndAwait(Hooks(), kBase | 0x41400, {0, 0, 0, 0, 0, 0x08, 0, 0}));  // velocity 2
    double value = 0;
    ASSERT_EQ(encoder_->GetVelocity(&value), 0);
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(LastUnit(*encoder_), "counts ");
}

TEST_F(VortiskLowLevelTest, MissingFramesDecodeFromZerosAndReportTheReceiveCode) {
    // Starts at 1 to show that a getter writes its output even when it returns -3. Zeros decode to
    // 4.0 volts, so the voltage has an offset of 4.
    double value = 1;
    EXPECT_EQ(encoder_->GetBusVoltage(&value), -3);
    EXPECT_EQ(value, 4.0);
    EXPECT_EQ(LastUnit(*encoder_), "Volts");
    EXPECT_EQ(encoder_->GetPosition(&value), -3);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(LastUnit(*encoder_), "") << "no unit code received";
    // Still -3 although LastUnit got a 0 in between: reading the unit string leaves the last error
    // alone.
    EXPECT_EQ(encoder_->GetLastError(), -3);
}

}  // namespace
}  // namespace zorv::aldrith::testing_support::vortisk_lowlevel_test
