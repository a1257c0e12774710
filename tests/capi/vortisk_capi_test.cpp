// Encoders through the C API against their simulated counterparts: the defaults, positions in the
// configured unit, unit strings, configuration round trips, faults, the old-firmware warning and the
// inputs the encoder cannot take.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "capi/vortisk_sim_fixture.h"
#include "zorv_aldrith/global.h"

namespace zorv::aldrith::testing_support {
namespace {

// Drives one simulated encoder, number 4, through its C functions and checks what the host reads
// back and which parameter frames it sent. The fixture makes a fresh encoder for each test, starts
// recording and waits for the first good position. Physics inputs then move the simulated magnet;
// the new reading arrives some time later, so tests poll with WaitFor instead of reading once.
// Configuration calls get kConfigTimeoutMs to finish, and their results are checked directly.
// Tests of refused input compare the number of sent frames before and after the call.
std::string LastUnit(void* handle, int32_t* length = nullptr) {
    char buffer[64] = {};
    int32_t len = -1;
    // EXPECT and not ASSERT: gtest's fatal macros return without a value, which does not compile
    // in a function that returns a string.
    EXPECT_EQ(c_Vortisk_GetLastUnitString(handle, buffer, sizeof buffer, &len), 0);
    if (length != nullptr) *length = len;
    return buffer;
}

// Asks for the stored setting, so unlike LastUnit the answer does not depend on which getter ran
// before. The lengths differ too: for "degrees" this one reports 7 and LastUnit 8.
std::string ConfiguredUnit(void* handle, int32_t* length = nullptr) {
    char buffer[64] = {};
    int32_t len = -1;
    EXPECT_EQ(c_Vortisk_ConfigGetFeedbackUnitString(handle, buffer, sizeof buffer, &len, kConfigTimeoutMs), 0);
    if (length != nullptr) *length = len;
    return buffer;
}

// LastUnit answers for the most recent successful read, so each call here must directly follow the
// getter whose unit it checks. Another getter in between would change the text.
TEST_F(VortiskSimTest, DefaultsReadInDegreesPerSecond) {
    // Starts away from the expected 0.0, so a getter that leaves its output untouched fails the
    // check.
    double value = -1;
    int32_t length = 0;
    ASSERT_EQ(c_Vortisk_GetPosition(handle_, &value), 0);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(LastUnit(handle_, &length), "degrees");
    EXPECT_EQ(length, 8) << "bytes with the NUL";
    ASSERT_EQ(c_Vortisk_GetVelocity(handle_, &value), 0);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(LastUnit(handle_, &length), "degrees per sec");
    EXPECT_EQ(length, 16);
    ASSERT_EQ(c_Vortisk_GetBusVoltage(handle_, &value), 0);
    EXPECT_DOUBLE_EQ(value, 12.0);
    EXPECT_EQ(LastUnit(handle_, &length), "Volts");
    EXPECT_EQ(length, 6);
    int32_t strength = -1;
    ASSERT_EQ(c_Vortisk_GetMagnetFieldStrength(handle_, &strength), 0);
    EXPECT_EQ(strength, 3);
    // Field strength is a bare number without a unit: the text is empty and the length 1 is its
    // NUL.
    EXPECT_EQ(LastUnit(handle_, &length), "");
    EXPECT_EQ(length, 1);

    EXPECT_EQ(ConfiguredUnit(handle_, &length), "degrees");
    EXPECT_EQ(length, 7) << "characters without the NUL";
    ASSERT_EQ(c_Vortisk_ConfigGetFeedbackCoefficient(handle_, &value, kConfigTimeoutMs), 0);
    // One turn is 4096 counts, so one count is 360 / 4096 = 0.087890625 degrees. That is 45 / 512,
    // which a double holds exactly, so no tolerance is needed.
    EXPECT_EQ(value, 0.087890625);
    int32_t i = -1;
    ASSERT_EQ(c_Vortisk_ConfigGetFeedbackTimeBase(handle_, &i, kConfigTimeoutMs), 0);
    // Time base 1 is the per-second one, matching the "degrees per sec" read above.
    EXPECT_EQ(i, 1);
    ASSERT_EQ(c_Vortisk_ConfigGetSensorDirection(handle_, &i, kConfigTimeoutMs), 0);
    EXPECT_EQ(i, 0);
    ASSERT_EQ(c_Vortisk_ConfigGetMagnetOffset(handle_, &value, kConfigTimeoutMs), 0);
    EXPECT_EQ(value, 0.0);
    ASSERT_EQ(c_Vortisk_GetFirmwareVersion(handle_, &i), 0);
    EXPECT_EQ(i, 0x1600);
    ASSERT_EQ(c_Vortisk_GetFaults(handle_, &i), 0);
    EXPECT_EQ(i, 0);
    double seconds = 0;
    // The timestamp follows the latest read, so GetFaults has to stay directly before this call.
    ASSERT_EQ(c_Vortisk_GetLastTimestamp(handle_, &seconds), 0);
    EXPECT_NE(seconds, 0.0) << "the fault frame's receive time";
}

// A quarter turn is 0.25 * 4096 = 1024 counts, and 1024 * 0.087890625 = 90 degrees. Turning back
// past zero separates the two readings: the position goes to -90, while the absolute position
// wraps to -90 + 360 = 270 until range 1 makes it signed.
TEST_F(VortiskSimTest, AQuarterTurnEachWayInDegreesAndTheAbsoluteRange) {
    ASSERT_EQ(SetPhysics("Position", 0.25), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetPosition, 90.0));
    ASSERT_TRUE(WaitFor(c_Vortisk_GetAbsolutePosition, 90.0));
    EXPECT_EQ(LastUnit(handle_), "degrees");
    EXPECT_EQ(Physics("PositionCounts"), 1024.0);

    ASSERT_EQ(SetPhysics("Position", -0.25), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetPosition, -90.0));
    ASSERT_TRUE(WaitFor(c_Vortisk_GetAbsolutePosition, 270.0)) << "unsigned: one turn 0..360";

    ASSERT_EQ(c_Vortisk_ConfigAbsoluteSensorRange(handle_, 1, kConfigTimeoutMs), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetAbsolutePosition, -90.0)) << "signed: -180..180";
    int32_t range = 0;
    ASSERT_EQ(c_Vortisk_ConfigGetAbsoluteSensorRange(handle_, &range, kConfigTimeoutMs), 0);
    EXPECT_EQ(range, 1);
}

TEST_F(VortiskSimTest, VelocityInDegreesPerSecondThenRotationsPer100Ms) {
    ASSERT_EQ(SetPhysics("Velocity", 2.5), 0);  // 1024 counts per 100 ms
    // 1024 counts * 0.087890625 are 90 degrees per 100 ms, and time base 1 multiplies by 10 to
    // give 900 per second.
    ASSERT_TRUE(WaitFor(c_Vortisk_GetVelocity, 900.0));
    EXPECT_EQ(LastUnit(handle_), "degrees per sec");

    // Time base 0 leaves the velocity per 100 ms, so the same motion reads 1024 / 4096 = 0.25.
    ASSERT_EQ(c_Vortisk_ConfigFeedbackCoefficient(handle_, "rotations", 0, kConfigTimeoutMs, 1.0 / 4096), 0);
    EXPECT_TRUE(WaitForReading(c_Vortisk_GetVelocity, 0.25, "rotations per 100ms"));
}

TEST_F(VortiskSimTest, RotationsIsStoredAsItsCodeAndReadBackByName) {
    ASSERT_EQ(c_Vortisk_ConfigFeedbackCoefficient(handle_, "rotations", 2, kConfigTimeoutMs, 1.0 / 4096), 0);
    int32_t words[2] = {};
    // The stored name spans two 32-bit words, fetched by ordinal 0 and 1. The nine letters of
    // "rotations" do not fit these eight bytes, so a code is stored and turned back into the name
    // on reading.
    for (int ordinal = 0; ordinal < 2; ++ordinal) {
        uint8_t sub = 0;
        ASSERT_EQ(c_Vortisk_ConfigGetParameter_6(handle_, 442, 0, &words[ordinal], &sub, ordinal, kConfigTimeoutMs), 0);
    }
    EXPECT_EQ(static_cast<uint32_t>(words[0]), 0x5F5F5F5Fu);
    EXPECT_EQ(static_cast<uint32_t>(words[1]), 0x33305F5Fu);
    int32_t length = 0;
    EXPECT_EQ(ConfiguredUnit(handle_, &length), "rotations");
    EXPECT_EQ(length, 9);

    // 1.5 turns are 6144 counts, and 6144 / 4096 = 1.5: with this coefficient the reading equals
    // the physics input.
    ASSERT_EQ(SetPhysics("Position", 1.5), 0);
    ASSERT_TRUE(WaitForReading(c_Vortisk_GetPosition, 1.5, "rotations"));
    // The unit is that of the last successful read; a stale frame (a loaded machine) fails a read.
    // The time base rides in the coefficient frame but is set after the coefficient: a frame sent
    // between the two carries the new coefficient with the old time base, so positions already read
    // in rotations while velocities still name the old time base. The wait covers that unit too.
    ASSERT_TRUE(WaitUntil([&] {
        double velocity = 0;
        char unit[64] = {};
        int32_t length = 0;
        return c_Vortisk_GetVelocity(handle_, &velocity) == 0 &&
               c_Vortisk_GetLastUnitString(handle_, unit, sizeof unit, &length) == 0 &&
               std::string(unit) == "rotations per min";
    }));
    EXPECT_EQ(LastUnit(handle_), "rotations per min");
}

TEST_F(VortiskSimTest, SetPositionAndSetPositionToAbsolute) {
    ASSERT_EQ(SetPhysics("Position", 0.25), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetPosition, 90.0));
    ASSERT_EQ(c_Vortisk_SetPosition(handle_, kConfigTimeoutMs, -45.0), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetPosition, -45.0));
    // SentParams returns a snapshot, so it is taken after the set went out, when back() is the
    // newest frame. The value checked below is -45 / 0.087890625 = -512.
    const auto sets = SentParams();
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back().param, 331);
    EXPECT_EQ(sets.back().value, -512) << "raw counts";

    // The magnet still stands at its quarter turn, so the absolute position is 90 and the position
    // returns there from -45.
    ASSERT_EQ(c_Vortisk_SetPositionToAbsolute(handle_, kConfigTimeoutMs), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetPosition, 90.0));
}

TEST_F(VortiskSimTest, SettingsRoundTrip) {
    double degrees = 0;
    // 10 / 0.087890625 is 113.78 counts. The fraction is dropped, and 113 * 0.087890625 =
    // 9.931640625 comes back.
    ASSERT_EQ(c_Vortisk_ConfigMagnetOffset(handle_, kConfigTimeoutMs, 10.0), 0);
    ASSERT_EQ(c_Vortisk_ConfigGetMagnetOffset(handle_, &degrees, kConfigTimeoutMs), 0);
    EXPECT_EQ(degrees, 9.931640625) << "113 counts of 4096";
    // Negative offsets are cut toward zero as well: -113 counts, where rounding down would give
    // -114 and read back as -10.01953125.
    ASSERT_EQ(c_Vortisk_ConfigMagnetOffset(handle_, kConfigTimeoutMs, -10.0), 0);
    ASSERT_EQ(c_Vortisk_ConfigGetMagnetOffset(handle_, &degrees, kConfigTimeoutMs), 0);
    EXPECT_EQ(degrees, -9.931640625);

    int32_t value = -1;
    ASSERT_EQ(c_Vortisk_ConfigSensorDirection(handle_, 5, kConfigTimeoutMs), 0);
    ASSERT_EQ(c_Vortisk_ConfigGetSensorDirection(handle_, &value, kConfigTimeoutMs), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(SentParams().back().value, 1) << "5 goes out as true";

    // These settings share one setter and one getter signature, so a table of function pointers
    // can run the same round trip over them.
    struct IntSetting {
        const char* name;
        int32_t (*set)(void*, int32_t, int32_t);
        int32_t (*get)(void*, int32_t*, int32_t);
        int32_t value;
    };
    const IntSetting settings[] = {
        {"velocity period", c_Vortisk_ConfigVelocityMeasurementPeriod, c_Vortisk_ConfigGetVelocityMeasurementPeriod,
         20},
        {"velocity window", c_Vortisk_ConfigVelocityMeasurementWindow, c_Vortisk_ConfigGetVelocityMeasurementWindow,
         16},
        {"absolute range", c_Vortisk_ConfigAbsoluteSensorRange, c_Vortisk_ConfigGetAbsoluteSensorRange, 1},
        {"init strategy", c_Vortisk_ConfigSensorInitializationStrategy, c_Vortisk_ConfigGetSensorInitializationStrategy,
         1},
    };
    for (const IntSetting& s : settings) {
        ASSERT_EQ(s.set(handle_, s.value, kConfigTimeoutMs), 0) << s.name;
        // Cleared before each read, because two neighbouring settings both expect 1 and a leftover
        // value would pass for the second.
        value = -1;
        ASSERT_EQ(s.get(handle_, &value, kConfigTimeoutMs), 0) << s.name;
        EXPECT_EQ(value, s.value) << s.name;
    }

    // The setter takes the value and then the index: 77 is stored under index 3, which the getter
    // is given alone.
    ASSERT_EQ(c_Vortisk_ConfigSetCustomParam(handle_, 77, 3, kConfigTimeoutMs), 0);
    ASSERT_EQ(c_Vortisk_ConfigGetCustomParam(handle_, &value, 3, kConfigTimeoutMs), 0);
    EXPECT_EQ(value, 77);
    ASSERT_EQ(c_Vortisk_ConfigSetParameter(handle_, 326, 0x1FF, 0, kConfigTimeoutMs, 8.0), 0);
    ASSERT_EQ(SentParams().back().param, 326);
    double raw = 0;
    ASSERT_EQ(c_Vortisk_ConfigGetParameter(handle_, 326, &raw, 0, kConfigTimeoutMs), 0);
    EXPECT_EQ(raw, 8.0);
}

// Unit, coefficient, time base and offset are all moved off their defaults first, so finding the
// defaults afterwards shows that the reset put them back.
TEST_F(VortiskSimTest, FactoryDefaultRestoresDegrees) {
    ASSERT_EQ(c_Vortisk_ConfigFeedbackCoefficient(handle_, "inches", 0, kConfigTimeoutMs, 0.5), 0);
    ASSERT_EQ(c_Vortisk_ConfigMagnetOffset(handle_, kConfigTimeoutMs, 90.0), 0);
    EXPECT_EQ(ConfiguredUnit(handle_), "inches");

    ASSERT_EQ(c_Vortisk_ConfigFactoryDefault(handle_, kConfigTimeoutMs), 0);
    // The reset goes out as a parameter set of its own. The ConfigGet calls that follow use the
    // request id, which SentParams does not list by default.
    EXPECT_EQ(SentParams().back().param, 500);
    EXPECT_EQ(SentParams().back().value, 0xA5A5);
    EXPECT_EQ(ConfiguredUnit(handle_), "degrees");
    double value = 0;
    ASSERT_EQ(c_Vortisk_ConfigGetFeedbackCoefficient(handle_, &value, kConfigTimeoutMs), 0);
    EXPECT_EQ(value, 0.087890625);
    ASSERT_EQ(c_Vortisk_ConfigGetMagnetOffset(handle_, &value, kConfigTimeoutMs), 0);
    EXPECT_EQ(value, 0.0);
    int32_t timeBase = 0;
    ASSERT_EQ(c_Vortisk_ConfigGetFeedbackTimeBase(handle_, &timeBase, kConfigTimeoutMs), 0);
    EXPECT_EQ(timeBase, 1);
}

// 129 is 128 + 1, two flags at once. The live faults must be back at 0 before the sticky ones are
// read, otherwise 129 could come from a fault that is still active. The 143 used later is 128 + 8
// + 4 + 2 + 1.
TEST_F(VortiskSimTest, FaultsStickUntilCleared) {
    ASSERT_EQ(SetPhysics("Faults", 129), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetFaults, 129));
    ASSERT_TRUE(WaitFor(c_Vortisk_GetStickyFaults, 129));
    ASSERT_EQ(SetPhysics("Faults", 0), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetFaults, 0));
    int32_t sticky = 0;
    ASSERT_EQ(c_Vortisk_GetStickyFaults(handle_, &sticky), 0);
    EXPECT_EQ(sticky, 129) << "latched";
    ASSERT_EQ(c_Vortisk_ClearStickyFaults(handle_, kConfigTimeoutMs), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetStickyFaults, 0));
    ASSERT_EQ(SetPhysics("Faults", 143), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetFaults, 143)) << "all five flags";
    EXPECT_EQ(SetPhysics("Faults", 16), -2) << "bits 4-6 carry no flag";
}

// A period is limited to 255 and not cut to its low byte, which would turn 300 into 300 - 256 =
// 44.
TEST_F(VortiskSimTest, StatusFramePeriodsBeyondAByteAreTheLongest) {
    ASSERT_EQ(c_Vortisk_SetStatusFramePeriod(handle_, 0x41440, 300, kConfigTimeoutMs), 0);
    int32_t period = 0;
    ASSERT_EQ(c_Vortisk_GetStatusFramePeriod(handle_, 0x41440, &period, kConfigTimeoutMs), 0);
    EXPECT_EQ(period, 255);
    ASSERT_EQ(c_Vortisk_SetStatusFramePeriod(handle_, 0x41440, 20, kConfigTimeoutMs), 0);
    ASSERT_EQ(c_Vortisk_GetStatusFramePeriod(handle_, 0x41440, &period, kConfigTimeoutMs), 0);
    EXPECT_EQ(period, 20);
}

// ---- Inputs the encoder cannot take ----

TEST_F(VortiskSimTest, SetPositionWithoutACoefficientSendsNothing) {
    ASSERT_EQ(SetPhysics("Position", 0.25), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetPosition, 90.0));
    // Writes the coefficient directly as a parameter. The wait that follows matters: until the new
    // coefficient has reached the host, SetPosition could still convert with the old one.
    ASSERT_EQ(c_Vortisk_ConfigSetParameter(handle_, 339, 0, 0, kConfigTimeoutMs, 0.0), 0);
    ASSERT_TRUE(WaitFor(c_Vortisk_GetPosition, 0.0)) << "coefficient 0: every position reads 0";
    const double countsBefore = Physics("PositionCounts");
    // Taken after the coefficient write, so that frame is not counted against SetPosition.
    const size_t setsBefore = SentParams().size();

    // Raw counts are the position divided by the coefficient, and a coefficient of 0 leaves no
    // count to send.
    EXPECT_EQ(c_Vortisk_SetPosition(handle_, kConfigTimeoutMs, 10.0), -2);
    EXPECT_EQ(c_Vortisk_GetLastError(handle_), -2);
    EXPECT_EQ(SentParams().size(), setsBefore) << "nothing sent";
    EXPECT_EQ(Physics("PositionCounts"), countsBefore) << "the position did not jump";
}

// 1e12 / 0.087890625 is about 1.1e13 counts, far past the 2147483647 a signed 32-bit value can
// hold. Infinity and NaN have no count at all. The refusal comes before sending, so the frame
// count stays the same.
TEST_F(VortiskSimTest, APositionBeyond32BitCountsSendsNothing) {
    const size_t setsBefore = SentParams().size();
    for (const double position : {1e12, -1e12, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_EQ(c_Vortisk_SetPosition(handle_, kConfigTimeoutMs, position), -2) << position;
    }
    EXPECT_EQ(SentParams().size(), setsBefore);
}

TEST_F(VortiskSimTest, CoefficientsAndTimeBasesTheEncoderCannotHoldSendNothing) {
    struct Case {
        const char* what;
        int32_t timeBase;
        double coefficient;
    };
    // Each row has one bad field beside a good one, so a refusal can only come from the field it
    // names. Valid time bases used in these tests are 0, 1 and 2.
    const Case cases[] = {{"not a number", 0, std::nan("")},
                          {"infinite", 0, std::numeric_limits<double>::infinity()},
                          {"negative", 0, -0.5},
                          {"4 reads back as 0", 0, 4.0},
                          {"time base 3", 3, 1.0},
                          {"negative time base", -1, 1.0}};
    const size_t setsBefore = SentParams().size();
    for (const Case& c : cases) {
        EXPECT_EQ(c_Vortisk_ConfigFeedbackCoefficient(handle_, "inches", c.timeBase, kConfigTimeoutMs, c.coefficient),
                  -2)
            << c.what;
    }
    EXPECT_EQ(SentParams().size(), setsBefore);
    EXPECT_EQ(ConfiguredUnit(handle_), "degrees") << "nothing changed";

    // The largest coefficient the field holds is accepted.
    ASSERT_EQ(c_Vortisk_ConfigFeedbackCoefficient(handle_, "inches", 2, kConfigTimeoutMs, 4.0 - 1.0 / 134217728), 0);
    double value = 0;
    ASSERT_EQ(c_Vortisk_ConfigGetFeedbackCoefficient(handle_, &value, kConfigTimeoutMs), 0);
    // 134217728 is 2^27, so this is (2^29 - 1) / 2^27. It needs 29 significant bits, well within a
    // double's 53, so the comparison can be exact.
    EXPECT_EQ(value, 4.0 - 1.0 / 134217728);
}

// A known name is found despite its capital letter and comes back in lower case. A name without a
// code keeps only what fits in eight bytes, and a null name is stored like an empty one.
TEST_F(VortiskSimTest, NamesAreStoredWholeOrAsTheirCode) {
    struct Case {
        const char* given;
        const char* readBack;
    };
    const Case cases[] = {{"centimeters", "centimeters"},  // its code, not "centimet"
                          {"Rotations", "rotations"},
                          {"kilometers", "kilomete"},  // unknown and long: its first 8 characters
                          {"deg", "deg"},
                          {"", ""},
                          {nullptr, ""}};
    for (const Case& c : cases) {
        ASSERT_EQ(c_Vortisk_ConfigFeedbackCoefficient(handle_, c.given, 0, kConfigTimeoutMs, 1.0), 0);
        EXPECT_EQ(ConfiguredUnit(handle_), c.readBack) << (c.given ? c.given : "null");
    }
}

TEST_F(VortiskSimTest, UnitStringBufferOfNoCapacityIsRefusedWithoutAsking) {
    // Counts request frames and not set frames, because reading a setting sends a request.
    const size_t requestsBefore = SentParams(kVortiskParamRequestApi).size();
    char buffer[4] = {'x', 'x', 'x', 'x'};
    int32_t length = 77;
    EXPECT_EQ(c_Vortisk_ConfigGetFeedbackUnitString(handle_, buffer, 0, &length, kConfigTimeoutMs), -2);
    EXPECT_EQ(c_Vortisk_ConfigGetFeedbackUnitString(handle_, buffer, -5, &length, kConfigTimeoutMs), -2);
    EXPECT_EQ(std::string(buffer, 4), "xxxx");
    EXPECT_EQ(length, 77);
    EXPECT_EQ(SentParams(kVortiskParamRequestApi).size(), requestsBefore);

    // Capacity 1 holds only the NUL; 4 holds three characters.
    ASSERT_EQ(c_Vortisk_ConfigGetFeedbackUnitString(handle_, buffer, 1, &length, kConfigTimeoutMs), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(length, 0);
    // The length counts the characters written, 3 here, and not the 7 of the whole unit, so a
    // caller cannot detect truncation from it.
    ASSERT_EQ(c_Vortisk_ConfigGetFeedbackUnitString(handle_, buffer, 4, &length, kConfigTimeoutMs), 0);
    EXPECT_STREQ(buffer, "deg");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(c_Vortisk_GetLastUnitString(handle_, buffer, 0, &length), -2);
}

// The handle must still be known afterwards, since TearDown destroys it. The position may fail for
// other reasons, so the last check only rules out -601, the answer for an unknown handle.
TEST_F(VortiskSimTest, DestroyAllOfTheLibraryLeavesEncoders) {
    c_DestroyAll();
    char description[80] = {};
    size_t length = 0;
    EXPECT_EQ(c_Vortisk_GetDescription(handle_, description, sizeof description, &length), 0);
    EXPECT_STREQ(description, "Vortisk 4");
    double position = 0;
    EXPECT_NE(c_Vortisk_GetPosition(handle_, &position), -601);
}

}  // namespace
}  // namespace zorv::aldrith::testing_support
