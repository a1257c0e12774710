// Registered LED controllers through their C functions: getters against status frames sent by the
// bench, the timestamp, names, fault bits, log records of failures, the stop of the library and the
// clamped status-frame period.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "capi/lumetta_from_c.h"
#include "support/log_probe.h"
#include "lowlevel/lumetta/lumetta_bench.h"
#include "platform/sim/sim_engine.h"
#include "support/wait_until.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/lumetta.h"

namespace {

namespace api = zorv::aldrith::protocol::lumetta::api;
using zorv::aldrith::testing_support::Hex;
using zorv::aldrith::testing_support::LogProbe;
using zorv::aldrith::testing_support::LumettaBench;
using zorv::aldrith::testing_support::ParamResponder;
using zorv::aldrith::testing_support::Payload;
using zorv::aldrith::testing_support::WaitUntil;

// Plays the device side of LED controller 9 with a bench and checks what the C functions make of
// it. The bench feeds status frames, which the getters decode, and it keeps the frames the setters
// send, which are compared byte by byte. Fixture order matters: the bench starts with a firmware
// version before the controller is created, and all controllers are removed at the end. Tests that
// need log records build a probe just before the calls they watch.
constexpr int kLed = 9;

class LumettaCapiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Version 22.1 is new enough for the calls to succeed without the -705 code.
        bench_.StartWithFirmware(22, 1);
        handle_ = c_Lumetta_Create1(kLed, "");
        ASSERT_NE(handle_, nullptr);
    }
    // Removes all controllers, not just handle_, because some tests create more of them and the
    // library's stop leaves them registered.
    void TearDown() override { c_Lumetta_DestroyAll(); }

    std::string Description(void* handle) {
        // Zero-filled, so the result is an empty string if the call writes nothing. The return
        // copies the text into a std::string before the buffer goes away.
        char buffer[80] = {};
        size_t length = 0;
        c_Lumetta_GetDescription(handle, buffer, sizeof buffer, &length);
        return buffer;
    }

    LumettaBench bench_{kLed};
    void* handle_ = nullptr;
};

TEST_F(LumettaCapiTest, PowerGettersDecodeTheStatusFrame) {
    // Bus voltage comes low byte first: 0x2710 is 10000, read as 10.0 V. Then 0x7D is 125 steps of
    // 0.064, or 8.0, 0xF6 is the signed byte -10, and 0x9C is 156 steps of 32 mV, or 4.992 V.
    bench_.Feed(api::kStatusPower, Payload{0x10, 0x27, 0x7D, 0xF6, 0x9C, 0, 0, 0});
    LogProbe probe;
    double value = 0;
    EXPECT_EQ(c_Lumetta_GetBusVoltage(handle_, &value), 0);
    EXPECT_DOUBLE_EQ(value, 10.0);
    EXPECT_EQ(c_Lumetta_GetCurrent(handle_, &value), 0);
    EXPECT_DOUBLE_EQ(value, 125 * 0.064);
    EXPECT_EQ(c_Lumetta_GetTemperature(handle_, &value), 0);
    EXPECT_DOUBLE_EQ(value, -10.0);
    EXPECT_EQ(c_Lumetta_Get5VRailVoltage(handle_, &value), 0);
    EXPECT_DOUBLE_EQ(value, 156 * 32 / 1000.0);
    int32_t count = -1;
    bench_.FeedAnimationCount(6);
    EXPECT_EQ(c_Lumetta_GetMaxSimultaneousAnimationCount(handle_, &count), 0);
    EXPECT_EQ(count, 6);
    int32_t version = 0;
    EXPECT_EQ(c_Lumetta_GetFirmwareVersion(handle_, &version), 0);
    // Major version in the high byte, minor in the low one: 22 is 0x16, so 22.1 reads 0x1601.
    EXPECT_EQ(version, 0x1601);
    EXPECT_TRUE(probe.Records().empty()) << "22.1 is new enough: no -705, nothing failed";
}

TEST_F(LumettaCapiTest, ModulationReadsItsFourModes) {
    struct Case {
        const char* name;
        Payload frame;
        double expected;
    };
    // Two bits of byte 6 select the mode: 0x00, 0x08, 0x10 and 0x18 are modes 0 to 3. Byte 3 stays
    // at 128 throughout, so the mode alone decides whether it counts; in mode 2 it gives 128 /
    // 255, about 0.502.
    const Case cases[] = {
        {"full", {0, 0, 0, 0x80, 0, 0, 0x00, 0}, 1.0},
        {"off", {0, 0, 0, 0x80, 0, 0, 0x08, 0}, 0.0},
        {"duty cycle", {0, 0, 0, 0x80, 0, 0, 0x10, 0}, 128 / 255.0},
        {"unknown: the caller's value stays", {0, 0, 0, 0x80, 0, 0, 0x18, 0}, 0.42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench_.Feed(api::kStatusModulation, c.frame);
        // Set anew for each case, since the unknown mode returns 0 but writes nothing and must
        // leave exactly this value.
        double modulation = 0.42;
        EXPECT_EQ(c_Lumetta_GetVBatModulation(handle_, &modulation), 0);
        EXPECT_DOUBLE_EQ(modulation, c.expected);
    }
}

TEST_F(LumettaCapiTest, AGetterSetsTheTimestampAndGetStatusFramePeriodClearsIt) {
    double seconds = -1;
    EXPECT_EQ(c_Lumetta_GetLastTimestamp(handle_, &seconds), 0);
    // No getter has read a frame yet, so the call succeeds with 0 in place of the preset -1.
    EXPECT_EQ(seconds, 0.0);
    // A frame is stamped with the simulation's own time when it is read, and that time starts at
    // 0: the frame goes out once the simulation has run, so its stamp cannot be 0 however late the
    // engine's thread got to run.
    ASSERT_TRUE(WaitUntil([] { return zorv::aldrith::platform::SimEngine::Instance().SimulatedTimeMs() > 0; }));
    bench_.Feed(api::kStatusPower, Payload{0x10, 0x27, 0, 0, 0, 0, 0, 0});
    double volts = 0;
    ASSERT_EQ(c_Lumetta_GetBusVoltage(handle_, &volts), 0);
    EXPECT_EQ(c_Lumetta_GetLastTimestamp(handle_, &seconds), 0);
    EXPECT_GT(seconds, 0.0);

    ParamResponder responder(zorv::aldrith::testing_support::HooksOf(zorv::aldrith::platform::DeviceType::MorvoQRK),
                             bench_.Id(api::kParamRequest), bench_.Id(api::kParamSet),
                             bench_.Id(api::kParamResponse));
    // Holds the answer to the coming request: parameter 300, selected by the frame's full ID, has
    // the value 40. Without a stored answer the read below would have nothing to return.
    responder.Store(300, 0, static_cast<int32_t>(bench_.Id(api::kStatusPower)), 40);
    int32_t period = 0;
    EXPECT_EQ(c_Lumetta_GetStatusFramePeriod(handle_, api::kStatusPower, &period, 1000), 0);
    EXPECT_EQ(period, 40);
    EXPECT_EQ(c_Lumetta_GetLastTimestamp(handle_, &seconds), 0);
    // The parameter read put the stamp back to 0, so a caller who wants the time of a getter must
    // fetch it before asking for a period.
    EXPECT_EQ(seconds, 0.0);
}

TEST_F(LumettaCapiTest, StatusFramePeriodIsClampedToOneByte) {
    struct Case {
        int32_t asked;
        uint8_t sent;
    };
    const uint32_t setId = bench_.Id(api::kParamSet);
    const uint32_t frameId = bench_.Id(api::kStatusPower);
    // The period travels in one byte and is limited to 1 to 255 first: 300 is sent as 255, not as
    // its low byte 44, and both -5 and 0 become 1. The case of 44 shows that a value in range
    // passes unchanged.
    for (const Case c : {Case{300, 255}, Case{-5, 1}, Case{0, 1}, Case{44, 44}}) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(c_Lumetta_SetStatusFramePeriod(handle_, api::kStatusPower, c.asked, 0), 0);
        // Parameter 300, the frame's full ID as value, the period as sub-value.
        const Payload expected{0x12, 0xC0, static_cast<uint8_t>(frameId >> 24), static_cast<uint8_t>(frameId >> 16),
                               static_cast<uint8_t>(frameId >> 8), static_cast<uint8_t>(frameId), 0, c.sent};
        EXPECT_TRUE(bench_.Sends(setId, expected)) << Hex(bench_.LatestSent(setId));
    }
}

TEST_F(LumettaCapiTest, FailuresAreLoggedUnderTheirLabelsAndFaultBitsAreZero) {
    LogProbe probe;
    double value = 5;
    // The output is written even though the call fails, so a caller must look at the result code
    // before using the value.
    EXPECT_EQ(c_Lumetta_Get5VRailVoltage(handle_, &value), -3) << "no status frame";
    EXPECT_EQ(value, 0.0) << "decoded from zeros";
    EXPECT_EQ(c_Lumetta_GetVBatModulation(handle_, &value), -3);
    EXPECT_EQ(value, 1.0) << "mode 0 of an empty frame";
    int32_t faults = 0x5A;
    EXPECT_EQ(c_Lumetta_GetFaults(handle_, &faults), -3);
    EXPECT_EQ(faults, 0);
    // Preset again, as the first getter has already left 0 here.
    faults = 0x5A;
    EXPECT_EQ(c_Lumetta_GetStickyFaults(handle_, &faults), -3);
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(c_Lumetta_SetStandardAnimation(handle_, 1, 10, 0, false, 0, 1, 1, 1, 1), -506);
    EXPECT_EQ(c_Lumetta_SetTwoSizeAnimation(handle_, 1, 1, 1, 1, 1, 10, 0, 0, 0, 0, 1), -506);
    EXPECT_EQ(c_Lumetta_GetLastError(handle_), -506);

    struct Expected {
        int code;
        const char* label;
    };
    // Listed in the order of the calls above, as the loop compares by position. The label of the
    // first one is shorter than the function's name.
    const Expected expected[] = {{-3, "Get5V"},          {-3, "GetVBatModulation"},     {-3, "GetFaults"},
                                 {-3, "GetStickyFaults"}, {-506, "SetStandardAnimation"}, {-506, "SetTwoSizeAnimation"}};
    const auto records = probe.Records();
    // Stops the test on a different count, so that the loop cannot run past the end of expected.
    ASSERT_EQ(records.size(), std::size(expected)) << "GetLastError logs nothing";
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(records[i].code, expected[i].code);
        EXPECT_EQ(records[i].function, expected[i].label);
        EXPECT_EQ(records[i].origin, "Lumetta 9");
        EXPECT_EQ(records[i].hierarchy, 1);
    }

    // An all-zero frame decodes to the same fault bits as no frame at all; the result code, now 0
    // and no longer -3, tells them apart.
    bench_.Feed(api::kStatusPower, Payload{});
    faults = 0x5A;
    EXPECT_EQ(c_Lumetta_GetFaults(handle_, &faults), 0);
    EXPECT_EQ(faults, 0);
}

TEST_F(LumettaCapiTest, LastErrorIsStoredAndReadWithoutLogging) {
    LogProbe probe;
    c_Lumetta_SetLastError(handle_, -42);
    EXPECT_EQ(c_Lumetta_GetLastError(handle_), -42);
    EXPECT_TRUE(probe.Records().empty());
}

TEST_F(LumettaCapiTest, NamesCarryTheBusCutTo29Characters) {
    EXPECT_EQ(Description(handle_), "Lumetta 9");
    void* named = c_Lumetta_Create1(64 + 12, "0123456789abcdefghijABCDEFGHIJklmnopqrst");
    // The cut keeps 10 digits, 10 small letters and the 9 capitals A to I, which makes 29. The
    // device number is reduced as well: 64 + 12 shows as 12.
    EXPECT_EQ(Description(named), "Lumetta 12 (0123456789abcdefghijABCDEFGHI)");
    void* unnamed = c_Lumetta_Create1(13, nullptr);
    // A null name acts like the empty one in SetUp: no parentheses are added.
    EXPECT_EQ(Description(unnamed), "Lumetta 13");
    EXPECT_EQ(c_Lumetta_Destroy(named), 0);
    // Built after the successful destroy, so it watches just the repeated one.
    LogProbe probe;
    EXPECT_EQ(c_Lumetta_Destroy(named), -601);
    EXPECT_TRUE(probe.Records().empty()) << "destroy never logs";
}

TEST_F(LumettaCapiTest, APlainCProgramDrivesAController) {
    // Low byte first, 0x03E8 is 1000, which reads as 1.0 V.
    bench_.Feed(api::kStatusPower, Payload{0xE8, 0x03, 0, 0, 0, 0, 0, 0});
    double volts = 0;
    int32_t faults = 7;
    // Takes the device number, not the fixture's handle.
    EXPECT_EQ(LumettaFromC_BlockSetAndRead(kLed, &volts, &faults), 0);
    EXPECT_DOUBLE_EQ(volts, 1.0);
    EXPECT_EQ(faults, 0);
}

TEST_F(LumettaCapiTest, TheStopOfTheLibraryLeavesControllersRegisteredWithoutTheirFrames) {
    // Must succeed before the stop, so that the -5 below can be put down to the stop and the last
    // error is still 0.
    ASSERT_EQ(c_Lumetta_BlockSet(handle_, 1, 2, 3, 4, 0, 10), 0);
    c_DestroyAll();
    EXPECT_EQ(c_Lumetta_GetLastError(handle_), 0) << "still registered";
    // The handle is still known, so the code is -5 and not -601. The IO boards behave differently:
    // the same stop ends them and they answer -601.
    EXPECT_EQ(c_Lumetta_BlockSet(handle_, 1, 2, 3, 4, 0, 10), -5);
    EXPECT_EQ(c_Lumetta_ModulateVBatOutput(handle_, 0.5), -5);
    // The family's own call is what unregisters the controllers, and from then on the handle is
    // unknown.
    c_Lumetta_DestroyAll();
    EXPECT_EQ(c_Lumetta_GetLastError(handle_), -601);
}

}  // namespace
