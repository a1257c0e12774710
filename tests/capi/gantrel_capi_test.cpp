// The IO-board C functions on registered boards: the results they fix themselves, the log records
// of a board's failures, the lifecycle with the library's stop, and the power panel's function with
// its own log record.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/log_probe.h"
#include "platform/can/network_state_manager.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/gantrel.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/kmb.h"

namespace {

using zorv::aldrith::platform::LogRecord;
using zorv::aldrith::testing_support::LogProbe;

// Runs the C calls of a board to which no status frame is ever fed, so its getters show what they
// return and write without data. The fixture registers board 12 and clears the log, then a test
// makes a call and drains the log, so that each check sees the records of the calls since the last
// drain. The frame table of the network manager shows which control frames a board has registered
// or withdrawn. The power panel test stands apart because its call takes a number, not a handle.
constexpr int32_t kBoardNumber = 12;

// Result 0 means that a control frame is stored under this full ID; the payload read into word is
// not used.
bool Registered(uint32_t id) {
    uint64_t word = 0;
    return zorv::aldrith::platform::can::NetworkStateManager::GetInstance().GetControlFrame("", id, word) == 0;
}

class GantrelCapiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The long delay keeps the diagnostics server from starting while the test runs.
        c_Aldrith_Diagnostics_SetSecondsToStart(1000000);
        board_ = c_Gantrel_Create1(kBoardNumber);
        ASSERT_NE(board_, nullptr);
        // The probe is built before SetUp runs, so anything logged by the creation is dropped here
        // and cannot count as a test's record.
        log_.Clear();
    }
    // One test has already destroyed this board; the second destroy then just returns -601, which
    // is ignored here.
    void TearDown() override { c_Gantrel_Destroy(board_); }

    // The records since the last call, then forgets them.
    std::vector<LogRecord> Take() {
        // The records are copied before the clear, which would otherwise lose them.
        const auto records = log_.Records();
        log_.Clear();
        return records;
    }
    void ExpectOneRecord(int32_t code, const char* label) {
        const auto records = Take();
        // The assertion leaves this helper before records[0] could be read from an empty list; the
        // calling test goes on.
        ASSERT_EQ(records.size(), 1u) << label;
        EXPECT_EQ(records[0].code, code);
        // The text holds the number from kBoardNumber, so the two must change together.
        EXPECT_EQ(records[0].origin, "Gantrel 12");
        EXPECT_EQ(records[0].function, label);
        EXPECT_EQ(records[0].hierarchy, 1);
    }

    void* board_ = nullptr;
    LogProbe log_;
};

TEST_F(GantrelCapiTest, NoFrameYetGivesMinus3WithFourVoltsAndZerosUnderTheCallsLabels) {
    // The outputs start at values the call does not write on failure, so a getter that left them
    // alone would be noticed.
    double volts = -1;
    EXPECT_EQ(c_Gantrel_GetBusVoltage(board_, &volts), -3);
    EXPECT_EQ(volts, 4.0);
    // The label is not always the C function's name: this one differs from GetBusVoltage, and
    // ConfigGetParameter_6 below drops its suffix.
    ExpectOneRecord(-3, "GetBatteryVoltage");

    int32_t position = 5;
    int32_t velocity = 5;
    EXPECT_EQ(c_Gantrel_GetQuadratureSensor(board_, &position, &velocity), -3);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(velocity, 0);
    ExpectOneRecord(-3, "GetQuadratureSensor");

    double pwm[2] = {5, 5};
    EXPECT_EQ(c_Gantrel_GetPWMInput(board_, 2, pwm), -3);
    EXPECT_EQ(pwm[0], 0);
    EXPECT_EQ(pwm[1], 0);
    ExpectOneRecord(-3, "GetPWMInput");

    bool pins[11];
    // All pins start true, so finding none true proves that all 11 were written.
    std::fill(std::begin(pins), std::end(pins), true);
    EXPECT_EQ(c_Gantrel_GetGeneralInputs(board_, pins, 11), -3);
    EXPECT_TRUE(std::none_of(std::begin(pins), std::end(pins), [](bool b) { return b; }));
    ExpectOneRecord(-3, "GetGeneralInputs");

    // Parameter setters that get no echo log under their own labels.
    EXPECT_EQ(c_Gantrel_ConfigVelocityMeasurementPeriod(board_, 10, 5), -200);
    ExpectOneRecord(-200, "SetVelocityMeasurementPeriod");
    EXPECT_EQ(c_Gantrel_ConfigVelocityMeasurementWindow(board_, 16, 5), -200);
    ExpectOneRecord(-200, "SetVelocityMeasurementWindow");
    int32_t received = 9;
    uint8_t sub = 0;
    EXPECT_EQ(c_Gantrel_ConfigGetParameter_6(board_, 320, 0, &received, &sub, 0, 5), -200);
    EXPECT_EQ(received, 0);
    ExpectOneRecord(-200, "ConfigGetParameter");
}

TEST_F(GantrelCapiTest, FaultGettersWriteZeroAndReturn101) {
    int32_t bits = 7;
    EXPECT_EQ(c_Gantrel_GetFaults(board_, &bits), 101);
    EXPECT_EQ(bits, 0);
    ExpectOneRecord(101, "GetFaults");
    // Set again because the first getter left 0, which would hide a second getter that writes
    // nothing.
    bits = 7;
    EXPECT_EQ(c_Gantrel_GetStickyFaults(board_, &bits), 101);
    EXPECT_EQ(bits, 0);
    ExpectOneRecord(101, "GetStickyFaults");
    EXPECT_EQ(c_Gantrel_ClearStickyFaults(board_, 0), 101);
    ExpectOneRecord(101, "ClearStickyFaults");
}

TEST_F(GantrelCapiTest, ThePwmFramesPeriodCannotChangeBeforeItsFirstUse) {
    // The refusal depends on the frame: 0x0040 does not exist until a PWM call registers it, while
    // 0x0000 is accepted straight after creation.
    EXPECT_EQ(c_Gantrel_SetControlFramePeriod(board_, 0x0040, 10), -9);
    ExpectOneRecord(-9, "SetControlFramePeriod");
    EXPECT_EQ(c_Gantrel_SetControlFramePeriod(board_, 0x0000, 10), 0);
    EXPECT_EQ(c_Gantrel_SetPWMOutput(board_, 1, 1), 0);
    EXPECT_EQ(c_Gantrel_SetControlFramePeriod(board_, 0x0040, 10), 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(GantrelCapiTest, RefusalsAreKeptAndLoggedButTheLastErrorNeverLogs) {
    EXPECT_EQ(c_Gantrel_SetGeneralOutput(board_, 35, true, true), -2);
    ExpectOneRecord(-2, "SetGeneralOutput");
    bool value = true;
    EXPECT_EQ(c_Gantrel_GetGeneralInput(board_, -1, &value), -2);
    EXPECT_FALSE(value);
    ExpectOneRecord(-2, "GetGeneralInput");
    // The kept code is that of the latest failure, here the input read of pin -1.
    EXPECT_EQ(c_Gantrel_GetLastError(board_), -2);
    c_Gantrel_SetLastError(board_, -601);
    EXPECT_EQ(c_Gantrel_GetLastError(board_), -601) << "a kept code, even -601, is only returned";
    EXPECT_TRUE(Take().empty());

    EXPECT_EQ(c_Gantrel_GetBusVoltage(board_, nullptr), -2) << "a null output";
    ExpectOneRecord(-2, "GetBatteryVoltage");

    char description[80];
    size_t length = 0;
    EXPECT_EQ(c_Gantrel_GetDescription(board_, description, sizeof description, &length), 0);
    EXPECT_EQ(std::string(description), "Gantrel 12");
    // The length counts the terminator: 10 characters plus 1.
    EXPECT_EQ(length, 11u);
}

TEST_F(GantrelCapiTest, DestroyAndTheLibraryStopEndTheBoards) {
    // Only the low six bits show up in the frame IDs: 77 becomes 13.
    void* second = c_Gantrel_Create1(64 + 13);
    EXPECT_EQ(c_Gantrel_EnablePWMOutput(second, 0, true), 0);
    EXPECT_TRUE(Registered(0x03040000 | 13));
    EXPECT_TRUE(Registered(0x03040040 | 13));

    // Registers the PWM frame of board 12, so that its withdrawal can be checked after the
    // destroy.
    EXPECT_EQ(c_Gantrel_SetPWMOutput(board_, 3, 100), 0);
    EXPECT_EQ(c_Gantrel_Destroy(board_), 0);
    EXPECT_EQ(c_Gantrel_Destroy(board_), -601);
    EXPECT_FALSE(Registered(0x03040000 | kBoardNumber));
    EXPECT_FALSE(Registered(0x03040040 | kBoardNumber)) << "the PWM frame is withdrawn as well";

    EXPECT_EQ(c_DestroyAll(), 0);
    // A handle that the stop has ended answers like an unknown one, and this call logs it.
    EXPECT_EQ(c_Gantrel_SetLEDOutput(second, 1, 0), -601);
    EXPECT_FALSE(Registered(0x03040000 | 13));
    EXPECT_FALSE(Registered(0x03040040 | 13));
    char description[80] = "x";
    size_t length = 0;
    EXPECT_EQ(c_Gantrel_GetDescription(second, description, sizeof description, &length), -601);
    EXPECT_EQ(description[0], '\0');

    c_Gantrel_DestroyAll();  // nothing left
    // The second destroy and the description call also met ended boards but leave no record.
    EXPECT_EQ(Take().size(), 1u) << "only the call on the stopped board logged";
}

TEST(KmbCapi, AFailureIsLoggedUnderTheFixedOriginWithAnEmptyTrace) {
    c_Aldrith_Diagnostics_SetSecondsToStart(1000000);
    LogProbe log;
    double volts = 0;
    double currents[16];
    int count = 0;
    // The count is set to 16 even though the call fails.
    EXPECT_EQ(c_KMB_GetValues(5, &volts, currents, 16, &count), -3);
    EXPECT_EQ(volts, 4.0);
    EXPECT_EQ(count, 16);
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, -3);
    EXPECT_EQ(records[0].origin, "KMB");
    EXPECT_EQ(records[0].function, "KMB_GetValues");
    EXPECT_EQ(records[0].hierarchy, 1);
    EXPECT_EQ(records[0].stackTrace, "");
}

}  // namespace
