// The simulated motor controllers on their own, driven by Update only: the enable and command echo
// of 0x401C0, the feedback device of 0x414C0 and 0x416C0, the accessory-port and temperature
// frames, and the fault bits that inputs and conditions set, each latching its own sticky bit.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "protocol/bit_field.h"
#include "protocol/mot_controller_frames.h"
#include "sim/core/motor_controller_device.h"
#include "sim/robot_side.h"

namespace motor_controller_status_bits_test {

namespace {

namespace sim = zorv::aldrith::sim;
namespace protocol = zorv::aldrith::protocol;
namespace mc = protocol::mot_controller;
using Frame = std::array<uint8_t, 8>;
using zorv::aldrith::testing_support::ControlCommand;
using zorv::aldrith::testing_support::ControlFrame;

// Steps one simulated controller through simulated time and checks single bits and fields in the
// frames it sends. A test hands the device robot frames or named physics inputs, advances it with
// Update(1) calls, then reads what the device pushed into a recording sink. Parameterised suites
// walk tables of command echoes, models and faults, while plain tests cover the enable timeout and
// overridden limit switches. Time passes only through those steps, so inputs must be applied
// before the run whose frames are examined.
constexpr uint32_t kNumber = 9;

// Keeps a copy of every frame in sending order. Lookups compare the full arbitration id, so a
// frame sent under another family base or device number counts as not sent.
class RecordingSink final : public sim::FrameSink {
public:
    explicit RecordingSink(uint32_t base) : base_(base) {}
    void Send(uint32_t arbId, const uint8_t* data, uint8_t len) override {
        // Zero-filled first, so the tail of a frame shorter than 8 bytes reads as zeros; len must
        // not exceed 8, the size of the array.
        Frame f{};
        std::copy_n(data, len, f.begin());
        sent.push_back({arbId, f});
    }
    size_t Count(uint32_t apiPart) const {
        size_t n = 0;
        for (const auto& s : sent) n += s.first == (base_ | apiPart | kNumber) ? 1 : 0;
        return n;
    }
    // Searches from the back so that the newest match wins; the result is empty when nothing
    // matching has arrived since sent was last cleared.
    std::optional<Frame> Last(uint32_t apiPart) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->first == (base_ | apiPart | kNumber)) return it->second;
        }
        return std::nullopt;
    }
    std::vector<std::pair<uint32_t, Frame>> sent;

private:
    uint32_t base_;
};

// One controller of a model; frames go out plain (the device's default selector).
class Controller {
public:
    explicit Controller(const sim::MotorControllerModel& model, uint32_t base = mc::kFamilyBase)
        : base_(base), sink_(base), device_(model, kNumber, base, sink_) {
        device_.Init();
    }

    // Hands over a single frame, not a stream, so the enable ages as Run advances unless the test
    // calls this again.
    void Enable(bool enabled) {
        const uint8_t frame[8] = {static_cast<uint8_t>(enabled ? 1 : 0)};
        device_.OnRobotEnableFrame(frame, 8);
    }
    void Command(const ControlCommand& c) {
        const std::vector<uint8_t> frame = ControlFrame(c);
        device_.OnFrameFromRobot(base_ | mc::api::kMainControl | kNumber, frame.data(), 8);
    }
    // ASSERT_EQ returns from this helper only: an unknown input name marks the test as failed, but
    // the calling test body keeps running.
    void Set(const std::string& name, double value) { ASSERT_EQ(device_.SetPhysicsInput(name, value), 0) << name; }
    // Advances in 1 ms steps rather than one jump, so periodic frames come due one after another
    // as they would on a running device.
    void Run(int ms) {
        for (int i = 0; i < ms; ++i) device_.Update(1);
    }
    // The latest frame of an API part after `ms` more of running.
    Frame After(int ms, uint32_t apiPart) {
        // Dropping older frames proves that the result was sent during this run. So ms has to
        // cover at least one period of the requested frame; otherwise the expectation fails and an
        // all-zero frame is returned, which callers can still index.
        sink_.sent.clear();
        Run(ms);
        const std::optional<Frame> f = sink_.Last(apiPart);
        EXPECT_TRUE(f.has_value()) << std::hex << apiPart;
        return f.value_or(Frame{});
    }
    RecordingSink& Sink() { return sink_; }

private:
    uint32_t base_;
    // Must stay declared above device_: members are initialised in declaration order, and the
    // device's constructor is given this sink.
    RecordingSink sink_;
    sim::MotorControllerDevice device_;
};

// Bit 0 is the least significant, so Bit(f, 5, 6) tests mask 0x40 of byte 5.
bool Bit(const Frame& f, int byte, int bit) { return ((f[byte] >> bit) & 1) != 0; }

// ---- 0x401C0: enable and the command's echo ---------------------------------------------------------

struct EchoCase {
    const char* name;
    bool enabled;
    // What the robot sends; the fields after it are what the general frame must show in return.
    ControlCommand command;
    bool robotEnabled, brake, voltageCompensation, limitSwitchesOff;
    int slot0, slot1;
};

// neutralMode 2 is expected to set the brake bit and 1 to leave it clear; rows that omit
// neutralMode expect it clear as well.
const EchoCase kEchoCases[] = {
    {"DisabledRobotCoastCommand", false, {.mode = 0, .neutralMode = 1}, false, false, false, false, 0, 0},
    {"EnabledRobotBrakeCommand", true, {.mode = 0, .neutralMode = 2}, true, true, false, false, 0, 0},
    {"VoltageCompensationAndSlots",
     true,
     {.mode = 1, .slot0 = 3, .slot1 = 2, .voltageCompensation = true},
     true, false, true, false, 3, 2},
    {"LimitSwitchesOverriddenOff", true, {.mode = 0, .limitSwitchesOff = true, .slot0 = 1}, true, false, false, true, 1, 0},
};

class GeneralFrameEcho : public testing::TestWithParam<EchoCase> {};

TEST_P(GeneralFrameEcho, CarriesEnableAndCommandBits) {
    const EchoCase& c = GetParam();
    Controller ctl(sim::kMorvoQrkModel);
    ctl.Enable(c.enabled);
    ctl.Command(c.command);
    // A run of 10 ms is enough for the general frame to go out, and short enough for the single
    // enable frame still to count.
    const Frame f = ctl.After(10, mc::api::kStatusGeneral);
    EXPECT_EQ(Bit(f, 7, 0), c.robotEnabled);
    EXPECT_EQ(Bit(f, 5, 6), c.brake);
    EXPECT_EQ(Bit(f, 6, 5), c.voltageCompensation);
    EXPECT_EQ(Bit(f, 7, 7), c.limitSwitchesOff);
    // The slots are two-bit fields above the enable bit. With the robot enabled, slot0 = 3 and
    // slot1 = 2, the low five bits of byte 7 are 1 + (3 << 1) + (2 << 3) = 23.
    EXPECT_EQ((f[7] >> 1) & 3, c.slot0);
    EXPECT_EQ((f[7] >> 3) & 3, c.slot1);
    EXPECT_EQ(f[5] & 15, c.command.mode);
}

INSTANTIATE_TEST_SUITE_P(SimulatedMotorController, GeneralFrameEcho, testing::ValuesIn(kEchoCases),
                         [](const testing::TestParamInfo<EchoCase>& info) { return std::string(info.param.name); });

// Brackets the timeout from both sides: the enable still holds 50 ms after its frame and has
// lapsed by 150 ms, the two runs adding up because no new frame comes between them.
TEST(SimulatedMotorControllerStatus, EnabledBitNeedsAFreshEnableFrame) {
    Controller ctl(sim::kMorvoQrkModel);
    ctl.Enable(true);
    EXPECT_TRUE(Bit(ctl.After(50, mc::api::kStatusGeneral), 7, 0));
    EXPECT_FALSE(Bit(ctl.After(100, mc::api::kStatusGeneral), 7, 0)) << "the enable frame stopped 150 ms ago";
    ctl.Enable(true);
    EXPECT_TRUE(Bit(ctl.After(10, mc::api::kStatusGeneral), 7, 0));
    // The enable frame before this is just 10 ms old and would still count, so the cleared bit
    // must come from the content of the disable frame and not from a timeout.
    ctl.Enable(false);
    EXPECT_FALSE(Bit(ctl.After(10, mc::api::kStatusGeneral), 7, 0)) << "a fresh disable frame";
}

// ---- Feedback device and the frames each model sends ------------------------------------------------

struct ModelCase {
    const char* name;
    const sim::MotorControllerModel* model;
    // Goes to both the device and the sink, so a model that sent under the wrong family base would
    // have no matching frames.
    uint32_t base;
    int feedbackDevice;
    bool sendsTemperatures;
};

const ModelCase kModels[] = {
    {"MorvoQRK", &sim::kMorvoQrkModel, mc::kFamilyBase, 0, false},
    {"PellanTVK", &sim::kPellanTvkModel, mc::kPellanFamilyBase, 0, false},
    {"MorvoZD", &sim::kMorvoZdModel, mc::kFamilyBase, 1, true},
};

class PerModel : public testing::TestWithParam<ModelCase> {};

TEST_P(PerModel, FeedbackDeviceSitsInBothLowNibbles) {
    const ModelCase& m = GetParam();
    Controller ctl(*m.model, m.base);
    ctl.Set("AnalogPosition", 0);
    // Each call clears the sink and runs another 250 ms, so the two frames come from successive
    // windows, not from the same moment.
    EXPECT_EQ(ctl.After(250, mc::api::kStatusAinTempVbat)[1] & 15, m.feedbackDevice);
    EXPECT_EQ(ctl.After(250, mc::api::kStatusFeedback1)[5] & 15, m.feedbackDevice);
}

TEST_P(PerModel, AccessoryPortFrameIsEmptyEvery250MsAndTemperaturesOnlyFromTheBrushlessModel) {
    const ModelCase& m = GetParam();
    Controller ctl(*m.model, m.base);
    ctl.Set("Temperature", -12);
    // Discards whatever was sent before the measured second, so that the counts below are exactly
    // 1000 / 250 = 4.
    ctl.Sink().sent.clear();
    ctl.Run(1000);
    EXPECT_EQ(ctl.Sink().Count(mc::api::kStatusAccessoryPort), 4u);
    // The fallback has a nonzero first byte, so a missing frame cannot pass for an empty one.
    EXPECT_EQ(ctl.Sink().Last(mc::api::kStatusAccessoryPort).value_or(Frame{1}), Frame{})
        << "nothing plugged in";
    if (!m.sendsTemperatures) {
        EXPECT_EQ(ctl.Sink().Count(mc::api::kStatusTemperatures), 0u);
        return;
    }
    EXPECT_EQ(ctl.Sink().Count(mc::api::kStatusTemperatures), 4u);
    // Both temperatures carry -12, which is 0xFF4 in 12-bit two's complement. Packed back to back,
    // 0xFF4 and 0xFF4 become the bytes FF, 4F, F4.
    const Frame t = ctl.Sink().Last(mc::api::kStatusTemperatures).value_or(Frame{});
    // Device temperature: the 12 bits of byte 0 and the high nibble of byte 1; processor: the low
    // nibble of byte 1 and byte 2.
    EXPECT_EQ(t, (Frame{0xFF, 0x4F, 0xF4, 0, 0, 0, 0, 0}));
    // A positive value checks the zero upper bits: 85 is 0x055, and two copies pack to 05, 50, 55.
    ctl.Set("Temperature", 85);
    EXPECT_EQ(ctl.After(250, mc::api::kStatusTemperatures), (Frame{0x05, 0x50, 0x55, 0, 0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(SimulatedMotorController, PerModel, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

// ---- Faults and their sticky bits -----------------------------------------------------------------

struct Position {
    uint32_t apiPart;
    int byte, bit;
};

struct FaultCase {
    const char* name;
    const char* input;
    // Values written to the input to raise and then to remove the fault. They need not be 1 and 0:
    // the bus voltage row goes down to 6 V and back up to 12 V.
    double on, off;
    Position live;
    // Empty for a fault without a latched copy; the test then expects every listed position to be
    // clear once the input is back at its off value.
    std::optional<Position> sticky;
};

// The two under-voltage rows reach the same live and sticky bits by different inputs, so those
// positions occur twice in AllPositions. That is harmless because positions are compared by value,
// not by row.
const FaultCase kFaults[] = {
    {"UnderVoltageFromBusVoltage", "BusVoltage", 6.0, 12.0, {mc::api::kStatusGeneral, 0, 3},
     Position{mc::api::kStatusFeedback0, 6, 4}},
    {"ForwardLimitSwitch", "LimitSwitchForward", 1, 0, {mc::api::kStatusGeneral, 0, 2},
     Position{mc::api::kStatusFeedback0, 6, 3}},
    {"ReverseLimitSwitch", "LimitSwitchReverse", 1, 0, {mc::api::kStatusGeneral, 0, 1},
     Position{mc::api::kStatusFeedback0, 6, 2}},
    {"ForwardSoftLimit", "FaultForwardSoftLimit", 1, 0, {mc::api::kStatusGeneral, 3, 4},
     Position{mc::api::kStatusFeedback0, 6, 1}},
    {"ReverseSoftLimit", "FaultReverseSoftLimit", 1, 0, {mc::api::kStatusGeneral, 3, 3},
     Position{mc::api::kStatusFeedback0, 6, 0}},
    {"HardwareFailureHasNoStickyCopy", "FaultHardwareFailure", 1, 0, {mc::api::kStatusGeneral, 0, 0}, std::nullopt},
    {"UnderVoltageForced", "FaultUnderVoltage", 1, 0, {mc::api::kStatusGeneral, 0, 3},
     Position{mc::api::kStatusFeedback0, 6, 4}},
    {"ResetDuringEnable", "FaultResetDuringEnable", 1, 0, {mc::api::kStatusGeneral, 0, 4},
     Position{mc::api::kStatusFeedback0, 7, 2}},
    {"SensorOverflow", "FaultSensorOverflow", 1, 0, {mc::api::kStatusGeneral, 0, 6},
     Position{mc::api::kStatusFeedback0, 7, 6}},
    {"SensorOutOfPhase", "FaultSensorOutOfPhase", 1, 0, {mc::api::kStatusGeneral, 0, 5},
     Position{mc::api::kStatusFeedback0, 7, 5}},
    {"RemoteLossOfSignal", "FaultRemoteLossOfSignal", 1, 0, {mc::api::kStatusGeneral, 6, 4},
     Position{mc::api::kStatusFeedback0, 6, 5}},
    {"ApiError", "FaultApiError", 1, 0, {mc::api::kStatusGeneral, 0, 7}, Position{mc::api::kStatusFeedback1, 5, 5}},
    {"SupplyOverVoltage", "FaultSupplyOverVoltage", 1, 0, {mc::api::kStatusExtraFaults, 2, 6},
     Position{mc::api::kStatusExtraFaults, 6, 6}},
    {"SupplyUnstable", "FaultSupplyUnstable", 1, 0, {mc::api::kStatusExtraFaults, 2, 5},
     Position{mc::api::kStatusExtraFaults, 6, 5}},
};

// Every fault and sticky position the table names, to see that a fault sets only its own.
std::vector<Position> AllPositions() {
    // The order follows the table, and Snapshot walks the same list, so index i means the same
    // position in both vectors.
    std::vector<Position> all;
    for (const FaultCase& c : kFaults) {
        all.push_back(c.live);
        if (c.sticky) all.push_back(*c.sticky);
    }
    return all;
}

class FaultBits : public testing::TestWithParam<FaultCase> {
protected:
    // Whether each position of AllPositions is set, after 250 ms (every frame sent at least once).
    std::vector<bool> Snapshot(Controller& ctl) {
        ctl.Sink().sent.clear();
        ctl.Run(250);
        std::vector<bool> bits;
        for (const Position& p : AllPositions()) {
            const std::optional<Frame> f = ctl.Sink().Last(p.apiPart);
            EXPECT_TRUE(f.has_value());
            // Pushes an entry even when the frame is missing, which keeps the result aligned with
            // AllPositions.
            bits.push_back(f && Bit(*f, p.byte, p.bit));
        }
        return bits;
    }
    // Compares field by field because Position defines no equality operator.
    static bool Same(const Position& a, const Position& b) {
        return a.apiPart == b.apiPart && a.byte == b.byte && a.bit == b.bit;
    }
};

TEST_P(FaultBits, ALiveFaultSetsItsBitAndLatchesOnlyItsOwnStickyBit) {
    const FaultCase& c = GetParam();
    Controller ctl(sim::kMorvoQrkModel);
    ctl.Command({.mode = 15});
    // Stops the test here if anything is already set, since later bits could then not be
    // attributed to the input under test.
    ASSERT_EQ(Snapshot(ctl), std::vector<bool>(AllPositions().size(), false)) << "a fresh device has no faults";

    ctl.Set(c.input, c.on);
    const std::vector<Position> positions = AllPositions();
    std::vector<bool> bits = Snapshot(ctl);
    for (size_t i = 0; i < positions.size(); ++i) {
        // For the forward limit switch this is true for general byte 0 bit 2 and feedback 0 byte 6
        // bit 3, and false for every other position, so a fault that spills into a neighbouring
        // bit fails.
        const bool expected = Same(positions[i], c.live) || (c.sticky && Same(positions[i], *c.sticky));
        EXPECT_EQ(bits[i], expected) << "position " << i << " (frame " << std::hex << positions[i].apiPart << std::dec
                                     << " byte " << positions[i].byte << " bit " << positions[i].bit << ")";
    }

    ctl.Set(c.input, c.off);
    bits = Snapshot(ctl);
    for (size_t i = 0; i < positions.size(); ++i) {
        // The live bit has to fall with the input while the sticky bit stays, although nothing has
        // been sent to clear it.
        const bool expected = c.sticky && Same(positions[i], *c.sticky);
        EXPECT_EQ(bits[i], expected) << "after the fault went: position " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(SimulatedMotorController, FaultBits, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(SimulatedMotorControllerStatus, LimitSwitchesOverriddenOffRaiseNoFault) {
    Controller ctl(sim::kMorvoQrkModel);
    ctl.Enable(true);
    ctl.Command({.mode = 0, .limitSwitchesOff = true});
    ctl.Set("LimitSwitchForward", 1);
    // The input is set before this run, so the frames show the device with the switch closed and
    // the override in force. The fault bits checked below are the ones the ForwardLimitSwitch row
    // expects to be set without the override.
    const Frame general = ctl.After(250, mc::api::kStatusGeneral);
    EXPECT_FALSE(Bit(general, 3, 7)) << "the switch still reads closed";
    EXPECT_FALSE(Bit(general, 0, 2));
    EXPECT_FALSE(Bit(ctl.Sink().Last(mc::api::kStatusFeedback0).value_or(Frame{}), 6, 3));
}

}  // namespace

}  // namespace motor_controller_status_bits_test
