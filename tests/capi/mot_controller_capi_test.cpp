// The motor-controller calls that do more than forward to the device: results for registered
// handles, fault words, current-limit arrays, argument conversions and the log records they leave.
//
// The fixture's controller has no simulated counterpart (its creation is made to fail), so the frames
// a test injects as if the device had sent them are the only ones it receives, and every frame the
// host sends can be read back from the simulation library's recorder.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capi/mot_controller_from_c.h"
#include "support/log_probe.h"
#include "platform/logger.h"
#include "support/sim_test_util.h"
#include "sim/sim_test_hooks.h"
#include "zorv_aldrith/mot_controller.h"

namespace mot_controller_capi_test {

namespace {

using zorv::aldrith::platform::Logger;
using zorv::aldrith::platform::LogRecord;
using zorv::aldrith::sim::RecordedEvent;
using zorv::aldrith::testing_support::WaitUntil;

// Appears in the expected log origin as well: "Morvo QRK 3".
constexpr int32_t kDeviceNumber = 3;
// The frame part of an id is combined with this base by OR, not by addition, because both contain
// the bit 0x40000. For parameter sets, 0x02040003 | 0x41880 gives 0x02041883, while a sum would
// carry into the next bit.
constexpr uint32_t kBase = 0x02040000 | kDeviceNumber;
constexpr uint32_t kParamSetApi = 0x41880;
constexpr int32_t kInvalidHandle = -601;
constexpr int32_t kRefusedOldFirmware = -704;

zorv::aldrith::sim::TestHooks& Hooks() { return *ZorvSimMorvoQRK_TestHooks(); }

using zorv::aldrith::testing_support::LogProbe;

// A parameter set frame as the host sent it.
struct ParamSet {
    // Twelve bits wide on the wire: all of byte 0 and the high half of byte 1.
    int param;
    // The low half of byte 1, so 0 to 15. The current-limit tests find 0 here for supply and 1 for
    // stator.
    int ordinal;
    int32_t value;
    uint8_t subValue;
};

class MotControllerCapiTest : public ::testing::Test {
protected:
    // The order matters. The create result must be set before the controller is created, and
    // recording starts and the log is cleared only afterwards, so that tests count only what their
    // own calls cause.
    void SetUp() override {
        Hooks().SetCreateResult(-1);  // no simulated counterpart
        handle_ = c_MotController_Create2(kDeviceNumber, "Morvo QRK", "");
        ASSERT_NE(handle_, nullptr);
        Hooks().StartRecording();
        log_.Clear();
    }
    // GoogleTest also runs this when the assertion in SetUp failed; handle_ is then still null.
    void TearDown() override { c_MotController_Destroy(handle_); }

    // Keeps sending the frame as the device would until `seen()` holds.
    template <typename Seen>
    bool InjectUntil(uint32_t apiPart, const std::vector<uint8_t>& data, Seen seen) {
        // The frame is injected again on each poll, because a single injection need not be visible
        // to the very next read. Polls that come too early may leave error records, so tests that
        // check the log clear it after this returns.
        return WaitUntil([&] {
            Hooks().Inject(kBase | apiPart, data);
            return seen();
        });
    }

    // The parameter set frames the host has sent so far, in order.
    static std::vector<ParamSet> SentParamSets() {
        // Rebuilt from the whole recording on each call, so the result covers everything since
        // SetUp and not just what is new since the previous call.
        std::vector<ParamSet> sets;
        for (const auto& e : Hooks().Events()) {
            if (e.kind != RecordedEvent::Kind::FrameFromRobot || e.arbId != (kBase | kParamSetApi)) continue;
            // The decoding below reads up to d[7], so shorter frames are skipped first.
            if (e.data.size() < 8) continue;
            const auto& d = e.data;
            // Parameter 380 with ordinal 2 arrives as bytes 0x17 0xC2: 0x17 << 4 | 0xC is 0x17C,
            // and 0xC2 & 15 is 2. The value is big-endian in bytes 2 to 5. It is assembled
            // unsigned, so that the top byte is not shifted into a sign bit, and then cast, which
            // turns FF FF FF FB into -5.
            sets.push_back(
                {d[0] << 4 | d[1] >> 4, d[1] & 15,
                 static_cast<int32_t>(uint32_t{d[2]} << 24 | uint32_t{d[3]} << 16 | uint32_t{d[4]} << 8 | d[5]), d[7]});
        }
        return sets;
    }
    static bool WaitForParamSets(size_t count) {
        // Succeeds on more frames than asked for too, so tests that need an exact number assert
        // the size afterwards.
        return WaitUntil([&] { return SentParamSets().size() >= count; });
    }

    void* handle_ = nullptr;
    LogProbe log_;
};

// ---- Creation, destruction, identity ----

TEST(MotControllerCreate, ArbitrationIdSelectsModelAndDeviceNumber) {
    struct Case {
        int32_t arbId;
        const char* description;
        int32_t deviceNumber;
    };
    // The two ids differ only in the part above the device number, and that alone selects the
    // model; the 5 in the low bits becomes the device number.
    for (const Case& c : {Case{0x1040000 + 5, "Pellan TVK 5", 5}, Case{0x2040000 + 5, "Morvo QRK 5", 5}}) {
        SCOPED_TRACE(c.description);
        void* handle = c_MotController_Create1(c.arbId);
        ASSERT_NE(handle, nullptr);
        char description[80];
        size_t length = 0;
        EXPECT_EQ(c_MotController_GetDescription(handle, description, sizeof description, &length), 0);
        EXPECT_STREQ(description, c.description);
        // The reported length includes the terminating zero: "Morvo QRK 5" has 11 characters and
        // gives 12.
        EXPECT_EQ(length, std::string(c.description).size() + 1);
        int32_t number = -1;
        EXPECT_EQ(c_MotController_GetDeviceNumber(handle, &number), 0);
        EXPECT_EQ(number, c.deviceNumber);
        int32_t base = 0;
        EXPECT_EQ(c_MotController_GetBaseID(handle, &base), 0);
        EXPECT_EQ(base, c.arbId);
        EXPECT_EQ(c_MotController_Destroy(handle), 0);
    }
}

TEST(MotControllerCreate, DestroyTwiceAnswersUnknownHandleWithoutLogging) {
    LogProbe log;
    void* handle = c_MotController_Create2(7, "Morvo QRK", "");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(c_MotController_Destroy(handle), 0);
    // The pointer is stale by now and serves only as a lookup key; the second destroy must find no
    // entry for it.
    EXPECT_EQ(c_MotController_Destroy(handle), kInvalidHandle);
    int32_t number = -1;
    EXPECT_EQ(c_MotController_GetDeviceNumber(handle, &number), kInvalidHandle);
    // The preset survives, so a failed lookup leaves the output alone.
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(log.Records().empty());
}

TEST(MotControllerCreate, DestroyAllUnregistersEveryHandle) {
    // Two different models, to show that one DestroyAll call covers both kinds.
    void* first = c_MotController_Create2(1, "Morvo QRK", "");
    void* second = c_MotController_Create2(2, "Pellan TVK", "");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    c_MotController_DestroyAll();
    // Destroy doubles as the probe for registration: it would answer 0 if the handle were still
    // known.
    EXPECT_EQ(c_MotController_Destroy(first), kInvalidHandle);
    EXPECT_EQ(c_MotController_Destroy(second), kInvalidHandle);
    c_MotController_DestroyAll();  // nothing left: does nothing
}

TEST(MotControllerCreate, PublicHeaderWorksFromC) {
    EXPECT_EQ(MotControllerFromC_UnknownHandle(), 1);
    EXPECT_EQ(MotControllerFromC_DeviceNumber(9), 9);
}

// ---- Last error ----

TEST_F(MotControllerCapiTest, SetLastErrorIsUnsupportedAndNamesTheDevice) {
    double volts = 0;
    // The setter below is given 0. If it stored its argument, the last check would read 0, so the
    // error has to be something else beforehand.
    EXPECT_EQ(c_MotController_GetBusVoltage(handle_, &volts), -3);  // leaves -3 as the last error
    // The failed voltage read logged a record of its own, which would upset the count of one
    // below.
    log_.Clear();

    EXPECT_EQ(c_MotController_SetLastError(handle_, 0), 101);
    const auto records = log_.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, 101);
    EXPECT_EQ(records[0].origin, "Morvo QRK 3");
    // This label carries the full C name, unlike the shorter labels in most other tests here.
    EXPECT_EQ(records[0].function, "c_MotController_SetLastError");
    EXPECT_EQ(c_MotController_GetLastError(handle_), -3);  // unchanged
}

TEST_F(MotControllerCapiTest, GetLastErrorReturnsTheDevicesErrorWithoutLoggingIt) {
    double volts = 0;
    EXPECT_EQ(c_MotController_GetBusVoltage(handle_, &volts), -3);
    // The output is written even though the call reports -3; had it been left alone, volts would
    // still be 0.
    EXPECT_EQ(volts, 4.0);  // decoded from the zero frame
    log_.Clear();
    EXPECT_EQ(c_MotController_GetLastError(handle_), -3);
    int32_t number = -1;
    EXPECT_EQ(c_MotController_GetDeviceNumber(handle_, &number), 0);
    EXPECT_EQ(number, kDeviceNumber);
    EXPECT_TRUE(log_.Records().empty());
}

// ---- Calls without a result of their own ----

// The device refuses every control-frame change on firmware below 20.3 that carries the firmware
// flag; the refusal is seen only through the last error, the calls still answer 0.
TEST_F(MotControllerCapiTest, FrameEditorsAnswerZeroAndReportRefusalThroughTheLastError) {
    const std::vector<uint8_t> firmware20_2 = {20, 2, 0, 0, 0, 0, 0, 0x01};
    int32_t version = -1;
    // The version must have arrived before the loop starts, since the refusal depends on the
    // firmware the controller knows of.
    ASSERT_TRUE(
        InjectUntil(0x41780, firmware20_2, [&] { return c_MotController_GetFirmwareVersion(handle_, &version) == 0; }));
    // Major 20 and minor 2 are packed as 20 << 8 | 2, which is 0x1402.
    EXPECT_EQ(version, 0x1402);

    struct Case {
        const char* name;
        int32_t (*call)(void*);
        // True where the refusal must replace the last error with -704; false where the call must
        // leave the earlier -3 in place.
        bool editsTheFrame;
    };
    const Case cases[] = {
        {"SetNeutralMode", [](void* h) { return c_MotController_SetNeutralMode(h, 2); }, true},
        {"SetSensorPhase", [](void* h) { return c_MotController_SetSensorPhase(h, true); }, true},
        {"SetInverted", [](void* h) { return c_MotController_SetInverted(h, true); }, true},
        {"SetInverted_2", [](void* h) { return c_MotController_SetInverted_2(h, 3); }, true},
        {"EnableVoltageCompensation", [](void* h) { return c_MotController_EnableVoltageCompensation(h, true); }, true},
        {"OverrideLimitSwitchesEnable", [](void* h) { return c_MotController_OverrideLimitSwitchesEnable(h, true); },
         true},
        {"OverrideSoftLimitsEnable", [](void* h) { return c_MotController_OverrideSoftLimitsEnable(h, true); }, true},
        {"EnableCurrentLimit", [](void* h) { return c_MotController_EnableCurrentLimit(h, true); }, true},
        {"SelectDemandType", [](void* h) { return c_MotController_SelectDemandType(h, true); }, true},
        {"SetMPEOutput", [](void* h) { return c_MotController_SetMPEOutput(h, 1); }, false},
        {"EnableHeadingHold", [](void* h) { return c_MotController_EnableHeadingHold(h, true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double volts = 0;
        // Needed for each row: a -704 left by the previous row would let the next one pass without
        // doing anything, and would make the two rows marked false fail.
        c_MotController_GetBusVoltage(handle_, &volts);  // last error -3 before the call
        log_.Clear();
        EXPECT_EQ(c.call(handle_), 0);
        EXPECT_EQ(c_MotController_GetLastError(handle_), c.editsTheFrame ? kRefusedOldFirmware : -3);
        EXPECT_TRUE(log_.Records().empty());
    }
}

// ---- Stubs ----

TEST_F(MotControllerCapiTest, UnimplementedFormsAnswerNotImplementedAndWriteNothing) {
    // Distinct non-zero presets, so that a stub that cleared its outputs would be noticed.
    size_t sizes[2] = {11, 12};
    int32_t ints[3] = {13, 14, 15};
    bool flags[4] = {true, true, true, true};
    EXPECT_EQ(c_MotController_PushMotionProfileTrajectory(handle_, 1, true, true), 102);
    // Only the forms without a number are stubs; the motion-profile tests use the _2 and _3 forms,
    // which do work.
    EXPECT_EQ(c_MotController_GetMotionProfileStatus(handle_, &sizes[0], &sizes[1], &ints[0], &flags[0], &flags[1],
                                                     &flags[2], &flags[3], &ints[1], &ints[2]),
              102);
    EXPECT_EQ(sizes[0], 11u);
    EXPECT_EQ(sizes[1], 12u);
    EXPECT_EQ(ints[0], 13);
    EXPECT_EQ(ints[2], 15);
    EXPECT_TRUE(flags[0] && flags[3]);
    const auto records = log_.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].function, "PushMotionProfileTrajectory");
    EXPECT_EQ(records[1].function, "GetMotionProfileStatus");
    for (const auto& r : records) {
        EXPECT_EQ(r.code, 102);
        EXPECT_EQ(r.origin, "Morvo QRK 3");
    }
}

// ---- Active trajectory ----

TEST_F(MotControllerCapiTest, PidZeroTrajectoryGettersMatchTheNumberedFormsAndLogOnce) {
    // Non-zero starting values show that both getters write 0 even while they answer -3.
    int32_t plain = 1;
    int32_t numbered = 2;
    EXPECT_EQ(c_MotController_GetActiveTrajectoryPosition(handle_, &plain), -3);
    EXPECT_EQ(c_MotController_GetActiveTrajectoryVelocity(handle_, &numbered), -3);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(numbered, 0);
    auto records = log_.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].function, "GetActiveTrajectoryPosition");
    EXPECT_EQ(records[1].function, "GetActiveTrajectoryVelocity");

    // position 0x000102, velocity 0x0010, no scaling flags
    const std::vector<uint8_t> trajectory = {0x00, 0x01, 0x02, 0x00, 0x10, 0, 0, 0};
    // Bytes 0 to 2 hold the position, 0x000102 = 258, and bytes 3 and 4 the velocity, 0x0010 = 16.
    // The value is tested along with the result code, so the wait ends only once this frame has
    // been decoded.
    ASSERT_TRUE(InjectUntil(0x41640, trajectory, [&] {
        return c_MotController_GetActiveTrajectoryPosition(handle_, &plain) == 0 && plain == 258;
    }));
    // Polls made before the frame arrived may have logged -3, and the check at the end expects an
    // empty log.
    log_.Clear();
    EXPECT_EQ(c_MotController_GetActiveTrajectoryPosition(handle_, &plain), 0);
    EXPECT_EQ(c_MotController_GetActiveTrajectoryPosition_3(handle_, &numbered, 0), 0);
    EXPECT_EQ(plain, numbered);
    EXPECT_EQ(c_MotController_GetActiveTrajectoryVelocity(handle_, &plain), 0);
    EXPECT_EQ(c_MotController_GetActiveTrajectoryVelocity_3(handle_, &numbered, 0), 0);
    EXPECT_EQ(plain, 16);
    EXPECT_EQ(plain, numbered);
    EXPECT_TRUE(log_.Records().empty());
}

// ---- Fault words ----

struct FaultBitCase {
    uint32_t apiPart;  // the frame that carries the flag
    // Together with bit this selects the single flag to set: byte 3, bit 4 means frame[3] = 0x10.
    int byte;
    int bit;
    int wordBit;  // where the flag lands in the word
};

TEST_F(MotControllerCapiTest, FaultWordIsWrittenFromTheZeroFrameWhenNothingArrived) {
    // With -1 all bits are set, so reading 0 afterwards proves that the word was written.
    int32_t word = -1;
    EXPECT_EQ(c_MotController_GetFaults(handle_, &word), -3);
    EXPECT_EQ(word, 0);
    word = -1;
    EXPECT_EQ(c_MotController_GetStickyFaults(handle_, &word), -3);
    EXPECT_EQ(word, 0);
}

TEST_F(MotControllerCapiTest, FaultFlagsArePackedInRecordOrder) {
    // The rows follow the order of the word's bits, 0 to 11, while the positions in the frame jump
    // about. Byte 3, bit 4 lands in word bit 3, so the expected word is 8.
    const FaultBitCase cases[] = {
        {0x401C0, 0, 3, 0}, {0x401C0, 0, 2, 1}, {0x401C0, 0, 1, 2},  {0x401C0, 3, 4, 3},
        {0x401C0, 3, 3, 4}, {0x401C0, 0, 0, 5}, {0x401C0, 0, 4, 6},  {0x401C0, 0, 6, 7},
        {0x401C0, 0, 5, 8}, {0x401C0, 3, 5, 9}, {0x401C0, 6, 4, 10}, {0x401C0, 0, 7, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "byte " << c.byte << " bit " << c.bit);
        std::vector<uint8_t> frame(8, 0);
        frame[c.byte] = static_cast<uint8_t>(1u << c.bit);
        int32_t word = 0;
        // The exact word is part of the condition because, from the second row on, the getter
        // already answers 0 with the flag of the previous row.
        EXPECT_TRUE(InjectUntil(c.apiPart, frame, [&] {
            return c_MotController_GetFaults(handle_, &word) == 0 && word == (1 << c.wordBit);
        }));
        // Repeats the comparison so that a timeout prints the word that was actually read.
        EXPECT_EQ(word, 1 << c.wordBit);
    }
}

TEST_F(MotControllerCapiTest, StickyFaultFlagsArePackedInRecordOrder) {
    // The sticky word is gathered from two frames: word bit 10 comes from 0x416C0 and the other
    // listed bits from 0x41440.
    const FaultBitCase cases[] = {
        {0x41440, 6, 4, 0}, {0x41440, 6, 3, 1}, {0x41440, 6, 2, 2}, {0x41440, 6, 1, 3}, {0x41440, 6, 0, 4},
        {0x41440, 7, 2, 5}, {0x41440, 7, 6, 6}, {0x41440, 7, 5, 7}, {0x41440, 6, 5, 9}, {0x416C0, 5, 5, 10},
    };
    const std::vector<uint8_t> zeros(8, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << c.apiPart << std::dec << " byte " << c.byte << " bit " << c.bit);
        std::vector<uint8_t> frame(8, 0);
        frame[c.byte] = static_cast<uint8_t>(1u << c.bit);
        const uint32_t other = c.apiPart == 0x41440 ? 0x416C0 : 0x41440;
        int32_t word = 0;
        EXPECT_TRUE(InjectUntil(c.apiPart, frame, [&] {
            // The other frame is sent as zeros on every poll, or a flag from an earlier row would
            // stay in the word. In the last row, bit 9 from the row before would turn the expected
            // 0x400 into 0x600.
            Hooks().Inject(kBase | other, zeros);
            return c_MotController_GetStickyFaults(handle_, &word) == 0 && word == (1 << c.wordBit);
        }));
        EXPECT_EQ(word, 1 << c.wordBit);
    }
}

// ---- Analog input ----

TEST_F(MotControllerCapiTest, RawAnalogInputKeepsTheLowTenBits) {
    const std::vector<uint8_t> frame = {0, 0, 0x00, 0x0F, 0xFF, 0, 0, 0};  // analog position 4095
    int32_t position = 0;
    ASSERT_TRUE(InjectUntil(0x414C0, frame,
                            [&] { return c_MotController_GetAnalogIn(handle_, &position) == 0 && position == 4095; }));
    int32_t raw = 0;
    EXPECT_EQ(c_MotController_GetAnalogInRaw(handle_, &raw), 0);
    // 4095 is 0xFFF; masking with 0x3FF leaves 1023, while the plain getter returns the full
    // position.
    EXPECT_EQ(raw, 0x3FF);
}

// ---- Current limits ----

TEST_F(MotControllerCapiTest, CurrentLimitGetterWithoutAnOutputAnswersInvalidParameterLikeEveryGetter) {
    int32_t count = 9;
    std::array<double, 4> out = {7, 7, 7, 7};
    // A missing array and a missing count are each tried on both getters. The output that was
    // supplied must keep its preset.
    EXPECT_EQ(c_MotController_ConfigGetSupplyCurrentLimit(handle_, nullptr, &count, 4, 0), -2);
    EXPECT_EQ(c_MotController_ConfigGetStatorCurrentLimit(handle_, nullptr, &count, 4, 0), -2);
    EXPECT_EQ(c_MotController_ConfigGetSupplyCurrentLimit(handle_, out.data(), nullptr, 4, 0), -2);
    EXPECT_EQ(c_MotController_ConfigGetStatorCurrentLimit(handle_, out.data(), nullptr, 4, 0), -2);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(out, (std::array<double, 4>{7, 7, 7, 7}));
    const auto records = log_.Records();
    ASSERT_EQ(records.size(), 4u);
    for (const auto& record : records) {
        EXPECT_EQ(record.code, -2);
        // Supply and stator getters share this one label, so the log does not tell them apart.
        EXPECT_EQ(record.function, "ConfigBrakeCurrentLimit");
    }
}

TEST_F(MotControllerCapiTest, CurrentLimitGetterCopiesNoMoreThanTheCapacity) {
    // Nothing answers the parameter reads: the values come from the empty answers, the code is -200.
    std::array<double, 4> out = {7, 7, 7, 7};
    int32_t count = 9;
    // A capacity of 2 limits both the copy and the reported count; the last two sevens show that
    // nothing is written past it.
    EXPECT_EQ(c_MotController_ConfigGetSupplyCurrentLimit(handle_, out.data(), &count, 2, 0), -200);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out, (std::array<double, 4>{0, 0, 7, 7}));
    const auto records = log_.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].function, "ConfigBrakeCurrentLimit");
    EXPECT_EQ(records[0].code, -200);

    count = 9;
    // A negative capacity counts as 0: nothing is copied and the count becomes 0, but the failed
    // read is still reported.
    EXPECT_EQ(c_MotController_ConfigGetStatorCurrentLimit(handle_, out.data(), &count, -1, 0), -200);
    EXPECT_EQ(count, 0);
    // The log was not cleared in between, so the newest record is the one from the stator call.
    EXPECT_EQ(log_.Records().back().function, "ConfigBrakeCurrentLimit");
}

TEST_F(MotControllerCapiTest, CurrentLimitSetterReadsAtMostFourEntries) {
    // Exactly four entries on the heap: reading a fifth would be caught by the address sanitizer.
    const auto params = std::make_unique<double[]>(4);
    params[0] = 1.0;
    params[1] = 40.0;
    params[2] = 60.0;
    params[3] = 0.5;
    // The count of 1000 is deliberately far larger than the array.
    EXPECT_EQ(c_MotController_ConfigSupplyCurrentLimit(handle_, params.get(), 1000, 0), 0);
    ASSERT_TRUE(WaitForParamSets(4));
    const auto sets = SentParamSets();
    ASSERT_EQ(sets.size(), 4u);
    // limit, trigger time (ms), trigger current, enable; all with the supply ordinal 0
    const int expectedParams[] = {360, 364, 362, 363};
    // The array order is enable, limit, trigger current, trigger time in seconds, which differs
    // from the sending order. So {1, 40, 60, 0.5} goes out as 40, then 0.5 s as 500 ms, then 60,
    // then enable 1.
    const int32_t expectedValues[] = {40, 500, 60, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sets[i].param, expectedParams[i]);
        EXPECT_EQ(sets[i].value, expectedValues[i]);
        EXPECT_EQ(sets[i].ordinal, 0);
    }
}

TEST_F(MotControllerCapiTest, CurrentLimitSetterZeroesEntriesBeyondTheCount) {
    // Only the first two entries count. If the rest were read, 99 would go out as the trigger
    // current and 9.0 as a trigger time of 9000 ms.
    const double params[4] = {std::numeric_limits<double>::quiet_NaN(), 25.0, 99.0, 9.0};
    EXPECT_EQ(c_MotController_ConfigStatorCurrentLimit(handle_, params, 2, 0), 0);
    ASSERT_TRUE(WaitForParamSets(4));
    const auto sets = SentParamSets();
    ASSERT_EQ(sets.size(), 4u);
    // In sending order: limit 25, time 0, current 0, enable 1. NaN compares unequal to zero, which
    // is why it switches the limit on.
    const int32_t expectedValues[] = {25, 0, 0, 1};  // a NaN enable counts as on
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sets[i].value, expectedValues[i]);
        EXPECT_EQ(sets[i].ordinal, 1);  // stator
    }
}

TEST_F(MotControllerCapiTest, CurrentLimitSetterRefusesAMissingArray) {
    EXPECT_EQ(c_MotController_ConfigSupplyCurrentLimit(handle_, nullptr, 4, 0), -2);
    // With a count of 0 the null pointer is never read, and all four entries are taken as 0, so
    // four parameters with value 0 are still sent, the enable among them.
    EXPECT_EQ(c_MotController_ConfigSupplyCurrentLimit(handle_, nullptr, 0, 0), 0);  // nothing to read
    ASSERT_TRUE(WaitForParamSets(4));
    for (const auto& set : SentParamSets()) EXPECT_EQ(set.value, 0);
}

// With a simulated device that keeps its parameters, the array reads back in its own order.
TEST(MotControllerSimulated, CurrentLimitArrayRoundTrips) {
    void* handle = c_MotController_Create2(4, "Morvo QRK", "");
    ASSERT_NE(handle, nullptr);
    // The times survive the trip through whole milliseconds, 0.5 s as 500 and 0.25 s as 250, and
    // are exact in binary, so the arrays can be compared for equality.
    const double supply[4] = {1.0, 40.0, 60.0, 0.5};
    const double stator[4] = {0.0, 30.0, 35.0, 0.25};
    // Both limits are written before either is read, so a mix-up between the supply and stator
    // ordinals would show as the wrong array.
    EXPECT_EQ(c_MotController_ConfigSupplyCurrentLimit(handle, supply, 4, 1000), 0);
    EXPECT_EQ(c_MotController_ConfigStatorCurrentLimit(handle, stator, 4, 1000), 0);

    double out[4] = {};
    int32_t count = 0;
    EXPECT_EQ(c_MotController_ConfigGetSupplyCurrentLimit(handle, out, &count, 4, 1000), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::vector<double>(out, out + 4), std::vector<double>(supply, supply + 4));
    // out still holds the supply values here, so the comparison passes only if the stator getter
    // overwrites them.
    EXPECT_EQ(c_MotController_ConfigGetStatorCurrentLimit(handle, out, &count, 4, 1000), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::vector<double>(out, out + 4), std::vector<double>(stator, stator + 4));
    EXPECT_EQ(c_MotController_Destroy(handle), 0);
}

// ---- Argument conversions ----

TEST_F(MotControllerCapiTest, NarrowArgumentsAreCutBeforeTheDeviceCall) {
    // The sub-value keeps only its low byte, so 0x1FF is sent as 0xFF.
    EXPECT_EQ(c_MotController_ConfigSetParameter(handle_, 380, 0x1FF, 2, 0, 5.0), 0);
    EXPECT_EQ(c_MotController_Config_IntegralZone(handle_, 1, 0, 100.7), 0);
    // Conversion to an integer drops the fraction toward zero: -5.9 becomes -5, not -6, just as
    // 100.7 becomes 100.
    EXPECT_EQ(c_MotController_Config_IntegralZone(handle_, 2, 0, -5.9), 0);
    EXPECT_EQ(c_MotController_SetStatusFramePeriod(handle_, 0x414C0, 0x1FA, 0), 0);
    ASSERT_TRUE(WaitForParamSets(4));
    const auto sets = SentParamSets();
    // Each of the four calls sends exactly one frame, so an index into sets is also the position
    // of the call.
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(sets[0].param, 380);
    EXPECT_EQ(sets[0].subValue, 0xFF);
    EXPECT_EQ(sets[0].ordinal, 2);
    EXPECT_EQ(sets[0].value, 5);
    EXPECT_EQ(sets[1].param, 314);
    EXPECT_EQ(sets[1].value, 100);
    EXPECT_EQ(sets[1].ordinal, 1);
    EXPECT_EQ(sets[2].value, -5);
    EXPECT_EQ(sets[3].param, 300);
    // Parameter 300 carries the full id of the status frame as its value, here 0x020414C3, and the
    // period in the sub-value.
    EXPECT_EQ(sets[3].value, static_cast<int32_t>(kBase | 0x414C0));
    // 0x1FA is 506; cutting it to the low byte would give 0xFA, or 250, instead of the limit 255.
    EXPECT_EQ(sets[3].subValue, 0xFF) << "a period above 255 ms is clamped, not cut to its low byte";
}

}  // namespace

}  // namespace mot_controller_capi_test
