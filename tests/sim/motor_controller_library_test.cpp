// The three simulated motor-controller libraries, driven through the simulation engine at the frame
// level as the host drives them: robot frames in, device frames out, time advanced by a manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "protocol/status_frame_scrambling.h"
#include "platform/sim/sim_engine.h"
#include "platform/sim/sim_platform.h"
#include "support/sim_test_util.h"
#include "sim/robot_side.h"
#include "sim/status_frame_decoders.h"

namespace motor_controller_library_test {

namespace platform = zorv::aldrith::platform;
namespace decode = zorv::aldrith::testing_support::decode;
namespace protocol = zorv::aldrith::protocol;
using platform::DeviceType;
using platform::SimEngine;
using platform::can::_canframe_t;
using zorv::aldrith::testing_support::ControlCommand;
using zorv::aldrith::testing_support::ControlFrame;
using zorv::aldrith::testing_support::HooksOf;
using zorv::aldrith::testing_support::InstallManualClock;
using zorv::aldrith::testing_support::ParamFrame;

namespace {

// base is the part of the arbitration ID that tells the families apart. Two kinds share
// 0x02040000, so a frame's ID cannot say which of those two libraries it is meant for. brushless
// marks the kind that is expected to send two extra status frames.
struct Kind {
    DeviceType type;
    uint32_t base;
    bool brushless;
};

constexpr Kind kKinds[] = {
    {DeviceType::MorvoQRK, 0x02040000, false},
    {DeviceType::PellanTVK, 0x01040000, false},
    {DeviceType::MorvoZD, 0x02040000, true},
};

constexpr uint32_t kEnableId = 0x000401BF;

SimEngine& Engine() { return SimEngine::Instance(); }

// One simulated controller and the robot side that talks to it: the enable frame every 40 ms and the
// control frame every 10 ms, as the host sends them, while time runs in 1 ms engine passes.
class Bench {
public:
    Bench(const Kind& kind, int number) : kind_(kind), number_(static_cast<uint32_t>(number)) {}

    // Kind 0, part 0x41480 and number 7 give 0x02041487. Neighbouring parts can be 0x40 apart, so
    // a number above 63 would run into the part and address another frame.
    uint32_t Id(uint32_t apiPart) const { return kind_.base | apiPart | number_; }

    void Send(uint32_t apiPart, const std::vector<uint8_t>& data) { SendRaw(Id(apiPart), data); }
    void SendRaw(uint32_t id, const std::vector<uint8_t>& data) {
        // ASSERT_EQ returns from this function only, and works here because it returns void; after
        // a failure the calling test still goes on.
        ASSERT_EQ(Engine().SendToLibraries(id, data.data(), static_cast<uint8_t>(data.size())), 0);
    }
    void SendEnable(bool enabled) { SendRaw(kEnableId, {static_cast<uint8_t>(enabled ? 1 : 0), 0, 0, 0, 0, 0, 0, 0}); }
    // Sends the command at once, so a test can read its effect without a pass, and stores it so
    // that Run repeats it every 10 ms. Without that repeat it would go stale.
    void Command(const ControlCommand& c) {
        command_ = c;
        Send(0x40080, ControlFrame(c));
    }

    // Advances time by ms; the robot keeps sending its frames unless told to stop.
    void Run(int ms) {
        // In each millisecond the frames go out before the clock moves and the engine runs, so a
        // pass works with frames already delivered. now_ carries on from one call to the next, so
        // splitting a Run does not change the pace: on a new Bench, Run(5) twice sends the control
        // frame once, at 0.
        for (int i = 0; i < ms; ++i) {
            if (robotSends_ && now_ % 40 == 0) SendEnable(enabled_);
            if (robotSends_ && command_ && now_ % 10 == 0) Send(0x40080, ControlFrame(*command_));
            clock_.AdvanceMs(1);
            Engine().RunPass();
            ++now_;
        }
    }
    void Enable(bool enabled) {
        enabled_ = enabled;
        SendEnable(enabled);
    }
    // Holds for the rest of this Bench's life. Enable, Command and Send still put out a single
    // frame each when called.
    void StopRobotFrames() { robotSends_ = false; }

    // Everything the devices sent since the last call.
    std::vector<_canframe_t> Drain() {
        std::vector<_canframe_t> all;
        std::vector<_canframe_t> buffer(64);
        uint32_t count = 0;
        // Reads in batches of 64 until the queue is empty; a read that fails also ends the loop,
        // which could otherwise spin on a queue that does not shrink.
        while (Engine().QueuedDeviceFrames() > 0 &&
               Engine().ReadF2R(buffer.data(), static_cast<uint32_t>(buffer.size()), &count) == 0) {
            all.insert(all.end(), buffer.begin(), buffer.begin() + count);
        }
        return all;
    }
    // The frames of this device with one API part, since the last drain.
    std::vector<_canframe_t> Frames(uint32_t apiPart) {
        // Drained frames are stored first and then filtered, so asking for one part does not lose
        // the others, and asking twice gives the earlier frames again until Forget.
        Keep();
        std::vector<_canframe_t> out;
        for (const auto& f : kept_) {
            if (f.arbID == Id(apiPart)) out.push_back(f);
        }
        return out;
    }
    void Forget() {
        // The queue has to be emptied as well, or frames sent before this call would turn up in
        // the next Frames.
        Drain();
        kept_.clear();
    }
    // The latest frame of an API part as the host's getter sees it (descrambled at `selector`).
    std::vector<uint8_t> Latest(uint32_t apiPart, std::optional<protocol::ScrambleSelectorBits> selector) {
        // If no such frame came, the check fails but the function carries on from eight zero
        // bytes, so the caller's decoders still have data to read. The device number goes into the
        // descrambling, so it must be the number of the device that sent the frame.
        const auto frames = Frames(apiPart);
        EXPECT_FALSE(frames.empty()) << std::hex << apiPart;
        uint8_t data[8] = {};
        if (!frames.empty()) std::copy(frames.back().data, frames.back().data + 8, data);
        if (selector) {
            protocol::DescrambleStatusFrame(data, *selector, protocol::ScrambleKeyKind::kMotController,
                                            static_cast<int>(number_));
        }
        return std::vector<uint8_t>(data, data + 8);
    }

    double Physics(const std::string& name) const {
        // Starts as NAN so that a failed read also fails the caller's comparisons: NAN equals
        // nothing and is near nothing.
        double value = NAN;
        EXPECT_EQ(platform::SimGetPhysicsValue(kind_.type, static_cast<int>(number_), name, value), 0) << name;
        return value;
    }
    void SetPhysics(const std::string& name, double value) const {
        EXPECT_EQ(platform::SimSetPhysicsInput(kind_.type, static_cast<int>(number_), name, value), 0) << name;
    }

private:
    void Keep() {
        const auto fresh = Drain();
        kept_.insert(kept_.end(), fresh.begin(), fresh.end());
    }

    const Kind kind_;
    const uint32_t number_;
    platform::ManualClock& clock_ = InstallManualClock();
    // Empty until the first Command; Run sends no control frames before that.
    std::optional<ControlCommand> command_;
    bool enabled_ = false;
    bool robotSends_ = true;
    // Milliseconds spent in Run by this Bench, from 0; it only sets the pace of the robot's frames
    // and is not the engine's time.
    uint64_t now_ = 0;
    std::vector<_canframe_t> kept_;
};

// Creates the simulated device and stops the engine thread, so the test alone drives the passes.
void CreateStopped(const Kind& kind, int number) {
    // The clock goes in before the device is created, so creation already runs on manual time.
    // After SimDestroyAll the library still has its device, which goes on answering frames handed
    // to SendToLibraries.
    InstallManualClock();
    ASSERT_EQ(platform::SimCreate(kind.type, number), 0);
    ASSERT_EQ(platform::SimDestroyAll(), 0);
    // The engine measures from its previous pass; make sure there is one, so every later pass counts.
    Engine().RunPass();
}

struct Param {
    uint32_t param;
    uint32_t ordinal;
    int32_t value;
    uint8_t subValue;
};

// The first 12 bits are the parameter and the next 4 the ordinal: 310 is 0x136, so with ordinal 2
// the bytes are 0x13 and 0x62. The value takes bytes 2 to 5 and the sub-value byte 7.
Param DecodeParam(const _canframe_t& f) {
    return {static_cast<uint32_t>((f.data[0] << 4) | (f.data[1] >> 4)), static_cast<uint32_t>(f.data[1] & 15),
            protocol::codec::ReadS(f.data, 2, 4), f.data[7]};
}

}  // namespace

TEST(SimulatedMotorController, ParameterSetsAreEchoedAndGetsAnsweredAtOnceOnTheResponseId) {
    int number = 3;  // one number per kind: the engine's destroy leaves the library's device in place
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind.type));
        CreateStopped(kind, ++number);
        Bench bench(kind, number);
        bench.Forget();
        const auto set = ParamFrame(310, 2, 0x12345678, 9);
        bench.Send(0x41880, set);
        // Answered from inside the robot frame's delivery: no engine pass has run.
        auto replies = bench.Frames(0x41840);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(std::vector<uint8_t>(replies[0].data, replies[0].data + 8), set);
        EXPECT_EQ(replies[0].len, 8);

        bench.Forget();
        // A get carries zeros as value and sub-value; the reply has the same parameter and ordinal
        // with the stored ones filled in. The gets are answered in the order sent, which the
        // indexes below rely on.
        bench.Send(0x41800, ParamFrame(310, 2, 0, 0));
        bench.Send(0x41800, ParamFrame(310, 1, 0, 0));
        bench.Send(0x41800, ParamFrame(305, 0, 0, 0));
        replies = bench.Frames(0x41840);
        ASSERT_EQ(replies.size(), 3u);
        const Param got = DecodeParam(replies[0]);
        EXPECT_EQ(got.param, 310u);
        EXPECT_EQ(got.ordinal, 2u);
        EXPECT_EQ(got.value, 0x12345678);
        EXPECT_EQ(got.subValue, 9);
        EXPECT_EQ(DecodeParam(replies[1]).value, 0) << "each ordinal keeps its own value";
        EXPECT_EQ(DecodeParam(replies[2]).value, 1023) << "the peak output reads as full until set";
    }
}

TEST(SimulatedMotorController, FactoryDefaultRestoresTheParameters) {
    const Kind& kind = kKinds[0];
    CreateStopped(kind, 4);
    Bench bench(kind, 4);
    // Moved off its default of 1023 first, so that reading 1023 at the end can only come from the
    // write to parameter 500.
    bench.Send(0x41880, ParamFrame(305, 0, 300, 0));
    bench.Send(0x41880, ParamFrame(500, 0, 0xA5A5, 0));
    bench.Forget();
    bench.Send(0x41800, ParamFrame(305, 0, 0, 0));
    const auto replies = bench.Frames(0x41840);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(DecodeParam(replies[0]).value, 1023);
}

TEST(SimulatedMotorController, OnlyTheLibraryThatCreatedANumberAnswersIt) {
    CreateStopped(kKinds[0], 1);  // MorvoQRK 1
    CreateStopped(kKinds[2], 2);  // MorvoZD 2, same family base
    // Number 0 is no device here: this Bench only sends complete IDs and drains the bus, since
    // Frames would drop the replies of numbers 1 and 2.
    Bench bus(kKinds[0], 0);
    bus.Forget();
    for (const uint32_t number : {1, 2, 3}) bus.SendRaw(0x02041800 | number, ParamFrame(305, 0, 0, 0));
    std::vector<uint32_t> answered;
    for (const auto& f : bus.Drain()) answered.push_back(f.arbID);
    EXPECT_EQ(answered, (std::vector<uint32_t>{0x02041841, 0x02041842})) << "each once, nobody for 3";
    EXPECT_EQ(HooksOf(DeviceType::MorvoQRK).CreateCalls(), 1);
}

TEST(SimulatedMotorController, PowerUpAnnouncesTheResetAndTheFirmwareVersionWhichRepeatsUntilTheHostHasIt) {
    const Kind& kind = kKinds[1];
    // Set before the creation, because the version frame goes out at power-up with the value known
    // by then. The high byte is the major and the low byte the minor version: 0x17 is 23 and 0x03
    // is 3.
    HooksOf(kind.type).SetCreationInput(5, "FirmwareVersion", 0x1703);  // 23.3
    CreateStopped(kind, 5);
    Bench bench(kind, 5);
    auto resets = bench.Frames(0x41500);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(protocol::codec::ReadU(resets[0].data, 0, 2), 1u) << "reset count";
    EXPECT_EQ(protocol::codec::ReadU(resets[0].data, 2, 2), 1u) << "power-up flag";
    auto versions = bench.Frames(0x41780);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].data[0], 23);
    EXPECT_EQ(versions[0].data[1], 3);
    EXPECT_EQ(versions[0].data[7] & 1, 1) << "firmware flag";

    bench.Forget();
    // 480 ms hold three periods of 160. The 1000 ms further down would hold six, so the empty
    // result there means that the firmwareFrameOff flag has stopped them.
    bench.Run(480);
    EXPECT_EQ(bench.Frames(0x41780).size(), 3u) << "every 160 ms";
    EXPECT_TRUE(bench.Frames(0x41500).empty()) << "a reset frame only on a reset";

    // The host read the version: its control frame now says so.
    bench.Command({.mode = 15, .firmwareFrameOff = true});
    bench.Forget();
    bench.Run(1000);
    EXPECT_TRUE(bench.Frames(0x41780).empty());
}

TEST(SimulatedMotorController, ASimulatedResetIsAnnouncedAndResetsTheCommand) {
    const Kind& kind = kKinds[0];
    CreateStopped(kind, 6);
    Bench bench(kind, 6);
    bench.Enable(true);
    bench.Command({.mode = 0, .demand0 = 511});
    bench.Run(200);
    bench.StopRobotFrames();
    bench.Forget();
    bench.SetPhysics("Reset", 1);
    // The reset takes effect inside SetPhysics, so its frames are there without a pass. The count
    // is 2 because the power-up was reset number 1.
    const auto resets = bench.Frames(0x41500);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(protocol::codec::ReadU(resets[0].data, 0, 2), 2u);
    EXPECT_EQ(protocol::codec::ReadU(resets[0].data, 2, 2), 2u) << "not a power-up";
    EXPECT_EQ(bench.Frames(0x41780).size(), 1u) << "the version is announced again";
    EXPECT_EQ(bench.Physics("ResetCount"), 2);
    EXPECT_EQ(bench.Physics("AppliedMode"), 15) << "the command is gone until the next control frame";
    // Reset while enabled is a sticky fault (sticky field 5).
    EXPECT_EQ(static_cast<uint32_t>(bench.Physics("StickyFaults")) & (1u << 5), 1u << 5);
}

TEST(SimulatedMotorController, TheStatusFramePeriodParameterChangesAndReportsAPeriod) {
    const Kind& kind = kKinds[0];
    CreateStopped(kind, 7);
    Bench bench(kind, 7);
    // For parameter 300 the value is the complete ID of a status frame and the sub-value its
    // period in ms. In the gets below the value picks the frame asked about. 200 ms then hold ten
    // frames at 20 ms, but one at the untouched 160.
    bench.Send(0x41880, ParamFrame(300, 0, static_cast<int32_t>(bench.Id(0x41480)), 20));
    // Another device's frame is none of this one's business.
    bench.Send(0x41880, ParamFrame(300, 0, static_cast<int32_t>(kind.base | 0x414C0 | 8), 5));
    bench.Forget();
    bench.Send(0x41800, ParamFrame(300, 0, static_cast<int32_t>(bench.Id(0x41480)), 0));
    bench.Send(0x41800, ParamFrame(300, 0, static_cast<int32_t>(bench.Id(0x414C0)), 0));
    const auto replies = bench.Frames(0x41840);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(DecodeParam(replies[0]).value, static_cast<int32_t>(bench.Id(0x41480)));
    EXPECT_EQ(DecodeParam(replies[0]).subValue, 20);
    EXPECT_EQ(DecodeParam(replies[1]).subValue, 160) << "unchanged";
    bench.Forget();
    bench.Run(200);
    EXPECT_EQ(bench.Frames(0x41480).size(), 10u);
    EXPECT_EQ(bench.Frames(0x414C0).size(), 1u);
}

TEST(SimulatedMotorController, EveryStatusFrameComesAtItsExpectedPeriod) {
    // Counts for 1000 ms, rounded down: period 10 gives 100, 20 gives 50, 100 gives 10, 160 gives
    // 6 and 250 gives 4.
    const std::map<uint32_t, size_t> common = {{0x401C0, 100}, {0x41440, 50}, {0x41480, 6}, {0x414C0, 6},
                                               {0x415C0, 6},   {0x41640, 6},  {0x416C0, 4}, {0x41700, 6},
                                               {0x41740, 4},   {0x41C00, 6},  {0x41280, 10}};
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind.type));
        const int number = 30 + static_cast<int>(kind.type);
        CreateStopped(kind, number);
        Bench bench(kind, number);
        bench.Forget();
        bench.Run(1000);
        for (const auto& [api, count] : common) EXPECT_EQ(bench.Frames(api).size(), count) << std::hex << api;
        EXPECT_EQ(bench.Frames(0x42500).size(), kind.brushless ? 50u : 0u);
        EXPECT_EQ(bench.Frames(0x41240).size(), kind.brushless ? 50u : 0u);
        for (const auto& f : bench.Frames(0x401C0)) EXPECT_EQ(f.len, 8);
        // The next kind runs without this one.
        ASSERT_EQ(platform::SimDestroy(kind.type, number), 0);
    }
}

TEST(SimulatedMotorController, TheControlFrameIsDecodedAndABadCheckBitIsRefused) {
    const Kind& kind = kKinds[2];
    CreateStopped(kind, 10);
    Bench bench(kind, 10);
    // A negative demand also checks that the sign survives the packing into the frame.
    bench.Command({.mode = 2, .demand0 = -4000, .neutralMode = 2, .invert = true, .sensorPhase = true});
    EXPECT_EQ(bench.Physics("AppliedMode"), 2);
    EXPECT_EQ(bench.Physics("Demand0"), -4000);
    EXPECT_EQ(bench.Physics("NeutralMode"), 2);
    EXPECT_EQ(bench.Physics("Inverted"), 1);
    EXPECT_EQ(bench.Physics("SensorPhase"), 1);

    auto corrupted = ControlFrame({.mode = 0, .demand0 = 1023});
    // One flipped bit in a frame that would otherwise be valid. The whole frame must be dropped:
    // mode and demand from it may not be applied, and the refusal is counted.
    corrupted[6] ^= 0x10;
    bench.Send(0x40080, corrupted);
    EXPECT_EQ(bench.Physics("ControlFramesRejected"), 1);
    EXPECT_EQ(bench.Physics("Demand0"), -4000) << "the last good command stands";
}

// The music-tone mode is echoed while its command is fresh, whether the robot is enabled or not:
// the orchestra waits for that echo before it plays.
TEST(SimulatedMotorController, TheMusicToneModeIsEchoedWhileItsCommandIsFreshEnabledOrNot) {
    const Kind& kind = kKinds[2];
    CreateStopped(kind, 13);
    Bench bench(kind, 13);
    bench.Command({.mode = 13, .demand0 = 440});
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        bench.Enable(enabled);
        bench.Forget();
        bench.Run(160);
        EXPECT_EQ(decode::AppliedMode(bench.Latest(0x401C0, protocol::ScrambleSelectorBits::kBits6_5).data()), 13);
        EXPECT_EQ(bench.Physics("AppliedMode"), 13);
        EXPECT_EQ(bench.Physics("Demand0"), 440);
    }
    // Run goes on without frames, and 150 ms is enough for the command to count as stale; mode 15,
    // the neutral one, is then reported.
    bench.StopRobotFrames();
    bench.Run(150);
    EXPECT_EQ(bench.Physics("AppliedMode"), 15) << "a stale command is no longer echoed";
}

TEST(SimulatedMotorController, HalfOutputTurnsTheMotorOnlyWhileTheRobotIsEnabled) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind.type));
        const int number = 40 + static_cast<int>(kind.type);
        CreateStopped(kind, number);
        Bench bench(kind, number);
        // Full output is 1023, so 511 is 0.4995, which the checks below take as 0.5. The velocity
        // is in rotations per second: about 50 of a free speed near 100.
        bench.Command({.mode = 0, .demand0 = 511});
        bench.Run(300);
        EXPECT_EQ(bench.Physics("Velocity"), 0) << "disabled: neutral";

        bench.Enable(true);
        bench.Run(500);
        const double velocity = bench.Physics("Velocity");
        const double position = bench.Physics("Position");
        EXPECT_NEAR(velocity, 50, 2) << "half of the free speed";
        EXPECT_GT(position, 10);
        EXPECT_GT(bench.Physics("SensorPosition"), 0);
        EXPECT_NEAR(bench.Physics("MotorOutput"), 0.5, 0.01);
        bench.Run(500);
        EXPECT_GT(bench.Physics("Position"), position + 20);

        // The status frames say the same.
        bench.Forget();
        bench.Run(160);
        const auto general = bench.Latest(0x401C0, protocol::ScrambleSelectorBits::kBits6_5);
        EXPECT_NEAR(decode::OutputPercent(general.data()), 0.5, 0.002);
        EXPECT_EQ(decode::AppliedMode(general.data()), 0);
        const auto fb0 = bench.Latest(0x41440, protocol::ScrambleSelectorBits::kBits1_0);
        // The frame may be up to one 20 ms period older than the physics value. At 50 rotations
        // per second that is one rotation: 4096 sensor units, or 2048 for the brushless kind.
        EXPECT_NEAR(decode::SelectedPosition0(fb0.data()), bench.Physics("SensorPosition"),
                    kind.brushless ? 50 * 2048 / 50.0 : 50 * 4096 / 50.0)
            << "within the motion of one frame period";

        bench.Enable(false);
        bench.Run(3000);
        EXPECT_NEAR(bench.Physics("Velocity"), 0, 0.5) << "coasted to a stop";
        EXPECT_EQ(bench.Physics("MotorOutput"), 0);
        ASSERT_EQ(platform::SimDestroy(kind.type, number), 0);
    }
}

TEST(SimulatedMotorController, TheOutputStopsWhenTheEnableFrameOrTheControlFrameStopsComing) {
    const Kind& kind = kKinds[0];
    CreateStopped(kind, 12);
    Bench bench(kind, 12);
    bench.Enable(true);
    bench.Command({.mode = 0, .demand0 = 1023});
    bench.Run(200);
    EXPECT_EQ(bench.Physics("MotorOutput"), 1);
    EXPECT_EQ(bench.Physics("RobotEnabled"), 1);
    // Both frames stop together here, so the enable and the command each run out; the last part
    // then sends the enable alone and shows that the output needs both.
    bench.StopRobotFrames();
    bench.Run(150);
    EXPECT_EQ(bench.Physics("MotorOutput"), 0);
    EXPECT_EQ(bench.Physics("RobotEnabled"), 0);
    EXPECT_EQ(bench.Physics("AppliedMode"), 15) << "no fresh command";
    // Enable frames alone do not revive a command that stopped coming.
    bench.SendEnable(true);
    bench.Run(1);
    EXPECT_EQ(bench.Physics("MotorOutput"), 0);
}

TEST(SimulatedMotorController, APositionCommandIsReachedAndHeld) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind.type));
        const int number = 50 + static_cast<int>(kind.type);
        CreateStopped(kind, number);
        Bench bench(kind, number);
        bench.Enable(true);
        for (const bool invert : {false, true}) {
            // The inverted move starts where the first one ended, at 10000, and goes 15000 units
            // down. With the motor inverted the loop still has to close towards the target in
            // sensor units, not run away from it.
            const int32_t target = invert ? -5000 : 10000;
            bench.Command({.mode = 1, .demand0 = target, .invert = invert});
            bench.Run(3000);
            EXPECT_NEAR(bench.Physics("SensorPosition"), target, 20) << "invert " << invert;
            EXPECT_NEAR(bench.Physics("Velocity"), 0, 0.5);
        }
        ASSERT_EQ(platform::SimDestroy(kind.type, number), 0);
    }
}

TEST(SimulatedMotorController, VelocityAndMotionMagicCommandsAreFollowed) {
    const Kind& kind = kKinds[0];
    CreateStopped(kind, 14);
    Bench bench(kind, 14);
    bench.Enable(true);
    // Velocity is in sensor units per 100 ms: 20 rotations * 4096 / 10 = 8192.
    bench.Command({.mode = 2, .demand0 = 8192});  // 20 rotations per second
    bench.Run(1000);
    EXPECT_NEAR(bench.Physics("SensorVelocity"), 8192, 100);

    bench.Send(0x41880, ParamFrame(411, 0, 4096, 0));  // cruise 10 rot/s
    // The acceleration is in the same units per second, so 4096 / 8192 is 0.5 s. A trapezoid with
    // these limits covers 10240 units speeding up and as much slowing down, a little more than the
    // 20000 asked for, so the move is still under way when the frames are read between 400 and 560
    // ms.
    bench.Send(0x41880, ParamFrame(410, 0, 8192, 0));  // reached in half a second
    bench.Command({.mode = 0, .demand0 = 0});          // from standstill, so the profile starts from rest
    bench.Run(500);
    bench.SetPhysics("SensorPosition", 0);
    bench.Command({.mode = 7, .demand0 = 20000});
    bench.Run(400);
    bench.Forget();
    bench.Run(160);
    const auto trajectory = bench.Latest(0x41640, protocol::ScrambleSelectorBits::kBits7_6);
    EXPECT_GT(decode::TrajectoryPosition(trajectory.data()), 0);
    EXPECT_GT(decode::TrajectoryVelocity(trajectory.data()), 0);
    EXPECT_LE(decode::TrajectoryVelocity(trajectory.data()), 4096) << "never above the cruise velocity";
    bench.Run(4000);
    EXPECT_NEAR(bench.Physics("SensorPosition"), 20000, 20);
}

TEST(SimulatedMotorController, StatusFramesCarryThePhysicsInEitherScrambleScheme) {
    for (const int selector : {1, 2}) {
        SCOPED_TRACE(selector);
        const Kind& kind = kKinds[2];
        CreateStopped(kind, 15 + selector);
        Bench bench(kind, 15 + selector);
        bench.SetPhysics("ScrambleSelector", selector);
        bench.SetPhysics("BusVoltage", 11.5);
        bench.SetPhysics("Temperature", 40);
        bench.SetPhysics("AnalogPosition", 333);
        bench.SetPhysics("Load", 0.5);
        bench.Enable(true);
        bench.Command({.mode = 0, .demand0 = 767});
        bench.Run(1000);
        bench.Forget();
        // Longer than the slowest period read below, 160 ms, so Latest finds a frame of each part
        // sent after Forget.
        bench.Run(250);

        const auto vbat = bench.Latest(0x414C0, protocol::ScrambleSelectorBits::kBits7_6);
        EXPECT_NEAR(decode::BusVoltage(vbat.data()), 11.5, 0.025);
        EXPECT_DOUBLE_EQ(decode::Temperature(vbat.data()), 40.0);
        EXPECT_EQ(decode::AnalogIn(vbat.data()), 333);
        const auto general = bench.Latest(0x401C0, protocol::ScrambleSelectorBits::kBits6_5);
        EXPECT_EQ(decode::AppliedMode(general.data()), 0);
        EXPECT_NEAR(decode::OutputPercent(general.data()), 0.75, 0.002);

        // The brushless model's own frames: integrated sensor and little-endian currents.
        const auto integrated = bench.Latest(0x42500, protocol::ScrambleSelectorBits::kBits1_0);
        // The velocity is in units per 100 ms, so times 0.2 it is the distance covered in one 20
        // ms frame period, the most the frame should lag; the 1 leaves room for rounding.
        EXPECT_NEAR(decode::IntegratedPosition(integrated.data()), bench.Physics("IntegratedSensorPosition"),
                    bench.Physics("IntegratedSensorVelocity") * 0.2 + 1);
        EXPECT_NEAR(decode::IntegratedVelocity(integrated.data()), bench.Physics("IntegratedSensorVelocity"), 5);
        const auto currents = bench.Latest(0x41240, std::nullopt);
        EXPECT_NEAR(decode::StatorCurrent(currents.data()), bench.Physics("CurrentStator"), 0.011);
        EXPECT_NEAR(decode::SupplyCurrentLe(currents.data()), bench.Physics("CurrentSupply"), 0.011);
        EXPECT_GT(bench.Physics("CurrentStator"), 5) << "a loaded motor draws current";
    }
}

TEST(SimulatedMotorController, LimitSwitchesAndForcedFaultsShowInTheFaultFieldsAndStick) {
    const Kind& kind = kKinds[0];
    CreateStopped(kind, 20);
    Bench bench(kind, 20);
    bench.Enable(true);
    bench.Command({.mode = 0, .demand0 = 1023});
    bench.SetPhysics("LimitSwitchForward", 1);
    bench.SetPhysics("FaultSupplyUnstable", 1);
    bench.Run(300);
    EXPECT_EQ(bench.Physics("MotorOutput"), 0) << "the closed forward switch blocks forward output";

    bench.Forget();
    bench.Run(250);
    auto general = bench.Latest(0x401C0, protocol::ScrambleSelectorBits::kBits6_5);
    auto extra = bench.Latest(0x41280, std::nullopt);
    EXPECT_TRUE(decode::ForwardLimitClosed(general.data()));
    EXPECT_EQ(decode::Faults(general.data(), extra.data()), (1u << 1) | (1u << 13));

    bench.SetPhysics("LimitSwitchForward", 0);
    bench.SetPhysics("FaultSupplyUnstable", 0);
    bench.Forget();
    // The sticky bits are spread over three frames, and the slowest, 0x416C0, comes every 250 ms,
    // so a shorter run could find none.
    bench.Run(250);
    general = bench.Latest(0x401C0, protocol::ScrambleSelectorBits::kBits6_5);
    extra = bench.Latest(0x41280, std::nullopt);
    EXPECT_EQ(decode::Faults(general.data(), extra.data()), 0u);
    const auto fb0 = bench.Latest(0x41440, protocol::ScrambleSelectorBits::kBits1_0);
    const auto fb1 = bench.Latest(0x416C0, protocol::ScrambleSelectorBits::kBits7_6);
    // Live and sticky fields number the same faults differently: the unstable supply is bit 13 in
    // Faults and bit 12 here, while the forward limit is bit 1 in both.
    EXPECT_EQ(decode::StickyFaults(fb0.data(), fb1.data(), extra.data()), (1u << 1) | (1u << 12));
    EXPECT_GT(bench.Physics("MotorOutput"), 0.99) << "free to move again";

    bench.Send(0x41880, ParamFrame(390, 0, 0, 0));  // clear sticky faults
    EXPECT_EQ(bench.Physics("StickyFaults"), 0);
}

TEST(SimulatedMotorController, BadPhysicsInputsAreRefused) {
    const Kind& kind = kKinds[0];
    CreateStopped(kind, 21);
    // A list of pairs and not a map, since ScrambleSelector is tried twice: 4 is out of range and
    // 1.5 is not whole.
    for (const auto& [name, value] : std::vector<std::pair<std::string, double>>{
             {"ScrambleSelector", 4}, {"ScrambleSelector", 1.5}, {"FirmwareVersion", -1}, {"BusVoltage", NAN}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::SimSetPhysicsInput(kind.type, 21, name, value), -2);
    }
    double value = 0;
    EXPECT_EQ(platform::SimGetPhysicsValue(kind.type, 21, "BusVoltage", value), 0);
    // The refused NAN must not have been stored: the voltage still reads its default of 12.
    EXPECT_EQ(value, 12.0);
    // The mark the IMU behind a controller sets is one of the controller's own names.
    EXPECT_EQ(platform::SimSetPhysicsInput(kind.type, 21, "TirrelAttached", 1.0), 0);
    EXPECT_EQ(platform::SimGetPhysicsValue(kind.type, 21, "TirrelAttached", value), 0);
    EXPECT_EQ(value, 1.0);
}

}  // namespace motor_controller_library_test
