// The status frames of the simulated motor controllers, read back as the host reads them: encoded,
// scrambled with each selector as the device sends them, descrambled and decoded.

#include "sim/core/motor_controller_status_frames.h"

#include <gtest/gtest.h>

#include <functional>

#include "protocol/status_frame_scrambling.h"
#include "protocol/mot_controller_frames.h"
#include "sim/status_frame_decoders.h"

namespace sim = zorv::aldrith::sim;
namespace mc = zorv::aldrith::protocol::mot_controller;
namespace api = mc::api;
namespace protocol = zorv::aldrith::protocol;
namespace decode = zorv::aldrith::testing_support::decode;
using sim::MotorControllerStatus;

namespace {

// The frame as the host holds it after its getter descrambled it.
struct Received {
    // An own copy of the bytes, so the result outlives the buffer in which the frame was
    // scrambled.
    uint8_t bytes[8];
    // Lets a received frame be passed to the decoders as *frame. The pointer is valid only while
    // the Received object lives.
    const uint8_t* operator*() const { return bytes; }
};

// Encodes the status, then scrambles and descrambles it in place, so a decoder sees the right
// values only if the two steps cancel out. The same device number must go to both. Expectations
// are used instead of assertions because the function returns a value.
Received SendAndReceive(uint32_t apiPart, const MotorControllerStatus& status, protocol::ScrambleSelector selector,
                        int deviceNumber) {
    uint8_t data[8];
    EXPECT_TRUE(sim::EncodeMotorControllerStatus(apiPart, status, data));
    // The brushless table serves as the lookup for all the frames tested here, whichever model
    // would send them.
    const protocol::FrameRow* spec = protocol::FindFrameRow(mc::kBrushlessStatusFrames, apiPart);
    EXPECT_NE(spec, nullptr);
    // A row without a selector field is not scrambled, and its bytes go on exactly as encoded.
    if (spec != nullptr && spec->selector) {
        protocol::ScrambleStatusFrame(data, *spec->selector, selector, protocol::ScrambleKeyKind::kMotController,
                                      deviceNumber);
        // Descrambling is not told which selector was used; it gets just the place of the selector
        // field, so the choice has to be recovered from the frame itself.
        protocol::DescrambleStatusFrame(data, *spec->selector, protocol::ScrambleKeyKind::kMotController, deviceNumber);
    }
    Received r;
    std::copy(std::begin(data), std::end(data), r.bytes);
    return r;
}

struct FrameCase {
    const char* what;
    uint32_t apiPart;
    // Changes a default-constructed status, so a case names only the values it cares about.
    std::function<void(MotorControllerStatus&)> set;
    std::function<void(const uint8_t*)> check;
};

// Values are mostly chosen to be exact on the wire, so that the checks can demand equality; a
// tolerance appears where a value falls between steps or floating-point noise is possible.
const FrameCase kCases[] = {
    {"general frame: output, limits, mode, inversion", api::kStatusGeneral,
     [](MotorControllerStatus& s) {
         s.outputPercent = -0.5;
         s.forwardLimitClosed = true;
         s.appliedMode = 7;
         s.inverted = true;
     },
     [](const uint8_t* d) {
         // Half output is 511.5 steps of 1/1023 and cannot be exact, so an error of up to one step
         // is allowed.
         EXPECT_NEAR(decode::OutputPercent(d), -0.5, 1.0 / 1023);
         EXPECT_TRUE(decode::ForwardLimitClosed(d));
         EXPECT_FALSE(decode::ReverseLimitClosed(d));
         EXPECT_EQ(decode::AppliedMode(d), 7);
         EXPECT_TRUE(decode::Inverted(d));
     }},
    {"general frame: full output both ways", api::kStatusGeneral,
     [](MotorControllerStatus& s) { s.outputPercent = 1.5; },
     [](const uint8_t* d) { EXPECT_DOUBLE_EQ(decode::OutputPercent(d), 1.0); }},
    {"feedback 0: position needing the x8 flag, negative velocity, supply current", api::kStatusFeedback0,
     [](MotorControllerStatus& s) {
         // 40,000,000 exceeds the signed 24-bit maximum of 8,388,607, but divided by 8 it is
         // 5,000,000, which fits. Being a multiple of 8, it comes back without loss.
         s.selected[0] = {40'000'000, -1234};
         // The current has a step of 0.125 A, so 37.5 is exactly 300 steps.
         s.supplyCurrentA = 37.5;
     },
     [](const uint8_t* d) {
         EXPECT_EQ(decode::SelectedPosition0(d), 40'000'000);
         EXPECT_EQ(decode::SelectedVelocity0(d), -1234);
         EXPECT_DOUBLE_EQ(decode::SupplyCurrent(d), 37.5);
     }},
    {"feedback 0: velocity beyond 16 bits uses the x8 flag", api::kStatusFeedback0,
     [](MotorControllerStatus& s) {
         // The velocity needs scaling, 40960 / 8 = 5120, while the position of -5 would be lost by
         // it, so the two fields must be scaled independently.
         s.selected[0] = {-5, 40960};
     },
     [](const uint8_t* d) {
         EXPECT_EQ(decode::SelectedPosition0(d), -5);
         EXPECT_EQ(decode::SelectedVelocity0(d), 40960);
     }},
    {"feedback 1 with its layout flag", api::kStatusFeedback1,
     [](MotorControllerStatus& s) {
         // Both values are outside their plain ranges and divide evenly: -9,000,000 / 8 =
         // -1,125,000 and 33000 / 8 = 4125.
         s.selected[1] = {-9'000'000, 33000};
     },
     [](const uint8_t* d) {
         EXPECT_EQ(decode::SelectedPosition1(d), -9'000'000);
         EXPECT_EQ(decode::SelectedVelocity1(d), 33000);
         // The case does not set the layout, so this also pins the compact one as the default of
         // MotorControllerStatus.
         EXPECT_TRUE(decode::CompactLayout(d));
     }},
    {"quadrature and pins", api::kStatusQuadrature,
     [](MotorControllerStatus& s) {
         s.quadrature = {123456, -40000};
         s.pinA = true;
         s.pinIndex = true;
     },
     [](const uint8_t* d) {
         EXPECT_EQ(decode::QuadPosition(d), 123456);
         EXPECT_EQ(decode::QuadVelocity(d), -40000);
         // The two pins set above are the outer bits of the top three; the middle one must stay
         // clear.
         EXPECT_EQ(d[7] >> 5, 0b101);
     }},
    {"bus voltage, temperature, analog", api::kStatusAinTempVbat,
     [](MotorControllerStatus& s) {
         s.busVolts = 12.35;
         s.temperatureC = 52;
         s.analog = {-700, 321};
     },
     [](const uint8_t* d) {
         // The voltage is sent in steps of 0.05 V above 4 V: (12.35 - 4) / 0.05 = 167. The
         // tolerance is half a step.
         EXPECT_NEAR(decode::BusVoltage(d), 12.35, 0.025);
         EXPECT_DOUBLE_EQ(decode::Temperature(d), 52.0);
         EXPECT_EQ(decode::AnalogIn(d), -700);
         EXPECT_EQ(decode::AnalogVelocity(d), 321);
     }},
    {"bus voltage and temperature beyond their ranges saturate", api::kStatusAinTempVbat,
     [](MotorControllerStatus& s) {
         s.busVolts = 30;
         s.temperatureC = 500;
     },
     [](const uint8_t* d) {
         // The top of the one-byte range is 255 * 0.05 + 4 = 16.75 V, which is what 30 V must read
         // back as.
         EXPECT_DOUBLE_EQ(decode::BusVoltage(d), 255 * 0.05 + 4.0);
         EXPECT_DOUBLE_EQ(decode::Temperature(d), 126.0);
     }},
    {"pulse width", api::kStatusPulseWidth,
     [](MotorControllerStatus& s) {
         s.pulseWidth = {2048, -300};
         s.pulseWidthRiseToRiseUs = 4096;
     },
     [](const uint8_t* d) {
         EXPECT_EQ(decode::PulseWidthPosition(d), 2048);
         EXPECT_EQ(decode::PulseWidthVelocity(d), -300);
         EXPECT_EQ(decode::PulseWidthRiseToRiseUs(d), 4096);
     }},
    {"trajectory 0", api::kStatusTrajectory0,
     [](MotorControllerStatus& s) {
         // Position and velocity are multiples of 8, and the feed-forward is a whole 15 steps of
         // 1/1023, so all three can be compared exactly.
         s.trajectory[0] = {-20'000'000, 40000, 15.0 / 1023};
     },
     [](const uint8_t* d) {
         EXPECT_EQ(decode::TrajectoryPosition(d), -20'000'000);
         EXPECT_EQ(decode::TrajectoryVelocity(d), 40000);
         EXPECT_DOUBLE_EQ(decode::TrajectoryArbFeedForward(d), 15.0 / 1023);
     }},
    {"trajectory 1 with full reverse feed-forward", api::kStatusTrajectory1,
     [](MotorControllerStatus& s) {
         s.trajectory[1] = {5, -5, -1.0};
     },
     [](const uint8_t* d) {
         EXPECT_EQ(decode::TrajectoryPosition(d), 5);
         EXPECT_EQ(decode::TrajectoryVelocity(d), -5);
         EXPECT_DOUBLE_EQ(decode::TrajectoryArbFeedForward(d), -1.0);
     }},
    {"closed loop 0, packed layout with x8 flags", api::kStatusPidLoop0,
     [](MotorControllerStatus& s) {
         // All three divide evenly by 8, giving -375,000, 250,000 and -625, so the packed fields
         // lose nothing to the scaling.
         s.closedLoop[0] = {-3'000'000, 2'000'000, -5000};
     },
     [](const uint8_t* d) {
         EXPECT_EQ(decode::ClosedLoopError(d), -3'000'000);
         // The flag tells the decoder to use the packed layout. The host has to supply it because
         // the layout flag travels in feedback 1, not in this frame.
         EXPECT_EQ(decode::IntegralAccumulator(d, true), 2'000'000);
         EXPECT_EQ(decode::ErrorDerivative(d, true), -5000);
     }},
    {"closed loop 1, packed layout, small values", api::kStatusPidLoop1,
     [](MotorControllerStatus& s) {
         // None of these is a multiple of 8, so scaling applied where it is not needed would show
         // up as a wrong value.
         s.closedLoop[1] = {17, -4, 3};
     },
     [](const uint8_t* d) {
         EXPECT_EQ(decode::ClosedLoopError(d), 17);
         EXPECT_EQ(decode::IntegralAccumulator(d, true), -4);
         EXPECT_EQ(decode::ErrorDerivative(d, true), 3);
     }},
    {"integrated sensor", api::kStatusIntegratedSensor,
     [](MotorControllerStatus& s) {
         // Both fit their fields unscaled: the saturation test below puts the limits at 2^26 - 1
         // for position and 2^18 - 1 for velocity.
         s.integrated = {-60'000'000, -200'000};
         s.integratedAbsolute = 2047;
     },
     [](const uint8_t* d) {
         EXPECT_EQ(decode::IntegratedPosition(d), -60'000'000);
         EXPECT_EQ(decode::IntegratedVelocity(d), -200'000);
         EXPECT_EQ(decode::IntegratedAbsolute(d), 2047);
     }},
    {"currents, little-endian", api::kStatusCurrents,
     [](MotorControllerStatus& s) {
         s.statorCurrentA = -12.34;
         // The same status field also feeds the supply current of feedback 0, which is encoded
         // differently and has a decoder of its own.
         s.supplyCurrentA = 5.67;
     },
     [](const uint8_t* d) {
         EXPECT_NEAR(decode::StatorCurrent(d), -12.34, 1e-9);
         EXPECT_NEAR(decode::SupplyCurrentLe(d), 5.67, 1e-9);
     }},
};

}  // namespace

TEST(MotorControllerStatusFrames, EveryFrameReadsBackThroughTheHostsDescramblerWithEachSelector) {
    for (const FrameCase& c : kCases) {
        for (const auto selector :
             {protocol::ScrambleSelector::kPlain, protocol::ScrambleSelector::kScheme1,
              protocol::ScrambleSelector::kScheme2, protocol::ScrambleSelector::kPlainAlternate}) {
            // Covers both ends and a middle value of the six-bit device number, which takes part
            // in the scrambling. With four selectors, each case runs twelve times.
            for (const int device : {0, 17, 63}) {
                SCOPED_TRACE(::testing::Message()
                             << c.what << ", selector " << static_cast<int>(selector) << ", device " << device);
                // A new status for each combination keeps the values of one case out of the next.
                MotorControllerStatus status;
                c.set(status);
                // The temporary lives until the end of this full expression, so the pointer stays
                // valid while the check runs.
                c.check(*SendAndReceive(c.apiPart, status, selector, device));
            }
        }
    }
}

TEST(MotorControllerStatusFrames, FaultsAndStickyFaultsLandOnTheirFieldsAcrossFrames) {
    for (int field = 0; field < sim::kMotorFaultCount; ++field) {
        SCOPED_TRACE(field);
        MotorControllerStatus status;
        // Sets one fault at a time, so comparing the whole decoded mask also proves that no other
        // field lights up.
        status.faults = 1u << field;
        // There are more live faults than sticky ones; past the sticky count the expected mask is
        // simply zero.
        status.stickyFaults = field < sim::kMotorStickyFaultCount ? 1u << field : 0;
        const auto general = SendAndReceive(api::kStatusGeneral, status, protocol::ScrambleSelector::kScheme2, 9);
        const auto fb0 = SendAndReceive(api::kStatusFeedback0, status, protocol::ScrambleSelector::kScheme1, 9);
        const auto fb1 = SendAndReceive(api::kStatusFeedback1, status, protocol::ScrambleSelector::kScheme2, 9);
        const auto extra = SendAndReceive(api::kStatusExtraFaults, status, protocol::ScrambleSelector::kPlain, 9);
        // The live mask is spread over two frames, and the sticky mask below over three, so
        // neither can be judged from a single frame. Field 3, for example, must come back as 8
        // from both.
        EXPECT_EQ(decode::Faults(*general, *extra), 1u << field);
        // Sticky field 8 has no place on the wire; the host always reads it as clear.
        const uint32_t expectedSticky = field == 8 ? 0u : status.stickyFaults;
        EXPECT_EQ(decode::StickyFaults(*fb0, *fb1, *extra), expectedSticky);
    }
}

TEST(MotorControllerStatusFrames, TheWideClosedLoopLayoutCarriesFullWidthFieldsAndNoFlag) {
    MotorControllerStatus status;
    // One setting governs two frames: it clears the flag in feedback 1 and widens the fields of
    // the closed-loop frame, and the host can read the second only if they agree.
    status.compactLayout = false;
    status.closedLoop[0] = {-1000, -8'000'000, -32768};
    uint8_t feedback1[8];
    uint8_t closedLoop[8];
    // Encoded directly, without the scrambling round trip, so the byte arithmetic at the end works
    // on the encoder's own output.
    ASSERT_TRUE(sim::EncodeMotorControllerStatus(api::kStatusFeedback1, status, feedback1));
    ASSERT_TRUE(sim::EncodeMotorControllerStatus(api::kStatusPidLoop0, status, closedLoop));
    EXPECT_FALSE(decode::CompactLayout(feedback1));
    EXPECT_EQ(decode::IntegralAccumulator(closedLoop, false), -8'000'000);
    EXPECT_EQ(decode::ErrorDerivative(closedLoop, false), -32768);
    // The error takes the low 22 bits of the first three bytes. -1000 is 0x3FFC18 there, so the
    // masked byte 0 is 3F, followed by FC and 18; the mask drops the two bits above the field.
    EXPECT_EQ(decode::S(((closedLoop[0] & 63u) << 16) | (closedLoop[1] << 8) | closedLoop[2], 22), -1000);
}

TEST(MotorControllerStatusFrames, ValuesBeyondTheirFieldsSaturateInsteadOfWrapping) {
    MotorControllerStatus status;
    // Far too large even for the x8 scaling, in both directions, so the encoder must clamp after
    // choosing the scale.
    status.selected[0] = {1e12, -1e12};
    status.integrated = {1e12, 1e12};
    status.supplyCurrentA = 1e6;
    const auto fb0 = SendAndReceive(api::kStatusFeedback0, status, protocol::ScrambleSelector::kPlain, 1);
    // The largest scaled values are 8 * 8,388,607 = 67,108,856 for position and 8 * -32768 =
    // -262,144 for velocity.
    EXPECT_EQ(decode::SelectedPosition0(*fb0), 8 * 0x7FFFFF);
    EXPECT_EQ(decode::SelectedVelocity0(*fb0), 8 * -32768);
    EXPECT_DOUBLE_EQ(decode::SupplyCurrent(*fb0), 1023 * 0.125);
    const auto integrated =
        SendAndReceive(api::kStatusIntegratedSensor, status, protocol::ScrambleSelector::kPlain, 1);
    EXPECT_EQ(decode::IntegratedPosition(*integrated), (1 << 26) - 1);
    EXPECT_EQ(decode::IntegratedVelocity(*integrated), (1 << 18) - 1);
}

TEST(MotorControllerStatusFrames, AnUnknownApiPartIsNotAStatusFrame) {
    uint8_t data[8];
    // Only the return value matters here, so the buffer is neither initialised nor read.
    EXPECT_FALSE(sim::EncodeMotorControllerStatus(0x41800, MotorControllerStatus{}, data));
}
