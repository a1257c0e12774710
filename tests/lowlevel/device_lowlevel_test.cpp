// The device base against the simulated bus: the parameter protocol, firmware version and reset
// tracking. Most tests address a device number that has no simulated device and inject its answers;
// the last ones talk to a simulated device.

#include "lowlevel/device_lowlevel.h"

#include <gtest/gtest.h>

#include <bit>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/sim_bus_fixture.h"
#include "platform/logger.h"
#include "zorv_aldrith/sim.h"

namespace device_lowlevel_test {

namespace {

using zorv::aldrith::ErrorCode;
using zorv::aldrith::lowlevel::ConfigParamFrame;
using zorv::aldrith::lowlevel::Device_LowLevel;
using zorv::aldrith::platform::DeviceType;
using zorv::aldrith::platform::Logger;
using zorv::aldrith::platform::LogRecord;
using zorv::aldrith::sim::TestHooks;
using zorv::aldrith::testing_support::FramesSentTo;
using zorv::aldrith::testing_support::HooksOf;
using zorv::aldrith::testing_support::InjectAndAwait;
using zorv::aldrith::testing_support::KeepDiagnosticsServerQuiet;
using zorv::aldrith::testing_support::ParamResponder;
using zorv::aldrith::testing_support::Payload;
using zorv::aldrith::testing_support::WaitUntil;

constexpr uint32_t kDeviceNumber = 40;  // no simulated device: the test answers for it
constexpr uint32_t kSimulatedNumber = 5;
// The constants below OR in a 0x40000 bit that this base already has, so kResetId comes to
// 0x02041528, the same ID that TestDevice builds from 0x02041500 | 40. The two spellings must keep
// agreeing, or injected frames would miss the device.
constexpr uint32_t kBase = 0x02040000 | kDeviceNumber;
constexpr uint32_t kResetId = kBase | 0x41500;
constexpr uint32_t kFirmId = kBase | 0x41780;
constexpr uint32_t kReqId = kBase | 0x41800;
constexpr uint32_t kRespId = kBase | 0x41840;
constexpr uint32_t kSetId = kBase | 0x41880;

// The smallest concrete device: the base with the motor controller's IDs, counting the calls that
// switch its firmware-version frame.
class TestDevice final : public Device_LowLevel {
public:
    // The number has to stay within 0 to 63, because it is OR-ed into IDs that lie 0x40 apart: 64
    // would turn the request ID 0x02041800 into the response ID 0x02041840.
    explicit TestDevice(uint32_t n = kDeviceNumber)
        : Device_LowLevel(0x02040000 | n, 0x02041500 | n, 0x02041800 | n, 0x02041840 | n, 0x02041880 | n,
                          static_cast<int32_t>(0x02041780 | n), "") {
        // The log and identity tests compare against this text literally, so "Test Device 40" is
        // part of what they expect.
        SetDescription("Test Device " + std::to_string(n));
    }
    // Records the argument instead of touching a control frame. A list equal to {false} therefore
    // proves exactly one call, and that it switched the frame off.
    void EnableFirmStatusFrame(bool enable) override { enableCalls.push_back(enable); }
    std::vector<bool> enableCalls;
};

class DeviceLowLevelTest : public ::testing::Test {
protected:
    // The hooks are shared by the tests of this fixture, which mostly use device number 40. Events
    // are cleared so that checks such as "exactly one set was sent" count only the current test's
    // frames.
    void SetUp() override {
        KeepDiagnosticsServerQuiet();
        hooks_.StartRecording();
        hooks_.ClearEvents();
        // Binds the library, so its recorder and injector work for every device number.
        ASSERT_EQ(c_SimCreate(ZA_SIM_MORVO_QRK, kSimulatedNumber), 0);
    }

    ConfigParamFrame DecodeSent(const Payload& p) { return ConfigParamFrame::Decode(p.data()); }

    // Sends a set that the device echoes and waits until it went out: frames sent before it have
    // been shown to the library by then.
    void Barrier(TestDevice& device) {
        // The count is taken before the send and compared with "greater than", so the helper also
        // works after earlier sets have been recorded.
        const size_t before = FramesSentTo(hooks_, kSetId).size();
        device.ConfigSetParameterRaw(999, 7, 0, 0, 0);
        // A zero timeout lets the set return before the recorder has necessarily seen it, hence
        // the wait. A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(WaitUntil([&] { return FramesSentTo(hooks_, kSetId).size() > before; }));
    }

    TestHooks& hooks_ = HooksOf(DeviceType::MorvoQRK);
};

TEST_F(DeviceLowLevelTest, SetSendsTheEncodedFrameAndWaitsForItsEcho) {
    ParamResponder responder(hooks_, kReqId, kSetId, kRespId);
    TestDevice device;
    EXPECT_EQ(device.ConfigSetParameterRaw(310, -2, 0xAB, 3, 500), 0);
    const std::vector<Payload> sent = FramesSentTo(hooks_, kSetId);
    ASSERT_EQ(sent.size(), 1u);
    // Parameter 310 is 0x136 and shares the first two bytes with the ordinal: 0x136 shifted up
    // four bits plus 3 gives 0x1363. The value -2 follows in bytes 2 to 5, highest byte first, and
    // the sub-value 0xAB ends up in byte 7.
    EXPECT_EQ(sent[0], (Payload{0x13, 0x63, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0xAB}));
    EXPECT_EQ(device.GetLastError(), 0);
    EXPECT_TRUE(FramesSentTo(hooks_, kReqId).empty()) << "a set asks nothing";
}

TEST_F(DeviceLowLevelTest, SetWithoutEchoTimesOutButAZeroTimeoutSendsOnceAndReturnsTheSendResult) {
    TestDevice device;
    // No responder exists in this test, so the echo cannot come and the wait runs out with -200.
    // The later call with timeout 0 replaces that stored error with 0.
    EXPECT_EQ(device.ConfigSetParameterRaw(311, 1, 0, 0, 10), -200);
    EXPECT_EQ(device.GetLastError(), -200);
    EXPECT_EQ(device.ConfigSetParameterRaw(311, 2, 0, 0, 0), 0);
    EXPECT_EQ(device.GetLastError(), 0);
    // Both sets must appear: the one that timed out was sent too, only its echo was absent. The
    // wait is needed because the second call returned without waiting for anything.
    ASSERT_TRUE(WaitUntil([&] { return FramesSentTo(hooks_, kSetId).size() == 2; }));
}

TEST_F(DeviceLowLevelTest, OrdinalsAndParametersOutsideTheirFieldsAreRefusedWithNothingSent) {
    ParamResponder responder(hooks_, kReqId, kSetId, kRespId);
    TestDevice device;
    int out = 5;
    uint8_t sub = 0;
    // The ordinal has four bits, 0 to 15. OR-ed in unmasked, 16 would change 0x1360 into 0x1370,
    // which is parameter 311 with ordinal 0.
    EXPECT_EQ(device.ConfigSetParameterRaw(310, 1, 0, 16, 50), -2);
    EXPECT_EQ(device.ConfigSetParameterRaw(310, 1, 0, -1, 0), -2);
    // The parameter has twelve bits: 4096 + 310 is 0x1136, and its low twelve bits are 0x136,
    // which is 310 again.
    EXPECT_EQ(device.ConfigSetParameterRaw(4096 + 310, 1, 0, 0, 0), -2) << "would alias parameter 310";
    // A refused get still writes its output, so the 5 placed in out beforehand has to become 0.
    EXPECT_EQ(device.ConfigGetParameterRaw(310, 0, &out, &sub, 16, 0), -2);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(device.ConfigSetCustomParam(1, 16, 0), -2);
    EXPECT_EQ(device.GetLastError(), -2);
    // An empty recording right after zero-timeout calls would prove little, since a frame might
    // still be on its way. Once the barrier's set is visible, an earlier one would be visible as
    // well.
    Barrier(device);
    const std::vector<Payload> sets = FramesSentTo(hooks_, kSetId);
    ASSERT_EQ(sets.size(), 1u) << "only the barrier went out";
    EXPECT_EQ(DecodeSent(sets[0]).param, 999u);
    EXPECT_TRUE(FramesSentTo(hooks_, kReqId).empty());
}

TEST_F(DeviceLowLevelTest, GetReturnsTheAnswerOfItsOrdinalWithItsSubValue) {
    ParamResponder responder(hooks_, kReqId, kSetId, kRespId);
    // The arguments are parameter, ordinal, value and sub-value, so the answer is tied to ordinal
    // 2 and not to the parameter alone.
    responder.Store(315, 2, -1234, 0x42);
    TestDevice device;
    int out = 0;
    uint8_t sub = 9;
    // The sub-value works both ways: the 9 in sub goes out with the request and is then
    // overwritten by the 0x42 of the answer.
    EXPECT_EQ(device.ConfigGetParameterRaw(315, 77, &out, &sub, 2, 500), 0);
    EXPECT_EQ(out, -1234);
    EXPECT_EQ(sub, 0x42);
    const std::vector<Payload> requests = FramesSentTo(hooks_, kReqId);
    ASSERT_EQ(requests.size(), 1u);
    // Parameter 315 is 0x13B, so with ordinal 2 the frame opens with 0x13B2. The 77 fills the
    // lowest value byte and the 9 is the sub-value before the call replaced it.
    EXPECT_EQ(requests[0], (Payload{0x13, 0xB2, 0x00, 0x00, 0x00, 77, 0x00, 9})) << "value and sub-value are sent";

    // A set followed by a get reads the stored value back.
    EXPECT_EQ(device.ConfigSetCustomParam(4242, 3, 500), 0);
    // Custom parameters travel as parameter 380 with the index as ordinal, which is why the
    // responder holds the value under (380, 3).
    EXPECT_EQ(device.ConfigGetCustomParam(&out, 3, 500), 0);
    EXPECT_EQ(out, 4242);
    EXPECT_EQ(responder.Stored(380, 3), 4242);
}

TEST_F(DeviceLowLevelTest, GetAnsweredOnlyWithAnotherOrdinalOrNotAtAllEndsWithMinus200AndZero) {
    ParamResponder responder(hooks_, kReqId, kSetId, kRespId);
    responder.Store(315, 2, 55, 0);
    // A request for ordinal 2 is now answered as ordinal 3. The parameter number still matches, so
    // only the ordinal check can reject the answer, and the get waits until its timeout ends.
    responder.SetAnswerOrdinalOffset(1);
    TestDevice device;
    int out = 7;
    EXPECT_EQ(device.ConfigGetParameterInt(315, &out, 2, 30), -200);
    EXPECT_EQ(out, 0) << "an answer for another ordinal is not reported";
    EXPECT_EQ(device.GetLastError(), -200);

    responder.SetSilent(true);
    // Set to 7 again so that the zero afterwards must come from this call and not from the one
    // before.
    out = 7;
    EXPECT_EQ(device.ConfigGetParameterInt(315, &out, 2, 0), -200) << "a zero timeout still waits a little";
    EXPECT_EQ(out, 0);
}

TEST_F(DeviceLowLevelTest, AnswersOfAnotherDeviceAreIgnored) {
    // Clearing the low six bits removes device 40 and OR-ing 6 puts another number in: 0x02041868
    // becomes 0x02041846.
    constexpr uint32_t kOtherResp = (kRespId & ~63u) | 6;
    // The request's own bytes are sent back unchanged, so parameter and ordinal fit. The device
    // number in the ID is the only thing that differs from a valid answer.
    zorv::aldrith::testing_support::FrameResponder responder(hooks_, [](uint32_t arbId, const Payload& data) {
        std::vector<zorv::aldrith::testing_support::InjectedFrame> out;
        if (arbId == kReqId) out.push_back({kOtherResp, data});
        return out;
    });
    TestDevice device;
    int out = 0;
    EXPECT_EQ(device.ConfigGetParameterInt(315, &out, 0, 30), -200);
}

TEST_F(DeviceLowLevelTest, DoubleValuesAreConvertedPerParameterBothWays) {
    ParamResponder responder(hooks_, kReqId, kSetId, kRespId);
    TestDevice device;
    // Gains are scaled by 4194304, so 2000.0 would need 8388608000, far beyond 32 bits, and is
    // held at the largest positive value.
    EXPECT_EQ(device.ConfigSetParameter(310, 2000.0, 0, 1, 500), 0);
    EXPECT_EQ(responder.Stored(310, 1), 0x7FFFFFFF) << "a too-large gain saturates, it does not turn negative";
    // -512.0 times 4194304 is exactly -2147483648, so the lowest 32-bit value is reached without
    // wrapping.
    EXPECT_EQ(device.ConfigSetParameter(313, -512.0, 0, 0, 500), 0);
    EXPECT_EQ(responder.Stored(313, 0), INT32_MIN);
    // The stored 65280 is 255 times 256, whereas 300.0 times 256 would be 76800: the value is
    // limited, not wrapped.
    EXPECT_EQ(device.ConfigSetParameter(350, 300.0, 300 % 256, 0, 500), 0);
    EXPECT_EQ(responder.Stored(350, 0), 65280);
    // This parameter is stored as the bits of a float and not as a scaled integer, so 0.25 becomes
    // 0x3E800000. A general scale factor for all parameters would break it.
    EXPECT_EQ(device.ConfigSetParameter(826, 0.25, 0, 0, 500), 0);
    EXPECT_EQ(responder.Stored(826, 0), std::bit_cast<int32_t>(0.25f));

    double value = -1.0;
    responder.Store(301, 0, 1023, 0);
    EXPECT_EQ(device.ConfigGetParameter(301, &value, 0, 500), 0);
    EXPECT_DOUBLE_EQ(value, 0.01);
    responder.Store(301, 0, 0, 0);
    EXPECT_EQ(device.ConfigGetParameter(301, &value, 0, 500), 0);
    EXPECT_DOUBLE_EQ(value, 0.0);
    // Reads back what the saturated set above stored under ordinal 1: 2000.0 returns as just under
    // 512. The order of the steps in this test matters for that reason.
    EXPECT_EQ(device.ConfigGetParameter(310, &value, 1, 500), 0);
    EXPECT_DOUBLE_EQ(value, 0x7FFFFFFF / 4194304.0);
}

TEST_F(DeviceLowLevelTest, StatusFramePeriodIsParameter300WithTheFrameIdAndPeriod) {
    ParamResponder responder(hooks_, kReqId, kSetId, kRespId);
    TestDevice device;
    constexpr uint32_t kStatusId = kBase | 0x41440;
    EXPECT_EQ(device.SetStatusFramePeriod(kStatusId, 0, 500), 0);
    const std::vector<Payload> sets = FramesSentTo(hooks_, kSetId);
    ASSERT_EQ(sets.size(), 1u);
    const ConfigParamFrame frame = DecodeSent(sets[0]);
    EXPECT_EQ(frame.param, 300u);
    // The frame ID travels in the 32-bit value and the period in the sub-value, which is the
    // opposite of what a reader may expect from a setter of periods.
    EXPECT_EQ(static_cast<uint32_t>(frame.value), kStatusId);
    EXPECT_EQ(frame.subValue, 1) << "period 0 asks for 1 ms";

    responder.Store(300, 0, static_cast<int32_t>(kStatusId), 20);
    int period = 0;
    // The answer's value repeats the frame ID, so the period has to be taken from the sub-value,
    // here 20.
    EXPECT_EQ(device.GetStatusFramePeriod(kStatusId, &period, 500), 0);
    EXPECT_EQ(period, 20);
}

TEST_F(DeviceLowLevelTest, FirmwareVersionIsReadOnceAndSwitchesTheVersionFrameOff) {
    TestDevice device;
    int version = 0;
    // Before a version frame arrives the getter reports 103 and -1, and it must not switch the
    // frame off, or the version could not be learned later.
    EXPECT_EQ(device.GetFirmwareVersion(&version), 103);
    EXPECT_EQ(version, -1);
    EXPECT_FALSE(device.HasFirmVersFlag());
    EXPECT_TRUE(device.enableCalls.empty());

    // Byte 0 is the major and byte 1 the minor number: 22 is 0x16, so 22.3 reads as 0x1603. The
    // 0x01 in the last byte does not enter the version.
    ASSERT_TRUE(InjectAndAwait(hooks_, kFirmId, {22, 3, 0, 0, 0, 0, 0, 0x01}));
    EXPECT_EQ(device.GetFirmwareVersion(&version), 0);
    EXPECT_EQ(version, 0x1603);
    EXPECT_TRUE(device.HasFirmVersFlag());
    EXPECT_EQ(device.enableCalls, std::vector<bool>{false});

    // Known for the object's life: a later frame is not read and the switch is not repeated.
    ASSERT_TRUE(InjectAndAwait(hooks_, kFirmId, {23, 0, 0, 0, 0, 0, 0, 0}));
    // Had the second frame been used, the result would be 0x1700 for 23.0.
    EXPECT_EQ(device.GetFirmVers(), 0x1603);
    EXPECT_EQ(device.enableCalls.size(), 1u);
}

class FirmwareLogTest : public DeviceLowLevelTest {
protected:
    void SetUp() override {
        DeviceLowLevelTest::SetUp();
        // The logger is a single shared object and the observer captures this fixture, so it must
        // be removed in TearDown; otherwise a later log call would reach a destroyed fixture.
        Logger::GetInstance().SetObserverForTesting([this](const LogRecord& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            records_.emplace_back(r.code, r.origin);
        });
    }
    void TearDown() override { Logger::GetInstance().SetObserverForTesting({}); }
    std::vector<std::pair<ErrorCode, std::string>> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns the records and leaves the list empty under one lock, so each call yields only
        // what was logged since the previous call.
        return std::exchange(records_, {});
    }

    std::mutex mutex_;
    std::vector<std::pair<ErrorCode, std::string>> records_;
};

TEST_F(FirmwareLogTest, UnknownFirmwareIsSilentForOneHundredChecksThenLogs103) {
    TestDevice device;
    // No version frame is injected here. The first 100 checks count silently, and from the 101st
    // on each check logs, so the two further calls give two records.
    for (int i = 0; i < 100; ++i) device.CheckFirmVers(22, 0, -8);
    EXPECT_TRUE(Take().empty());
    device.CheckFirmVers(22, 0, -8);
    device.CheckFirmVers(22, 0, -8);
    const auto logged = Take();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], std::make_pair(ErrorCode{103}, std::string("Test Device 40")));
    EXPECT_EQ(device.GetLastError(), 0) << "checks only log";
}

TEST_F(FirmwareLogTest, OldAndUnsupportedFirmwareLogTheirTexts) {
    struct Case {
        uint32_t deviceNumber;
        uint8_t major, minor;
        std::vector<std::pair<ErrorCode, std::string>> expected;
    };
    // Covers three outcomes: 11.5 logs both the minimum and the unsupported text, in that order;
    // 20.0 logs only the minimum; 22.0 equals the minimum and logs nothing. Separate device
    // numbers keep one case's version frame from serving another.
    const Case cases[] = {
        {41,
         11,
         5,
         {{-8, "Test Device 41, firm must be >= 22.0"}, {-11, "Test Device 41 has unsupported firmware version:11.5"}}},
        {42, 20, 0, {{-8, "Test Device 42, firm must be >= 22.0"}}},
        {43, 22, 0, {}},
    };
    for (const Case& c : cases) {
        TestDevice device(c.deviceNumber);
        ASSERT_TRUE(InjectAndAwait(hooks_, 0x02041780 | c.deviceNumber, {c.major, c.minor, 0, 0, 0, 0, 0, 0}));
        // Drops whatever was logged while the device was built and its frame arrived, so the
        // comparison sees only the check itself.
        Take();
        device.CheckFirmVers(22, 0, -8);
        // The braces convert the bytes to int; a uint8_t would be streamed as a character.
        EXPECT_EQ(Take(), c.expected) << int{c.major} << "." << int{c.minor};
    }
}

TEST_F(DeviceLowLevelTest, ResetFramesAreDecodedAndHasResetOccurredClearsTheLatch) {
    TestDevice device;
    bool occurred = true;
    EXPECT_EQ(device.HasResetOccurred(&occurred), 0);
    EXPECT_FALSE(occurred);
    int count = -1;
    EXPECT_EQ(device.GetResetCount(&count), -3);
    EXPECT_EQ(count, 0);

    // Bytes 0 and 1 hold the count and bytes 2 and 3 the flags, high byte first: 0x0102 is 258
    // resets and 0x8001 the flags.
    ASSERT_EQ(hooks_.Inject(kResetId, Payload{0x01, 0x02, 0x80, 0x01, 0, 0, 0, 0}.data(), 8), 0);
    // The polling call itself consumes the frame: the first call to return 0 has read it. The
    // flags getter below therefore finds nothing new, although its decoded value is there.
    ASSERT_TRUE(WaitUntil([&] { return device.GetResetCount(&count) == 0; }));
    EXPECT_EQ(count, 0x0102);
    int flags = 0;
    EXPECT_EQ(device.GetResetFlags(&flags), -3) << "each reset frame is read once";
    EXPECT_EQ(flags, 0x8001) << "the decoded flags stay";
    EXPECT_EQ(device.HasResetOccurred(&occurred), 0);
    EXPECT_TRUE(occurred) << "seen by the count getter";
    EXPECT_EQ(device.HasResetOccurred(&occurred), 0);
    EXPECT_FALSE(occurred) << "no new reset frame since";

    ASSERT_EQ(hooks_.Inject(kResetId, Payload{0, 3, 0, 0, 0, 0, 0, 0}.data(), 8), 0);
    // TakeResetOccurred reads a waiting frame and clears the latch in one call, so the poll that
    // succeeds is also the one that uses up the reset.
    ASSERT_TRUE(WaitUntil([&] { return device.TakeResetOccurred(); }));
    EXPECT_FALSE(device.TakeResetOccurred());
}

// Uses plain TEST without the fixture, since none of these checks sends or awaits a frame.
TEST(DeviceLowLevelLocal, IdentityStringsAndBufferBounds) {
    TestDevice device;
    int number = -1;
    EXPECT_EQ(device.GetDeviceNumber(&number), 0);
    EXPECT_EQ(number, 40);
    EXPECT_EQ(device.GetBaseID(), kBase);

    char buf[8];
    size_t written = 99;
    EXPECT_EQ(device.GetDescription(buf, sizeof buf, &written), 0);
    EXPECT_STREQ(buf, "Test De");  // "Test Device 40" cut to fit
    // The count includes the terminating zero: seven characters and the terminator fill the eight
    // bytes.
    EXPECT_EQ(written, 8u);
    EXPECT_EQ(device.GetDescription(buf, -1, &written), -2) << "a negative capacity is not a huge one";
    EXPECT_EQ(written, 0u);

    device.SetLastUnitString("rotations");
    // A capacity of zero has no room even for the terminator, so it is refused, while an empty
    // string with enough room succeeds.
    EXPECT_EQ(device.GetLastUnitString(buf, 0, &written), -2);
    EXPECT_EQ(device.GetLastUnitString(buf, 4, &written), 0);
    EXPECT_STREQ(buf, "rot");
    device.ClearLastUnitString();
    EXPECT_EQ(device.GetLastUnitString(buf, 4, &written), 0);
    EXPECT_STREQ(buf, "");

    double seconds = -1;
    device.SetLastTimestamp(1500000);
    EXPECT_EQ(device.GetLastTimestamp(&seconds), 0);
    EXPECT_DOUBLE_EQ(seconds, 1.5);
    // Past 2^31 microseconds (35.8 minutes of run time) the time keeps counting up.
    device.SetLastTimestamp(3'000'000'000u);
    // Taken as a signed 32-bit number, 3000000000 would be -1294967296 and the time would jump to
    // about -1295 seconds.
    EXPECT_EQ(device.GetLastTimestamp(&seconds), 0);
    EXPECT_DOUBLE_EQ(seconds, 3000.0);
    device.ClearLastTimestamp();
    EXPECT_EQ(device.GetLastTimestamp(&seconds), 0);
    EXPECT_DOUBLE_EQ(seconds, 0.0);

    // The first argument that is not zero becomes both the result and the stored last error, so
    // 101 wins over the -3 behind it.
    EXPECT_EQ(device.SetLastErrorFirstNonZero(0, -3), -3);
    EXPECT_EQ(device.SetLastErrorFirstNonZero(101, -3), 101);
    EXPECT_EQ(device.GetLastError(), 101);
}

// ---- Against a simulated device ----

TEST_F(DeviceLowLevelTest, SimulatedDeviceStoresAParameterAndReadsItBack) {
    TestDevice device(kSimulatedNumber);
    // No responder is installed here; the simulated device answers itself. 0.75 has an exact
    // binary form, so it survives scaling by a power of two and can be compared exactly.
    EXPECT_EQ(device.ConfigSetParameter(311, 0.75, 0, 2, 500), 0);
    double gain = 0;
    EXPECT_EQ(device.ConfigGetParameter(311, &gain, 2, 500), 0);
    EXPECT_DOUBLE_EQ(gain, 0.75);
    EXPECT_EQ(device.ConfigSetCustomParam(-77, 1, 500), 0);
    int custom = 0;
    EXPECT_EQ(device.ConfigGetCustomParam(&custom, 1, 500), 0);
    EXPECT_EQ(custom, -77);

    constexpr uint32_t kStatusId = 0x02041440 | kSimulatedNumber;
    EXPECT_EQ(device.SetStatusFramePeriod(kStatusId, 40, 500), 0);
    int period = 0;
    EXPECT_EQ(device.GetStatusFramePeriod(kStatusId, &period, 500), 0);
    EXPECT_EQ(period, 40);
}

TEST_F(DeviceLowLevelTest, SimulatedDeviceReportsItsFirmwareAndItsResets) {
    TestDevice device(kSimulatedNumber);
    // The version frame comes from the simulated device in its own time. Polling repeats the read
    // many times, yet the list below must show a single switch.
    ASSERT_TRUE(WaitUntil([&] { return device.GetFirmVers() != -1; }));
    int version = 0;
    EXPECT_EQ(device.GetFirmwareVersion(&version), 0);
    EXPECT_EQ(version, 0x1600);
    EXPECT_EQ(device.enableCalls, std::vector<bool>{false});

    // The power-up reset has to be used up before the simulated one is triggered; otherwise the
    // count getter below could succeed on the old frame and report 1.
    ASSERT_TRUE(WaitUntil([&] { return device.TakeResetOccurred(); })) << "the power-up reset";
    EXPECT_FALSE(device.TakeResetOccurred());
    ASSERT_EQ(c_SimSetPhysicsInput(ZA_SIM_MORVO_QRK, kSimulatedNumber, "Reset", 1.0), 0);
    int count = 0;
    ASSERT_TRUE(WaitUntil([&] { return device.GetResetCount(&count) == 0; }));
    EXPECT_EQ(count, 2) << "power-up and the simulated reset";
    bool occurred = false;
    EXPECT_EQ(device.HasResetOccurred(&occurred), 0);
    EXPECT_TRUE(occurred);
    EXPECT_EQ(device.HasResetOccurred(&occurred), 0);
    EXPECT_FALSE(occurred);
}

}  // namespace

}  // namespace device_lowlevel_test
