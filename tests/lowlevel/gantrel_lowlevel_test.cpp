// The IO board against the simulated bus: the bytes of its two control frames (read back from the
// network state manager's table), its status frames injected as the board would send them (plain
// and scrambled), its parameters and the refusals of channels and pins out of range.

#include "lowlevel/gantrel_lowlevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lowlevel/config_param_frame.h"
#include "support/sim_bus_fixture.h"
#include "platform/can/network_state_manager.h"
#include "protocol/status_frame_scrambling.h"
#include "zorv_aldrith/sim.h"

namespace gantrel_lowlevel_test {

namespace {

namespace protocol = zorv::aldrith::protocol;
using zorv::aldrith::lowlevel::ConfigParamFrame;
using zorv::aldrith::lowlevel::LowLevelGantrel;
using zorv::aldrith::platform::DeviceType;
using zorv::aldrith::platform::can::NetworkStateManager;
using zorv::aldrith::testing_support::FramesSentTo;
using zorv::aldrith::testing_support::HooksOf;
using zorv::aldrith::testing_support::InjectAndAwait;
using zorv::aldrith::testing_support::KeepDiagnosticsServerQuiet;
using zorv::aldrith::testing_support::Payload;
using zorv::aldrith::testing_support::WaitUntil;

constexpr uint32_t kBase = 0x03040000;
constexpr uint32_t kMain = 0x0000;
constexpr uint32_t kPwm = 0x0040;

// The number is not masked here, so callers must pass 0 to 63. Id(5, kPwm) gives 0x03040045.
uint32_t Id(int n, uint32_t apiPart) { return kBase | apiPart | static_cast<uint32_t>(n); }

// The stored control frame of an ID, or nothing when it is not registered.
std::optional<Payload> Stored(uint32_t id) {
    uint64_t word = 0;
    // Keeps two states apart that a plain payload would merge: a registered frame of zeros gives
    // Payload{}, an unregistered ID gives nullopt. Several tests depend on that difference.
    if (NetworkStateManager::GetInstance().GetControlFrame("", id, word) != 0) return std::nullopt;
    Payload p{};
    // Copies the word in memory order, so index 0 is the first byte of the stored frame whatever
    // the host's byte order.
    std::memcpy(p.data(), &word, 8);
    return p;
}

class GantrelTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeepDiagnosticsServerQuiet();
        hooks_.StartRecording();
        // A carrier binds its library, whose injector then sends the board's status frames.
        ASSERT_EQ(c_SimCreate(ZA_SIM_MORVO_QRK, 61), 0);
    }

    // The caller owns the board and must keep it in scope while it reads the frames, since
    // destroying the board withdraws them from the table.
    std::unique_ptr<LowLevelGantrel> Board(int n) { return std::make_unique<LowLevelGantrel>(n); }

    zorv::aldrith::sim::TestHooks& hooks_ = HooksOf(DeviceType::MorvoQRK);
};

TEST_F(GantrelTest, ConstructionRegistersAZeroMainFrameAndMasksTheDeviceNumber) {
    // 69 is 0x45, and its low six bits are 5. The description and the frame IDs must use the
    // masked number as well, which the checks below confirm.
    const auto board = Board(64 + 5);
    EXPECT_EQ(board->DeviceNumber(), 5u);
    EXPECT_EQ(board->DescriptionString(), "Gantrel 5");
    EXPECT_EQ(Stored(Id(5, kMain)), Payload{});
    EXPECT_EQ(Stored(Id(5, kPwm)), std::nullopt) << "the PWM frame waits for the first PWM call";
}

TEST_F(GantrelTest, LedDutiesFillTheirTenBitFieldsAndSaturate) {
    struct Case {
        const char* name;
        int channel;
        int duty;
        Payload bytes;
    };
    // The ten-bit fields are packed without gaps: A takes byte 0 and the top two bits of byte 1, B
    // the next six and the top four of byte 2, C the rest up to byte 3. For B, 0x201 splits into
    // 100000 and 0001, giving 0x20 and 0x10. 1024 and 1 << 20 have ten zero low bits, so masking
    // instead of saturating would turn the LED off.
    const Case cases[] = {
        {"A full", 0, 1023, {0xFF, 0xC0, 0, 0, 0, 0, 0, 0}},
        {"B full", 1, 1023, {0, 0x3F, 0xF0, 0, 0, 0, 0, 0}},
        {"C full", 2, 1023, {0, 0, 0x0F, 0xFC, 0, 0, 0, 0}},
        {"B 0x201", 1, 0x201, {0, 0x20, 0x10, 0, 0, 0, 0, 0}},
        {"B beyond full saturates", 1, 1024, {0, 0x3F, 0xF0, 0, 0, 0, 0, 0}},
        {"C far beyond full stays in its field", 2, 1 << 20, {0, 0, 0x0F, 0xFC, 0, 0, 0, 0}},
        {"A negative is off", 0, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    int n = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own number, 11 to 17, so the expected bytes need to hold only the one
        // duty set in that case.
        const auto board = Board(++n);
        // The duty comes first and the channel second, the reverse of SetPWMOutput. Both are ints,
        // so the compiler does not notice a swap.
        EXPECT_EQ(board->SetLEDOutput(c.duty, c.channel), 0);
        EXPECT_EQ(Stored(Id(n, kMain)), c.bytes);
        EXPECT_EQ(board->GetLastError(), 0);
    }
}

TEST_F(GantrelTest, ChannelsAndPinsOutOfRangeAreRefusedAndTouchNothing) {
    const auto board = Board(20);
    // Puts non-zero bits into the frame first, so that a refused call that cleared or shifted
    // something would show in the comparison with before.
    ASSERT_EQ(board->SetLEDOutput(1023, 1), 0);
    ASSERT_EQ(board->SetGeneralOutputs(0x001, 0x001), 0);
    const Payload before = *Stored(Id(20, kMain));
    // Channel 33 is listed because a number reduced modulo 32 would pass as channel 1.
    for (const int channel : {-1, 3, 32 + 1}) {
        SCOPED_TRACE(channel);
        // Clears the error each time, so the -2 read below must have been stored by this call.
        board->SetLastError(0);
        EXPECT_EQ(board->SetLEDOutput(5, channel), -2);
        EXPECT_EQ(board->GetLastError(), -2);
    }
    // 11 is the first number past the last pin. 35 and -29 both leave 3 modulo 32, so a shift with
    // an unchecked count could silently change pin 3.
    for (const int pin : {-1, 11, 31, 32 + 3, -29}) {
        SCOPED_TRACE(pin);
        EXPECT_EQ(board->SetGeneralOutput(pin, true, true), -2);
        EXPECT_EQ(board->GetLastError(), -2);
        bool value = true;
        // A refused read still writes its output: value starts as true and must end as false.
        EXPECT_EQ(board->GetGeneralInput(pin, &value), -2);
        EXPECT_FALSE(value);
    }
    EXPECT_EQ(board->OutputBits(), 0x001u);
    EXPECT_EQ(board->OutputEnableBits(), 0x001u);
    EXPECT_EQ(Stored(Id(20, kMain)), before);

    for (const int channel : {-1, 4, 32}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(board->SetPWMOutput(channel, 100), -2);
        EXPECT_EQ(board->EnablePWMOutput(channel, true), -2);
        EXPECT_EQ(board->GetLastError(), -2);
        double out[2] = {7, 7};
        EXPECT_EQ(board->GetPWMInput(channel, out), -2);
        // Unlike the input pin getter, this one leaves the output alone when the channel is
        // refused. For a valid channel without data it writes zeros, as the PWM input test shows.
        EXPECT_EQ(out[0], 7);
    }
    EXPECT_EQ(Stored(Id(20, kPwm)), std::nullopt) << "a refused channel does not start the PWM frame";
}

TEST_F(GantrelTest, GeneralOutputsFillBytesFiveToSevenAndKeepBitsFourAndThreeOfByteSix) {
    const auto board = Board(21);
    EXPECT_EQ(board->SetGeneralOutputs(0x7FF, 0x7FF), 0);
    // Output bits 10 to 3 fill byte 5 and bits 2 to 0 the top of byte 6. Enable bits 10 to 8 fill
    // the bottom of byte 6 and bits 7 to 0 byte 7. That leaves bits 4 and 3 of byte 6 free, hence
    // 0xE7.
    EXPECT_EQ(Stored(Id(21, kMain)), (Payload{0, 0, 0, 0, 0, 0xFF, 0xE7, 0xFF}));

    // Bits the board's frame carries beside the outputs survive every output edit.
    Payload withKept = *Stored(Id(21, kMain));
    withKept[6] = 0x18;
    // Writes to the manager's table past the board. The next edit keeps these bits only if it
    // starts from the stored frame and does not rebuild it from the board's own fields.
    ASSERT_EQ(NetworkStateManager::GetInstance().ChangeControlFrameData("", Id(21, kMain), withKept.data(), false), 0);
    EXPECT_EQ(board->SetGeneralOutputs(0xFFFF'F800u | 0x405, 0x102), 0) << "bits above pin 10 are dropped";
    // 0x405 gives 0x80 in byte 5 and 0xA0 in byte 6; enable 0x102 adds 0x01 there and 0x02 in byte
    // 7. With the kept 0x18, byte 6 becomes 0xB9.
    EXPECT_EQ(Stored(Id(21, kMain)), (Payload{0, 0, 0, 0, 0, 0x80, 0xB9, 0x02}));
    EXPECT_EQ(board->OutputBits(), 0x405u);

    // Pin 3 set high and enabled, then low and still enabled.
    const auto pins = Board(22);
    EXPECT_EQ(pins->SetGeneralOutput(3, true, true), 0);
    EXPECT_EQ(Stored(Id(22, kMain)), (Payload{0, 0, 0, 0, 0, 0x01, 0x00, 0x08}));
    EXPECT_EQ(pins->SetGeneralOutput(3, false, true), 0);
    EXPECT_EQ(Stored(Id(22, kMain)), (Payload{0, 0, 0, 0, 0, 0x00, 0x00, 0x08}));
    // Value and enable are independent: pin 10 goes high without its enable bit, and pin 3 keeps
    // the enable from the earlier call. Pin 0 adds 0x20 in byte 6 and 0x01 in byte 7, which makes
    // 0x09.
    EXPECT_EQ(pins->SetGeneralOutput(10, true, false), 0);
    EXPECT_EQ(pins->SetGeneralOutput(0, true, true), 0);
    EXPECT_EQ(Stored(Id(22, kMain)), (Payload{0, 0, 0, 0, 0, 0x80, 0x20, 0x09}));
}

TEST_F(GantrelTest, PwmDutiesAndEnablesFillThePwmFrameStartedOnFirstUse) {
    const auto board = Board(23);
    EXPECT_EQ(board->SetPWMOutput(3, 1023), 0);
    EXPECT_EQ(Stored(Id(23, kPwm)), (Payload{0, 0, 0, 0x03, 0xFF, 0, 0, 0})) << "PWM 3 across bytes 3 and 4";
    // 0x155 is 0101010101 in binary: the upper eight bits give 0x55 in byte 0 and the lower two
    // 0x40 in byte 1. Duties outside 0 to 1023 are limited, so 5000 leaves channel 3 at full and
    // -3 leaves channel 1 at zero.
    EXPECT_EQ(board->SetPWMOutput(0, 0x155), 0);
    EXPECT_EQ(board->SetPWMOutput(3, 5000), 0);
    EXPECT_EQ(board->SetPWMOutput(1, -3), 0);
    EXPECT_EQ(Stored(Id(23, kPwm)), (Payload{0x55, 0x40, 0, 0x03, 0xFF, 0, 0, 0}));
    // Channel k has its enable at bit 4 + k of byte 7, so all four make 0xF0, and dropping channel
    // 1, which is 0x20, leaves 0xD0.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(board->EnablePWMOutput(k, true), 0);
    EXPECT_EQ((*Stored(Id(23, kPwm)))[7], 0xF0);
    EXPECT_EQ(board->EnablePWMOutput(1, false), 0);
    EXPECT_EQ((*Stored(Id(23, kPwm)))[7], 0xD0);
    EXPECT_EQ(Stored(Id(23, kMain)), Payload{}) << "the main frame is not touched";

    const auto enabledFirst = Board(24);
    // Enabling a channel also counts as first use: it registers the frame with all duties at zero.
    EXPECT_EQ(enabledFirst->EnablePWMOutput(2, true), 0);
    EXPECT_EQ(Stored(Id(24, kPwm)), (Payload{0, 0, 0, 0, 0, 0, 0, 0x40}));
}

TEST_F(GantrelTest, DestroyingABoardWithdrawsBothControlFrames) {
    auto board = Board(25);
    ASSERT_EQ(board->SetPWMOutput(0, 512), 0);
    // Shows that the PWM frame was registered, without which its absence after the reset would
    // prove nothing.
    ASSERT_TRUE(Stored(Id(25, kPwm)));
    board.reset();
    EXPECT_EQ(Stored(Id(25, kMain)), std::nullopt);
    EXPECT_EQ(Stored(Id(25, kPwm)), std::nullopt);
}

TEST_F(GantrelTest, TheFirstFirmwareReadSwitchesTheFirmwareStatusFrameOffInByteFour) {
    const auto board = Board(26);
    ASSERT_TRUE(InjectAndAwait(hooks_, Id(26, 0x1640), {22, 1, 0, 0, 0, 0, 0, 0}));
    int version = 0;
    EXPECT_EQ(board->GetFirmwareVersion(&version), 0);
    EXPECT_EQ(version, 0x1601);
    // Reading the version sets bit 0 of byte 4, so here a set bit means off. Switching the frame
    // on again clears the bit and brings back the all-zero frame.
    EXPECT_EQ(Stored(Id(26, kMain)), (Payload{0, 0, 0, 0, 0x01, 0, 0, 0}));
    board->EnableFirmStatusFrame(true);
    EXPECT_EQ(Stored(Id(26, kMain)), Payload{});
}

TEST_F(GantrelTest, ControlFramePeriodsNeedARegisteredFrame) {
    const auto board = Board(27);
    EXPECT_EQ(board->SetControlFramePeriod(static_cast<int>(kMain), 300), 0);
    // The PWM frame is not in the table yet, and a period can be changed only for a registered
    // frame. The SetPWMOutput call below registers it, after which the same request succeeds.
    EXPECT_EQ(board->SetControlFramePeriod(static_cast<int>(kPwm), 10), -9) << "the PWM frame before first use";
    EXPECT_EQ(board->GetLastError(), -9);
    ASSERT_EQ(board->SetPWMOutput(2, 1), 0);
    EXPECT_EQ(board->SetControlFramePeriod(static_cast<int>(Id(27, kPwm)), 10), 0) << "a full ID works too";
}

TEST_F(GantrelTest, BusVoltageIsByteFiveInTenthsAboveFourVolts) {
    const auto board = Board(28);
    double volts = -1;
    EXPECT_EQ(board->GetBusVoltage(&volts), -3) << "nothing received";
    // With nothing received the raw byte is 0 and the formula still yields its offset of 4.0.
    // Callers have to check the returned code, as the voltage alone looks plausible.
    EXPECT_DOUBLE_EQ(volts, 4.0);
    EXPECT_EQ(board->GetLastError(), -3);
    ASSERT_TRUE(InjectAndAwait(hooks_, Id(28, 0x1400), {0, 0, 0, 0, 0, 84, 0, 0}));
    EXPECT_EQ(board->GetBusVoltage(&volts), 0);
    // 84 tenths are 8.4, plus the offset of 4 gives 12.4.
    EXPECT_DOUBLE_EQ(volts, 12.4);
    EXPECT_EQ(board->GetLastError(), 0);
}

// A frame of general inputs and quadrature values in the board's layout, as literal bytes.
constexpr Payload kInputs{0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x80 | 0x05, 0x09, 0x00};  // pins 10, 8, 3, 0

TEST_F(GantrelTest, InputsAndQuadratureDecodeTheirFieldsWithTheTimesEightFlags) {
    const auto board = Board(29);
    ASSERT_TRUE(InjectAndAwait(hooks_, Id(29, 0x1440), kInputs));
    int position = 0;
    int velocity = 0;
    EXPECT_EQ(board->GetQuadraturePosition(&position), 0);
    // The three position bytes are a signed 24-bit number, so 0xFFFFFF is -1. Bit 7 of byte 5 is
    // set and multiplies it by eight, giving -8.
    EXPECT_EQ(position, -8) << "0xFFFFFF times eight";
    EXPECT_EQ(board->GetQuadratureVelocity(&velocity), 0);
    // Bytes 3 and 4 hold 0x0010, which is 16. The velocity has its own times-eight flag, so the
    // position's flag must not affect it.
    EXPECT_EQ(velocity, 16) << "byte 5 bit 6 clear";
    EXPECT_EQ(board->GetQuadratureSensor(&position, &velocity), 0);
    EXPECT_EQ(position, -8);
    EXPECT_EQ(velocity, 16);

    bool pins[20];
    std::fill(std::begin(pins), std::end(pins), true);
    EXPECT_EQ(board->GetGeneralInputs(pins, 4), 0);
    // Five entries are compared although four were asked for: the fifth still holds the true it
    // was filled with, while the decoded pin 4 would be false.
    EXPECT_EQ((std::vector<bool>(pins, pins + 5)), (std::vector<bool>{true, false, false, true, true}))
        << "exactly four written";
    std::fill(std::begin(pins), std::end(pins), true);
    // Pin 0 is expected to be true, like the fill value, so it is set to false first to make sure
    // that the call writes it.
    pins[0] = false;
    EXPECT_EQ(board->GetGeneralInputs(pins, 20), 0);
    const std::vector<bool> expected{true, false, false, true, false, false, false, false, true, false, true};
    EXPECT_EQ(std::vector<bool>(pins, pins + 11), expected);
    EXPECT_TRUE(std::all_of(pins + 11, pins + 20, [](bool b) { return b; })) << "eleven at most";
    for (int pin = 0; pin < 11; ++pin) {
        // Starts from the opposite of the expected value, so a call that writes nothing fails for
        // every pin.
        bool value = !expected[pin];
        EXPECT_EQ(board->GetGeneralInput(pin, &value), 0);
        EXPECT_EQ(value, expected[pin]) << pin;
    }

    const auto silent = Board(30);
    position = velocity = 5;
    EXPECT_EQ(silent->GetQuadratureSensor(&position, &velocity), -3);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(velocity, 0);
    EXPECT_EQ(silent->GetLastError(), -3);
}

struct ScrambleCase {
    const char* name;
    protocol::ScrambleSelector selector;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScrambleCase. Failures then show the case's name and not its raw bytes.
void PrintTo(const ScrambleCase& c, std::ostream* os) { *os << c.name; }

class GantrelScrambledInputsTest : public GantrelTest, public ::testing::WithParamInterface<ScrambleCase> {};

TEST_P(GantrelScrambledInputsTest, DecodeAsThePlainFrameForDevicesZeroAnd63) {
    // 0 and 63 are the ends of the device number range. The number goes into the scrambling, so
    // sender and board must use the same one.
    for (const int n : {0, 63}) {
        SCOPED_TRACE(n);
        const auto board = Board(n);
        Payload sent = kInputs;
        protocol::ScrambleStatusFrame(sent.data(), protocol::ScrambleSelectorBits::kBits1_0, GetParam().selector,
                                      protocol::ScrambleKeyKind::kIoBoard, n);
        if (GetParam().selector == protocol::ScrambleSelector::kScheme1 ||
            GetParam().selector == protocol::ScrambleSelector::kScheme2) {
            // Makes sure that the two schemes really changed the data; otherwise the test could
            // pass without unscrambling. Only the first seven bytes count, so a change in the last
            // byte alone is not enough.
            EXPECT_NE(std::vector<uint8_t>(sent.begin(), sent.begin() + 7),
                      std::vector<uint8_t>(kInputs.begin(), kInputs.begin() + 7));
        }
        ASSERT_TRUE(InjectAndAwait(hooks_, Id(n, 0x1440), sent));
        int position = 0;
        int velocity = 0;
        bool pins[11] = {};
        EXPECT_EQ(board->GetQuadratureSensor(&position, &velocity), 0);
        EXPECT_EQ(board->GetGeneralInputs(pins, 11), 0);
        // The expected values are those of the plain frame for every selector, which is what makes
        // the scrambling invisible to callers.
        EXPECT_EQ(position, -8);
        EXPECT_EQ(velocity, 16);
        EXPECT_EQ(std::vector<bool>(pins, pins + 11),
                  (std::vector<bool>{true, false, false, true, false, false, false, false, true, false, true}));
    }
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores. That is why the two plain selectors have different names.
INSTANTIATE_TEST_SUITE_P(Selectors, GantrelScrambledInputsTest,
                         ::testing::Values(ScrambleCase{"Plain", protocol::ScrambleSelector::kPlain},
                                           ScrambleCase{"PlainThree", protocol::ScrambleSelector::kPlainAlternate},
                                           ScrambleCase{"SchemeOne", protocol::ScrambleSelector::kScheme1},
                                           ScrambleCase{"SchemeTwo", protocol::ScrambleSelector::kScheme2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GantrelTest, PwmInputsGivePeriodAndPulseWidthInMicroseconds) {
    const auto board = Board(31);
    // Duty fraction 0x000800 (one half), period count 0x4000 steps of 0.256 us.
    ASSERT_TRUE(InjectAndAwait(hooks_, Id(31, 0x14C0), {0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0, 0}));
    // Duty fraction 0x001000 (whole), the largest period count 0x7FFFF; scheme 1.
    Payload full{0x00, 0x10, 0x00, 0xFF, 0xFF, 0xE0, 0, 0};
    // Scrambling comes last, after the bytes are complete, and uses the board's own number 31.
    protocol::ScrambleStatusFrame(full.data(), protocol::ScrambleSelectorBits::kBits1_0,
                                  protocol::ScrambleSelector::kScheme1, protocol::ScrambleKeyKind::kIoBoard, 31);
    ASSERT_TRUE(InjectAndAwait(hooks_, Id(31, 0x1540), full));
    double out[2] = {};
    EXPECT_EQ(board->GetPWMInput(1, out), 0);
    // Index 1 is the period and index 0 the pulse width. The period count sits in the top 19 bits
    // of bytes 3 to 5: 0x080000 shifted down by five is 0x4000, or 16384 steps and 4194.304 us.
    // The duty fraction counts 4096 as whole, so 0x800 halves that.
    EXPECT_DOUBLE_EQ(out[1], 16384 * 0.256);
    EXPECT_DOUBLE_EQ(out[0], 16384 * 0.256 / 2);
    EXPECT_EQ(board->GetPWMInput(3, out), 0);
    // 0xFFFFE0 shifted down by five is 0x7FFFF, the largest count. With a whole duty the pulse is
    // as long as the period.
    EXPECT_DOUBLE_EQ(out[1], 0x7FFFF * 0.256);
    EXPECT_DOUBLE_EQ(out[0], 0x7FFFF * 0.256);

    // Nothing arrived on channel 0: zeros, and the receive code is reported and kept.
    out[0] = out[1] = 9;
    EXPECT_EQ(board->GetPWMInput(0, out), -3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(board->GetLastError(), -3);
}

TEST_F(GantrelTest, ParameterSettersSendTheirNumbersAndValues) {
    const auto board = Board(32);
    const uint32_t setId = Id(32, 0x1880);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each receives
        // the board as its argument.
        int (*call)(LowLevelGantrel&);
        uint32_t param;
        int32_t value;
    };
    const Case cases[] = {
        {"quadrature position", [](LowLevelGantrel& b) { return b.SetQuadraturePosition(-1234, 0); }, 401, -1234},
        {"velocity period", [](LowLevelGantrel& b) { return b.ConfigVelocityMeasurementPeriod(50, 0); }, 325, 50},
        {"velocity window", [](LowLevelGantrel& b) { return b.ConfigVelocityMeasurementWindow(16, 0); }, 326, 16},
        {"clear on limit F", [](LowLevelGantrel& b) { return b.ConfigClearPositionOnLimitF(true, 0); }, 320, 1},
        {"clear on limit R", [](LowLevelGantrel& b) { return b.ConfigClearPositionOnLimitR(false, 0); }, 321, 0},
        {"clear on index", [](LowLevelGantrel& b) { return b.ConfigClearPositionOnQuadIdx(true, 0); }, 322, 1},
        {"factory default", [](LowLevelGantrel& b) { return b.ConfigFactoryDefault(0); }, 500, 0xA5A5},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].call(*board), 0);
        // The setters use timeout 0 and return without an echo, so frame i may not be recorded
        // yet. Waiting for exactly i + 1 frames also shows that each setter sends one frame and no
        // more.
        ASSERT_TRUE(WaitUntil([&] { return FramesSentTo(hooks_, setId).size() == i + 1; }));
        const ConfigParamFrame sent = ConfigParamFrame::Decode(FramesSentTo(hooks_, setId)[i].data());
        EXPECT_EQ(sent.param, cases[i].param);
        EXPECT_EQ(sent.value, cases[i].value);
    }
}

TEST_F(GantrelTest, TheBoardReportsNoFaults) {
    const auto board = Board(33);
    int bits = 7;
    EXPECT_EQ(board->GetFaults(&bits), 101);
    // Even with the code 101 the output is written, so the 7 must be replaced by 0 and callers do
    // not act on old bits.
    EXPECT_EQ(bits, 0);
    bits = 7;
    EXPECT_EQ(board->GetStickyFaults(&bits), 101);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(board->ClearStickyFaults(0), 101);
    EXPECT_EQ(board->GetLastError(), 101);
}

}  // namespace

}  // namespace gantrel_lowlevel_test
