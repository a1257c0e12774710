// The diagnostic control frame (API part 0x200) at a simulated motor controller, driven at the
// frame level with a manual clock: the frame drives the motor like the main control frame, takes
// precedence over it while fresh, and a bad check bit is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_engine.h"
#include "platform/sim/sim_platform.h"
#include "sim/robot_side.h"
#include "support/sim_test_util.h"

namespace motor_diagnostic_control_test {

namespace platform = zorv::aldrith::platform;
using platform::DeviceType;
using platform::SimEngine;
using zorv::aldrith::testing_support::ApplyHostCheckBit;
using zorv::aldrith::testing_support::ControlCommand;
using zorv::aldrith::testing_support::ControlFrame;
using zorv::aldrith::testing_support::InstallManualClock;

namespace {

constexpr uint32_t kBase = 0x0204'0000;
constexpr uint32_t kEnableId = 0x0004'01BF;

// A diagnostic control frame written out by hand from its byte table.
struct DiagCommand {
    // Demands travel as raw integers: demand0 keeps its low 24 bits and demand1 its low 18, so
    // negative values go out in two's complement and larger ones lose their top bits.
    int32_t demand0 = 0;
    int32_t demand1 = 0;
    // 15 is also the mode the device reports once a command has run out, so a frame left at the
    // defaults does not drive.
    int mode = 15;
    bool overrideInvert = false;
    bool invertDirection = false;
    bool overrideSensorPhase = false;
    bool sensorPhase = false;
};

// Packs the fields by hand, so the device is not checked against the codec that ControlFrame uses.
// With demand0 = -800 bytes 0 to 2 are FF FC E0; with demand1 = -1 bytes 3 and 4 are FF and the
// top two bits of byte 5 are set, above the four mode bits.
std::vector<uint8_t> DiagFrame(const DiagCommand& c, bool goodCheckBit = true) {
    const auto d0 = static_cast<uint32_t>(c.demand0);
    const auto d1 = static_cast<uint32_t>(c.demand1);
    uint8_t d[8] = {
        static_cast<uint8_t>(d0 >> 16),
        static_cast<uint8_t>(d0 >> 8),
        static_cast<uint8_t>(d0),
        static_cast<uint8_t>(d1 >> 10),
        static_cast<uint8_t>(d1 >> 2),
        static_cast<uint8_t>(((d1 & 3) << 6) | (c.mode & 15)),
        static_cast<uint8_t>((c.overrideInvert ? 0x02 : 0) | (c.overrideSensorPhase ? 0x01 : 0)),
        static_cast<uint8_t>((c.invertDirection ? 0x40 : 0) | (c.sensorPhase ? 0x80 : 0)),
    };
    ApplyHostCheckBit(d);
    // Flipped after the check bit is computed, so this bit alone is wrong and a refusal can have
    // no other cause.
    if (!goodCheckBit) d[6] ^= 0x10;
    return std::vector<uint8_t>(d, d + 8);
}

class DiagnosticControlFrame : public testing::Test {
protected:
    void SetUp() override {
        InstallManualClock();
        ASSERT_EQ(platform::SimCreate(DeviceType::MorvoQRK, kNumber), 0);
        ASSERT_EQ(platform::SimDestroyAll(), 0);  // the test alone runs the engine's passes
        SimEngine::Instance().RunPass();
    }

    void Send(uint32_t id, const std::vector<uint8_t>& data) {
        ASSERT_EQ(SimEngine::Instance().SendToLibraries(id, data.data(), static_cast<uint8_t>(data.size())), 0);
    }
    // For device 12 the ID is 0x0204020C; the main frame differs only in its API part and goes to
    // 0x0204008C.
    void SendDiag(const DiagCommand& c, bool good = true) { Send(kBase | 0x0200 | kNumber, DiagFrame(c, good)); }
    void SendMain(const ControlCommand& c) { Send(kBase | 0x0080 | kNumber, ControlFrame(c)); }

    // Runs ms milliseconds with the robot enabled; the main frame every 10 ms when one is given.
    void Run(int ms, const std::optional<ControlCommand>& main = std::nullopt) {
        // now_ carries on across calls, so the enable frame keeps its 40 ms rhythm even when a
        // test calls Run(10) thirty times. Frames go out before the clock moves, so one sent just
        // before Run(n) is n ms old at the last pass.
        for (int i = 0; i < ms; ++i, ++now_) {
            if (now_ % 40 == 0) Send(kEnableId, {1, 0, 0, 0, 0, 0, 0, 0});
            if (main && now_ % 10 == 0) SendMain(*main);
            clock_.AdvanceMs(1);
            SimEngine::Instance().RunPass();
        }
    }
    double Physics(const std::string& name) {
        // If a failed read leaves this untouched, NaN makes the caller's comparison fail as well.
        double value = NAN;
        EXPECT_EQ(platform::SimGetPhysicsValue(DeviceType::MorvoQRK, kNumber, name, value), 0) << name;
        return value;
    }

    static constexpr int kNumber = 12;
    // Bound while the fixture is constructed, before SetUp runs; Run moves time through this
    // reference.
    platform::ManualClock& clock_ = InstallManualClock();
    int now_ = 0;
};

TEST_F(DiagnosticControlFrame, DrivesTheMotorBothWaysAndStopsWhenItEnds) {
    for (const int sign : {1, -1}) {
        // Thirty rounds of 10 ms give the motor 300 ms per direction, which on the second pass
        // must also cover slowing down and reversing.
        for (int tick = 0; tick < 30; ++tick) {
            SendDiag({.demand0 = sign * 800, .demand1 = -1, .mode = 0});
            Run(10);
        }
        EXPECT_EQ(Physics("AppliedMode"), 0);
        EXPECT_EQ(Physics("Demand0"), sign * 800);
        // Shows that the 18-bit field is sign-extended: 0x3FFFF has to come back as -1.
        EXPECT_EQ(Physics("Demand1"), -1);
        EXPECT_EQ(Physics("NeutralMode"), 1) << "coast";
        EXPECT_GT(sign * Physics("MotorOutput"), 0.5) << sign;
        EXPECT_GT(sign * Physics("Velocity"), 0.0) << sign;
    }
    // The loop's last Run(10) already aged the final frame by 10 ms, so 89 more make 99.
    Run(89);  // the last frame is 99 ms old
    EXPECT_EQ(Physics("AppliedMode"), 0) << "under 100 ms after the last frame the command holds";
    Run(1);
    EXPECT_EQ(Physics("AppliedMode"), 15) << "at 100 ms it is gone";
    EXPECT_EQ(Physics("MotorOutput"), 0.0);
}

TEST_F(DiagnosticControlFrame, AFreshDiagnosticFrameTakesPrecedenceOverTheMainFrame) {
    const ControlCommand main{.mode = 0, .demand0 = 300};
    Run(50, main);
    EXPECT_EQ(Physics("Demand0"), 300);
    SendDiag({.demand0 = -600, .mode = 0});
    Run(99, main);
    EXPECT_EQ(Physics("Demand0"), -600) << "the main frame kept coming, the diagnostic one stands";
    // now_ is 149 here, so no main frame is sent in this millisecond. The 300 comes from one that
    // arrived while the diagnostic command was in force, so the device must keep it.
    Run(1, main);
    EXPECT_EQ(Physics("Demand0"), 300) << "100 ms old: the main frame is back";
    EXPECT_EQ(Physics("AppliedMode"), 0);
}

TEST_F(DiagnosticControlFrame, InversionAndSensorPhaseApplyOnlyWhenTheOverrideBitsAsk) {
    Run(20, ControlCommand{.mode = 15, .invert = true, .sensorPhase = true});
    SendDiag({.mode = 0, .invertDirection = false, .sensorPhase = false});
    // No Run stands between sending and checking, so the new setting must show as soon as the
    // frame is delivered.
    EXPECT_EQ(Physics("Inverted"), 1) << "no override: the main frame's inversion";
    EXPECT_EQ(Physics("SensorPhase"), 1);
    SendDiag({.mode = 0, .overrideInvert = true, .invertDirection = false, .overrideSensorPhase = true,
              .sensorPhase = false});
    EXPECT_EQ(Physics("Inverted"), 0);
    EXPECT_EQ(Physics("SensorPhase"), 0);
    SendDiag({.mode = 0, .overrideInvert = true, .invertDirection = true});
    EXPECT_EQ(Physics("Inverted"), 1);
}

TEST_F(DiagnosticControlFrame, ABadCheckBitIsRefusedAndCounted) {
    SendDiag({.demand0 = 100, .mode = 0});
    EXPECT_EQ(Physics("ControlFramesRejected"), 0);
    // Demand and mode both differ from the good command, so either one leaking through would show
    // below.
    SendDiag({.demand0 = 900, .mode = 1}, false);
    EXPECT_EQ(Physics("ControlFramesRejected"), 1);
    EXPECT_EQ(Physics("Demand0"), 100) << "the last good command stands";
    EXPECT_EQ(Physics("AppliedMode"), 0);
    Send(kBase | 0x0200 | kNumber, {1, 2, 3});
    EXPECT_EQ(Physics("ControlFramesRejected"), 2) << "a short frame fails too";
}

}  // namespace

}  // namespace motor_diagnostic_control_test
