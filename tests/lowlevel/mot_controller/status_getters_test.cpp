// The status getters on exact frame bytes: scaling, sign extension, scale flags, layout flags and the
// scramble selector at each frame's own position. Every scrambled frame is checked plain, with the
// alternate plain selector and with both schemes; the expected values are worked out by hand from the
// wire layout, not from the device code.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "lowlevel/mot_controller/mot_controller_test_fixture.h"
#include "protocol/status_frame_scrambling.h"

namespace {

using namespace mc_test;
namespace ll_scr = zorv::aldrith::protocol;
using ll_scr::ScrambleSelector;
using ll_scr::ScrambleSelectorBits;

// These constants are only the middle part of a frame's ID. The fixture ORs in the model's family
// base and the device number: for the default model and device 5 this one becomes 0x020401C5. The
// frame holds output, mode, inversion, limit switches and the present faults.
constexpr uint32_t kGeneral = 0x401C0;
// Besides loop 0's position and velocity it carries the supply current and most of the
// sticky-fault bits, so several getters depend on this one frame.
constexpr uint32_t kSensor0 = 0x41440;
constexpr uint32_t kQuadrature = 0x41480;
constexpr uint32_t kAinTempVbat = 0x414C0;
constexpr uint32_t kPulseWidth = 0x415C0;
constexpr uint32_t kTrajectory0 = 0x41640;
// Its byte 7 bit 4 also tells how the closed-loop frames are laid out, so the closed-loop getters
// need this frame as well as their own.
constexpr uint32_t kSensor1 = 0x416C0;
constexpr uint32_t kPidLoop0 = 0x41700;
constexpr uint32_t kPidLoop1 = 0x41740;
// Byte 7 bit 0 is the flag that makes the fault getters read the extra-faults frame.
constexpr uint32_t kFirmware = 0x41780;
constexpr uint32_t kTrajectory1 = 0x41C00;
constexpr uint32_t kIntegratedSensor = 0x42500;
// Used with the ZD model only, where it replaces the other sources of stator and supply current.
constexpr uint32_t kCurrents = 0x41240;
constexpr uint32_t kExtraFaults = 0x41280;

// Both plain selectors are included because a decoder that recognised just one of them would try
// to descramble a frame that was sent as it is.
constexpr ScrambleSelector kAllSelectors[] = {ScrambleSelector::kPlain, ScrambleSelector::kPlainAlternate,
                                              ScrambleSelector::kScheme1, ScrambleSelector::kScheme2};

// The frame as the device sends it: the selector written at its position, bytes 0-6 scrambled.
Frame OnWire(Frame plain, ScrambleSelectorBits position, ScrambleSelector selector, int deviceNumber) {
    // Works in place on the local copy, so the caller's plain frame can be used again for the next
    // selector. The device number goes into the scrambling, which is why the tests pass the number
    // of the object that will read the frame.
    ll_scr::ScrambleStatusFrame(plain.data(), position, selector, ll_scr::ScrambleKeyKind::kMotController,
                                deviceNumber);
    return plain;
}

// Reads one or more values through the getters; the results of every getter call.
using Reader = std::function<std::vector<ErrorCode>(ll::MotController_LowLevel&, std::vector<double>&)>;

// One plain frame with the values it must decode to. CheckDecoding turns it into four deliveries,
// one for each selector, and the expected values have to be the same every time.
struct DecodeCase {
    const char* what;
    Frame plain;  // the selector bits are 0 here; each selector is written in turn
    // In the order in which the test's reader lambda fills its vector, not in the order of the
    // bytes. The comparison is exact, so fractions are written as the calculation, such as 511 /
    // 1023.0, instead of a rounded decimal.
    std::vector<double> expected;
};

// Adds table-driven decoding to the quiet bus. A test supplies the frame's ID part, the selector's
// position in byte 7, the cases and a reader that calls the getters, and the class handles
// scrambling, delivery and comparison.
class StatusGetters : public MotControllerOnQuietBus {
protected:
    // Delivers each case under every selector and checks every value and every result.
    void CheckDecoding(uint32_t apiPart, ScrambleSelectorBits position, const std::vector<DecodeCase>& cases,
                       const Reader& read) {
        for (const DecodeCase& c : cases) {
            for (const ScrambleSelector selector : kAllSelectors) {
                SCOPED_TRACE(testing::Message() << c.what << ", selector " << static_cast<int>(selector));
                // Delivery makes all earlier frames stale and waits for the new one to arrive, so
                // the getters below cannot succeed on the previous selector's copy.
                Deliver(apiPart, OnWire(c.plain, position, selector, kDeviceNumber));
                std::vector<double> values;
                // The reader runs once, before the loop body, and fills values as it goes. By the
                // time the values are compared, all getters have been called.
                for (const ErrorCode code : read(Device(), values)) EXPECT_EQ(code, 0);
                EXPECT_EQ(values, c.expected);
                // Shows the last error after the final getter of the reader only. The results of
                // the getters before it are covered by the loop over the codes.
                EXPECT_EQ(Device().GetLastError(), 0);
            }
        }
    }
};

// The output is an 11-bit signed number: the low 3 bits of byte 3, then byte 4. Thus 0x401 is 1025
// - 2048 = -1023, which is -1.0. A set limit bit means open, so a frame of zeros reads as both
// switches closed.
TEST_F(StatusGetters, OutputModeInversionAndLimitSwitches) {
    const std::vector<DecodeCase> cases = {
        // byte 3: fwd open, output bits 0x1FF; byte 5: inverted, mode 7
        {"positive output", {0, 0, 0, 0x81, 0xFF, 0x87, 0, 0}, {511 / 1023.0, 7, 1, 0, 1, 0, 1}},
        // output 0x401 = -1023; rev open; mode 15
        {"full reverse", {0, 0, 0, 0x44, 0x01, 0x0F, 0, 0}, {-1.0, 15, 0, 1, 0, 1, 0}},
        {"all zero", {}, {0.0, 0, 0, 1, 1, 1, 1}},
    };
    // The limit switches are read through the single getters and the combined one, and both
    // readings sit in the expected vector, so the two ways must agree.
    CheckDecoding(kGeneral, ScrambleSelectorBits::kBits6_5, cases, [](auto& d, auto& v) {
        double percent = 0;
        int mode = 0, fwd = 0, rev = 0, fwdBoth = 0, revBoth = 0;
        bool inverted = false;
        std::vector<ErrorCode> codes = {d.GetMotorOutputPercent(&percent), d.GetAppliedControlMode(&mode),
                                        d.GetInverted(&inverted),          d.IsFwdLimitSwitchClosed(&fwd),
                                        d.IsRevLimitSwitchClosed(&rev),    d.GetLimitSwitchState(&fwdBoth, &revBoth)};
        v = {percent, double(mode), double(inverted), double(fwd), double(rev), double(fwdBoth), double(revBoth)};
        return codes;
    });
}

// The analog input is a signed 24-bit position, and the raw value is its low 10 bits: -100 gives
// 1024 - 100 = 924. The voltage is byte 0 times 0.05 plus 4, so a byte of 0 still means 4 V.
TEST_F(StatusGetters, BusVoltageAnalogInputAndTemperature) {
    const std::vector<DecodeCase> cases = {
        // Byte 7 = 0x1A: with scheme 1 at bits 7-6 the device sends 0x5A; temperature 26 x 2.
        {"negative analog",
         {0x64, 0, 0xFF, 0xFF, 0x9C, 0x80, 0x00, 0x1A},
         {0x64 * 0.05 + 4.0, 52.0, -100, 924, -32768}},
        {"top of range", {0xFF, 0x12, 0x00, 0x03, 0xFF, 0x01, 0x00, 0x3F}, {0xFF * 0.05 + 4.0, 126.0, 1023, 1023, 256}},
        {"all zero", {}, {4.0, 0.0, 0, 0, 0}},
    };
    // The temperature shares byte 7 with the selector at bits 7-6 and has just the low 6 bits,
    // which puts its top at 63 x 2 = 126. Byte 1 is set in one case and must not matter.
    CheckDecoding(kAinTempVbat, ScrambleSelectorBits::kBits7_6, cases, [](auto& d, auto& v) {
        double volts = 0, temperature = 0;
        int analog = 0, pos = 0, raw = 0, vel = 0, velAlone = 0;
        std::vector<ErrorCode> codes = {d.GetBusVoltage(&volts), d.GetTemperature(&temperature), d.GetAnalogIn(&analog),
                                        d.GetAnalogInAll(&pos, &raw, &vel), d.GetAnalogInVel(&velAlone)};
        // The single getters have to match the combined one. Only the combined values go into the
        // result vector, so these checks are what covers the values of the other two.
        EXPECT_EQ(analog, pos);
        EXPECT_EQ(velAlone, vel);
        v = {volts, temperature, double(pos), double(raw), double(vel)};
        return codes;
    });
}

TEST_F(StatusGetters, TemperatureFrameWithSelectorOneIsDescrambledBeforeDecoding) {
    const Frame wire = OnWire({0x64, 0, 0, 0, 0, 0, 0, 0x1A}, ScrambleSelectorBits::kBits7_6,
                              ScrambleSelector::kScheme1, kDeviceNumber);
    // Selector 1 at bits 7-6 adds 0x40 to 0x1A. If the selector were not masked off, the
    // temperature would come out as 90 x 2 = 180 instead of 52.
    ASSERT_EQ(wire[7], 0x5A);
    // If byte 0 came through unchanged, the voltage check below would pass even for a getter that
    // never descrambles.
    ASSERT_NE(wire[0], 0x64) << "the payload must really be scrambled for this test to mean anything";
    Deliver(kAinTempVbat, wire);
    double temperature = 0, volts = 0;
    EXPECT_EQ(Device().GetTemperature(&temperature), 0);
    EXPECT_EQ(Device().GetBusVoltage(&volts), 0);
    EXPECT_EQ(temperature, 52.0);
    EXPECT_DOUBLE_EQ(volts, 9.0);
}

// Position is a signed 24-bit and velocity a signed 16-bit number, and each can be multiplied by
// 8: 0xFFFFFE is -2 and reads as -16, 0xFFF0 is -16 and reads as -128. The unscaled case sets
// every bit of byte 6 except the two flags, so a test of the wrong bit would scale the result.
TEST_F(StatusGetters, QuadratureWithScaleFlagsAndPins) {
    const std::vector<DecodeCase> cases = {
        // byte 6 bits 2 and 1: both values x8; byte 7 0xA0: pins A and index
        {"scaled, negative", {0xFF, 0xFF, 0xFE, 0xFF, 0xF0, 0, 0x06, 0xA0}, {-16, -128, 1, 0, 1}},
        {"unscaled", {0x12, 0x34, 0x56, 0x01, 0x00, 0xFF, 0xF9, 0x40}, {0x123456, 256, 0, 1, 0}},
    };
    // The selector sits at bits 4-3 of byte 7, just below the pin bits 7, 6 and 5 for A, B and
    // index.
    CheckDecoding(kQuadrature, ScrambleSelectorBits::kBits4_3, cases, [](auto& d, auto& v) {
        int pos = 0, vel = 0, p = 0, s = 0, a = 0, b = 0, i = 0, a1 = 0, b1 = 0, i1 = 0;
        std::vector<ErrorCode> codes = {d.GetQuadraturePosition(&pos), d.GetQuadratureVelocity(&vel),
                                        d.GetQuadratureSensor(&p, &s), d.GetQuadPinStates(&a, &b, &i),
                                        d.GetPinStateQuadA(&a1),       d.GetPinStateQuadB(&b1),
                                        d.GetPinStateQuadIdx(&i1)};
        EXPECT_EQ(p, pos);
        EXPECT_EQ(s, vel);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        EXPECT_EQ((std::vector{a1, b1, i1}), (std::vector{a, b, i}));
        v = {double(pos), double(vel), double(a), double(b), double(i)};
        return codes;
    });
}

// The fields do not start on byte borders. After the 24-bit position come 19 bits of period,
// ending in the top 3 bits of byte 5, then 16 bits of velocity: the low 5 bits of byte 5, byte 6
// and the top 3 bits of byte 7. In the first case these are 11111, 11111111 and 101, which is
// 0xFFFD, or -3.
TEST_F(StatusGetters, PulseWidthPositionVelocityAndPeriods) {
    const std::vector<DecodeCase> cases = {
        // rise-to-rise raw 10000 -> 2560 us; duty 2048/4096 -> 1280 us; velocity 0xFFFD
        {"half duty", {0x00, 0x08, 0x00, 0x04, 0xE2, 0x1F, 0xFF, 0xA0}, {2048, -3, 2560, 1280}},
        // raw -10 -> trunc(-2.56 + 0.5) = -2; -2 * 4095 / 4096 truncates to -1
        {"negative period", {0x00, 0x0F, 0xFF, 0xFF, 0xFE, 0xC0, 0x00, 0x00}, {4095, 0, -2, -1}},
        {"largest velocity", {0x80, 0x00, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0xE0}, {-8388608, 32767, 0, 0}},
    };
    // The fall time depends on both position and period, so this frame has to be decoded as a
    // whole. The selector uses bits 1-0 of byte 7, below the last velocity bits.
    CheckDecoding(kPulseWidth, ScrambleSelectorBits::kBits1_0, cases, [](auto& d, auto& v) {
        int pos = 0, vel = 0, rise = 0, fall = 0, p = 0, s = 0, r = 0, f = 0;
        std::vector<ErrorCode> codes = {d.GetPulseWidthPosition(&pos), d.GetPulseWidthVelocity(&vel),
                                        d.GetPulseWidthRiseToRiseUs(&rise), d.GetPulseWidthRiseToFallUs(&fall),
                                        d.GetPulseWidthAll(&p, &s, &r, &f)};
        EXPECT_EQ((std::vector{p, s, r, f}), (std::vector{pos, vel, rise, fall}));
        v = {double(pos), double(vel), double(rise), double(fall)};
        return codes;
    });
}

// The supply current is 10 bits wide, byte 5 and the top 2 bits of byte 6, in eighths of an
// ampere, so its largest value is 1023 / 8 = 127.875. The rest of byte 6 is all ones in the second
// case and must not leak into it.
TEST_F(StatusGetters, SelectedSensorOfLoopZeroAndSupplyCurrent) {
    const std::vector<DecodeCase> cases = {
        // byte 7 bits 4 and 3 scale both; supply 40 << 2 | 2 = 162 eighths of an ampere
        {"scaled", {0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x28, 0x80, 0x18}, {-8, 128, 20.25}},
        {"unscaled extremes", {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0x00}, {8388607, -32768, 127.875}},
    };
    CheckDecoding(kSensor0, ScrambleSelectorBits::kBits1_0, cases, [](auto& d, auto& v) {
        int pos = 0, vel = 0;
        double supply = 0, output = 0;
        std::vector<ErrorCode> codes = {d.GetSelectedSensorPosition(&pos, 0), d.GetSelectedSensorVelocity(&vel, 0),
                                        d.GetSupplyCurrent(&supply), d.GetOutputCurrent(&output)};
        EXPECT_EQ(output, supply) << "without a current frame the output current is the supply current";
        v = {double(pos), double(vel), supply};
        return codes;
    });
}

// The position getter treats index 2 like index 1 and reports success. The velocity getter does
// not share this behaviour, as the next test shows.
TEST_F(StatusGetters, SelectedSensorOfLoopOneAndAnyOtherPositionIndex) {
    const std::vector<DecodeCase> cases = {
        // byte 5 bits 7 and 6 scale both
        {"scaled", {0x00, 0x00, 0x10, 0xFF, 0xFF, 0xC0, 0, 0}, {128, -8, 128}},
        {"unscaled", {0xFF, 0xFF, 0xF0, 0x00, 0x07, 0x20, 0, 0x30}, {-16, 7, -16}},
    };
    // The expected vector holds the position twice, once for index 1 and once for index 2.
    CheckDecoding(kSensor1, ScrambleSelectorBits::kBits7_6, cases, [](auto& d, auto& v) {
        int pos = 0, vel = 0, other = 0;
        std::vector<ErrorCode> codes = {d.GetSelectedSensorPosition(&pos, 1), d.GetSelectedSensorVelocity(&vel, 1),
                                        d.GetSelectedSensorPosition(&other, 2)};
        v = {double(pos), double(vel), double(other)};
        return codes;
    });
}

// A frame with velocity 9 is delivered first, so the 0 in the output comes from the refusal and
// not from missing data. The output is overwritten even though the call fails.
TEST_F(StatusGetters, VelocityOfAnUnknownLoopIsRefused) {
    Deliver(kSensor0, {0, 0, 0, 0, 9, 0, 0, 0});
    int vel = 77;
    EXPECT_EQ(Device().GetSelectedSensorVelocity(&vel, 2), -2);
    EXPECT_EQ(vel, 0);
    EXPECT_EQ(Device().GetLastError(), -2);
}

// ---- faults ----

struct FaultBit {
    // Byte and bit locate the flag in the frame, and field is its index in the decoded bits array.
    // The order on the wire and the order of the fields are unrelated.
    int byte, bit, field;
};

// Sets one bit at a time and checks the whole array, so a bit that lands in two fields, or in a
// wrong one, is caught. Scrambling with scheme 2 also shows that the fault getter descrambles
// first.
TEST_F(StatusGetters, EachPresentFaultBitLandsInItsOwnField) {
    const FaultBit bits[] = {{0, 3, 0}, {0, 2, 1}, {0, 1, 2}, {3, 4, 3}, {3, 3, 4},  {0, 0, 5},
                             {0, 4, 6}, {0, 6, 7}, {0, 5, 8}, {3, 5, 9}, {6, 4, 10}, {0, 7, 11}};
    for (const FaultBit& b : bits) {
        SCOPED_TRACE(b.field);
        Frame plain{};
        plain[b.byte] = static_cast<uint8_t>(1 << b.bit);
        Deliver(kGeneral, OnWire(plain, ScrambleSelectorBits::kBits6_5, ScrambleSelector::kScheme2, kDeviceNumber));
        ll::MotControllerFaults faults;
        ASSERT_EQ(Device().GetFaults(&faults), 0);
        for (int i = 0; i < ll::MotControllerFaults::kCount; ++i) EXPECT_EQ(faults.bits[i], i == b.field) << i;
    }
}

// The sticky faults are spread over two frames, so each row names the frame as well. Fields 8, 11
// and 12 have no row here; 11 and 12 come from the extra-faults frame in the tests below.
TEST_F(StatusGetters, EachStickyFaultBitLandsInItsOwnField) {
    struct StickyBit {
        uint32_t apiPart;
        int byte, bit, field;
    };
    const StickyBit bits[] = {{kSensor0, 6, 4, 0}, {kSensor0, 6, 3, 1}, {kSensor0, 6, 2, 2}, {kSensor0, 6, 1, 3},
                              {kSensor0, 6, 0, 4}, {kSensor0, 7, 2, 5}, {kSensor0, 7, 6, 6}, {kSensor0, 7, 5, 7},
                              {kSensor0, 6, 5, 9}, {kSensor1, 5, 5, 10}};
    for (const StickyBit& b : bits) {
        SCOPED_TRACE(b.field);
        Frame sensor0{}, sensor1{};
        (b.apiPart == kSensor0 ? sensor0 : sensor1)[b.byte] = static_cast<uint8_t>(1 << b.bit);
        // Both frames are sent for every bit, one of them blank, because the getter needs both to
        // report success. They use different schemes and selector positions, so each must be
        // descrambled by its own rule.
        Deliver(
            {{kSensor0, OnWire(sensor0, ScrambleSelectorBits::kBits1_0, ScrambleSelector::kScheme1, kDeviceNumber)},
             {kSensor1, OnWire(sensor1, ScrambleSelectorBits::kBits7_6, ScrambleSelector::kScheme2, kDeviceNumber)}});
        ll::MotControllerStickyFaults faults;
        ASSERT_EQ(Device().GetStickyFaults(&faults), 0);
        for (int i = 0; i < ll::MotControllerStickyFaults::kCount; ++i) EXPECT_EQ(faults.bits[i], i == b.field) << i;
    }
}

// Both bits are set in bytes 2 and 6 of the extra frame, so reading it would turn all four fields
// true. Presetting one field of each pair to true and the other to false shows that the getters
// neither set nor clear them.
TEST_F(StatusGetters, ExtraFaultBitsAreLeftAloneWithoutTheFirmwareFlag) {
    Deliver({{kGeneral, Frame{}}, {kExtraFaults, Frame{0, 0, 0x60, 0, 0, 0, 0x60, 0}}});
    ll::MotControllerFaults faults;
    faults.bits[12] = true;
    faults.bits[13] = false;
    ll::MotControllerStickyFaults sticky;
    sticky.bits[11] = false;
    sticky.bits[12] = true;
    ASSERT_EQ(Device().GetFaults(&faults), 0);
    EXPECT_TRUE(faults.bits[12]);
    EXPECT_FALSE(faults.bits[13]);
    EXPECT_EQ(Device().GetStickyFaults(&sticky), kNotReceived) << "no sticky-fault frame was sent";
    EXPECT_FALSE(sticky.bits[11]);
    EXPECT_TRUE(sticky.bits[12]);
}

// The flag has to be known before the fault getters look at the extra frame, so the firmware frame
// is delivered and the version read first.
TEST_F(StatusGetters, ExtraFaultBitsAreReadWithTheFirmwareFlag) {
    Deliver(kFirmware, {20, 3, 0, 0, 0, 0, 0, 0x01});
    int version = 0;
    ASSERT_EQ(Device().GetFirmwareVersion(&version), 0);
    ASSERT_TRUE(Device().HasFirmVersFlag());

    // Byte 2 holds the present faults and byte 6 the sticky ones. The two cases swap 0x40 and
    // 0x20, so each of the four fields is seen both true and false.
    struct Case {
        Frame extra;
        bool fault12, fault13, sticky11, sticky12;
    };
    const Case cases[] = {{{0, 0, 0x40, 0, 0, 0, 0x20, 0}, true, false, false, true},
                          {{0, 0, 0x20, 0, 0, 0, 0x40, 0}, false, true, true, false}};
    for (const Case& c : cases) {
        // The firmware frame is not repeated. Delivery moves the clock on and makes it stale, so
        // the flag must hold beyond the freshness of the frame that brought it.
        Deliver({{kGeneral, Frame{}}, {kSensor0, Frame{}}, {kSensor1, Frame{}}, {kExtraFaults, c.extra}});
        ll::MotControllerFaults faults;
        ll::MotControllerStickyFaults sticky;
        ASSERT_EQ(Device().GetFaults(&faults), 0);
        ASSERT_EQ(Device().GetStickyFaults(&sticky), 0);
        EXPECT_EQ(faults.bits[12], c.fault12);
        EXPECT_EQ(faults.bits[13], c.fault13);
        EXPECT_EQ(sticky.bits[11], c.sticky11);
        EXPECT_EQ(sticky.bits[12], c.sticky12);
    }
}

// ---- closed loop ----

struct ClosedLoopCase {
    // One closed-loop frame with its three decoded values. The same struct serves both layouts,
    // and the layout is chosen by the sensor frame that each test delivers alongside.
    const char* what;
    Frame values;
    int error;
    double integral, derivative;
};

// Keeps the three closed-loop reads in one place for both layouts. The caller must deliver the
// layout frame and the loop's own frame before calling ExpectLoop.
class ClosedLoopGetters : public StatusGetters {
protected:
    // Reads the three values of one loop and checks them and their results.
    void ExpectLoop(int pidIdx, const ClosedLoopCase& c) {
        int error = 0;
        double integral = 0, derivative = 0;
        EXPECT_EQ(Device().GetClosedLoopError(&error, pidIdx), 0);
        EXPECT_EQ(Device().GetIntegralAccumulator(&integral, pidIdx), 0);
        EXPECT_EQ(Device().GetErrorDerivative(&derivative, pidIdx), 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(integral, c.integral);
        EXPECT_EQ(derivative, c.derivative);
    }
};

// The compact layout packs a 22-bit error, a 21-bit integral and a 13-bit derivative. In the first
// case 0x3FFFFD is -3 and scales to -24, 0x102 is 258 and scales to 2064, and 0x1FFE is -2 and
// scales to -16.
TEST_F(ClosedLoopGetters, CompactLayoutIsDescrambledAndScaled) {
    const ClosedLoopCase cases[] = {
        // byte 3 bits 7-5 scale derivative, integral and error; integral 0x102, derivative 0x1FFE
        {"all scaled", {0x3F, 0xFF, 0xFD, 0xE0, 0x01, 0x02, 0xFF, 0xF0}, -24, 2064.0, -16.0},
        // integral sign bit (byte 3 bit 4) set, nothing scaled
        {"unscaled", {0x00, 0x00, 0x05, 0x10, 0x00, 0x00, 0x00, 0x08}, 5, -1048576.0, 1.0},
    };
    // Bit 4 of byte 7 selects the compact layout. It lies outside the selector bits 7-6, so all
    // four selectors can be written to the frame without changing the flag.
    const Frame compactFlag{0, 0, 0, 0, 0, 0, 0, 0x10};
    for (const auto pid : {0, 1}) {
        for (const ClosedLoopCase& c : cases) {
            for (const ScrambleSelector selector : kAllSelectors) {
                SCOPED_TRACE(testing::Message()
                             << "pid " << pid << ", " << c.what << ", selector " << static_cast<int>(selector));
                // Both frames go out in one delivery. Two separate ones would move the clock in
                // between and leave the layout frame stale when the getters run.
                Deliver({{kSensor1, OnWire(compactFlag, ScrambleSelectorBits::kBits7_6, selector, kDeviceNumber)},
                         {pid == 0 ? kPidLoop0 : kPidLoop1,
                          OnWire(c.values, ScrambleSelectorBits::kBits1_0, selector, kDeviceNumber)}});
                ExpectLoop(pid, c);
            }
        }
    }
}

// In the wide layout byte 7 is the low byte of the derivative: low bits 01 or 10 there are data, not a
// scramble selector, and byte 3 belongs to the integral, not to the error's scale flag.
TEST_F(ClosedLoopGetters, WideLayoutIsReadAsSentWhateverByteSevenHolds) {
    // The wide layout uses whole bytes: error in 0-2, integral in 3-5 and derivative in 6-7. In
    // the first case byte 3 is 0xFF, which in the compact layout would multiply the error by 8,
    // but here the error must stay 7 and the integral is 0xFFFFF0, or -16.
    const ClosedLoopCase cases[] = {
        {"selector-like 01", {0x00, 0x00, 0x07, 0xFF, 0xFF, 0xF0, 0x80, 0x01}, 7, -16.0, -32767.0},
        {"selector-like 10", {0x3F, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x02}, -1, 256.0, 2.0},
        {"selector-like 11", {0x00, 0x01, 0x00, 0x7F, 0xFF, 0xFF, 0x7F, 0xFF}, 256, 8388607.0, 32767.0},
    };
    for (const ClosedLoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag frame itself is scrambled like any other; only the closed-loop frame is not.
        Deliver({{kSensor1, OnWire(Frame{}, ScrambleSelectorBits::kBits7_6, ScrambleSelector::kScheme2, kDeviceNumber)},
                 {kPidLoop0, c.values}});
        ExpectLoop(0, c);
    }
}

// The outputs start at 1, so the zeros at the end show that the getters overwrite them on failure.
TEST_F(ClosedLoopGetters, AMissingClosedLoopFrameIsReportedEvenWhenTheLayoutFrameArrived) {
    Deliver(kSensor1, Frame{0, 0, 0, 0, 0, 0, 0, 0x10});
    int error = 1;
    double integral = 1, derivative = 1;
    EXPECT_EQ(Device().GetClosedLoopError(&error, 0), kNotReceived);
    EXPECT_EQ(Device().GetIntegralAccumulator(&integral, 0), kNotReceived);
    EXPECT_EQ(Device().GetErrorDerivative(&derivative, 0), kNotReceived);
    EXPECT_EQ(Device().GetLastError(), kNotReceived);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(integral, 0.0);
    EXPECT_EQ(derivative, 0.0);
}

// ---- trajectory ----

TEST_F(StatusGetters, ActiveTrajectoryOfBothLoops) {
    // The feed-forward byte is signed but not a plain fraction of 127: 1 reads as 15 / 1023, while
    // 127 reads as exactly 1.0. Positions and velocities are multiplied by 8 when flagged, so
    // 0xFFFFF6 is -10 and reads as -80.
    const std::vector<DecodeCase> cases = {
        // byte 7 bits 1 and 0 scale position and velocity; feed-forward -128 is full reverse
        {"scaled, full reverse", {0xFF, 0xFF, 0xF6, 0x00, 0x64, 0x80, 0x00, 0x03}, {-80, 800, -1.0}},
        {"smallest forward", {0x00, 0x01, 0x00, 0xFF, 0x9C, 0x01, 0x00, 0x00}, {256, -100, 15 / 1023.0}},
        {"largest forward", {0, 0, 0, 0, 0, 0x7F, 0, 0}, {0, 0, 1.0}},
        {"smallest reverse", {0, 0, 0, 0, 0, 0xFF, 0, 0}, {0, 0, -15 / 1023.0}},
        {"no feed-forward", {0, 0, 1, 0, 1, 0x00, 0, 0}, {1, 1, 0.0}},
    };
    for (const auto& [loop, api] : {std::pair{0, kTrajectory0}, std::pair{1, kTrajectory1}}) {
        // A structured binding cannot be captured by a lambda before C++20, so the loop number is
        // copied into an ordinary variable first.
        const int pid = loop;
        SCOPED_TRACE(pid);
        CheckDecoding(api, ScrambleSelectorBits::kBits7_6, cases, [pid](auto& d, auto& v) {
            int pos = 0, vel = 0, p = 0, s = 0;
            double ff = 0, f = 0;
            // The combined getter takes the velocity ahead of the position, which is why s is
            // passed before p.
            std::vector<ErrorCode> codes = {
                d.GetActiveTrajectoryPosition(&pos, pid), d.GetActiveTrajectoryVelocity(&vel, pid),
                d.GetActiveTrajectoryArbFeedFwd(&ff, pid), d.GetActiveTrajectoryAll_5(&s, &p, &f, pid)};
            // The heading getter takes no loop number and equals the position of loop 1, so it can
            // only be compared in that round.
            if (pid == 1) {
                double heading = 0;
                codes.push_back(d.GetActiveTrajectoryHeading(&heading));
                EXPECT_EQ(heading, pos);
            }
            EXPECT_EQ((std::vector{p, s}), (std::vector{pos, vel}));
            EXPECT_EQ(f, ff);
            v = {double(pos), double(vel), ff};
            return codes;
        });
    }
}

// The two frames carry different positions, 10 and -1, so mixing them up would show. Byte 7 bit 1
// of the second frame scales its position to -8, and the scrambling there does not affect the
// plain first frame.
TEST_F(StatusGetters, ActiveTrajectoryAllTakesHeadingFromTheSecondLoop) {
    Deliver({{kTrajectory0, {0x00, 0x00, 0x0A, 0x00, 0x14, 0, 0, 0}},
             {kTrajectory1, OnWire({0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x02}, ScrambleSelectorBits::kBits7_6,
                                   ScrambleSelector::kScheme1, kDeviceNumber)}});
    int vel = 0, pos = 0;
    double heading = 0;
    EXPECT_EQ(Device().GetActiveTrajectoryAll(&vel, &pos, &heading), 0);
    EXPECT_EQ(vel, 20);
    EXPECT_EQ(pos, 10);
    EXPECT_EQ(heading, -8.0);
}

// With the second frame absent the call fails as a whole, but the velocity and position of the
// first frame are still delivered and only the heading is 0. Callers have to look at the result
// before using the heading.
TEST_F(StatusGetters, ActiveTrajectoryAllReportsAMissingFrame) {
    Deliver(kTrajectory0, {0x00, 0x00, 0x0A, 0x00, 0x14, 0, 0, 0});
    Device().SetLastError(0);
    int vel = 0, pos = 0;
    double heading = 1;
    EXPECT_EQ(Device().GetActiveTrajectoryAll(&vel, &pos, &heading), kNotReceived);
    EXPECT_EQ(Device().GetLastError(), kNotReceived);
    EXPECT_EQ(vel, 20);
    EXPECT_EQ(pos, 10);
    EXPECT_EQ(heading, 0.0);
}

// The outputs start at 9 and must be 0 afterwards. The getters differ in how they report: the
// three single ones only return -2, while the combined one also stores it as the last error.
TEST_F(StatusGetters, TrajectoryGettersRefuseAnUnknownLoop) {
    Device().SetLastError(55);
    int pos = 9, vel = 9;
    double ff = 9;
    EXPECT_EQ(Device().GetActiveTrajectoryPosition(&pos, 2), -2);
    EXPECT_EQ(Device().GetActiveTrajectoryVelocity(&vel, -1), -2);
    EXPECT_EQ(Device().GetActiveTrajectoryArbFeedFwd(&ff, 2), -2);
    EXPECT_EQ((std::vector<double>{double(pos), double(vel), ff}), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(Device().GetLastError(), 55) << "these refusals leave the last error alone";

    int s = 9, p = 9;
    EXPECT_EQ(Device().GetActiveTrajectoryAll_5(&s, &p, &ff, 2), -2);
    EXPECT_EQ((std::vector<double>{double(s), double(p), ff}), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(Device().GetLastError(), -2);
}

// ---- closed-loop target ----

TEST_F(StatusGetters, ClosedLoopTargetFollowsTheAppliedMode) {
    // One delivery serves all cases because the clock does not move again. Loop 0 then has
    // position 256 and loop 1 has -1 x 8 = -8, the targets expected in modes 6 and 10.
    Deliver({{kTrajectory0, {0x00, 0x01, 0x00, 0, 0, 0, 0, 0}}, {kTrajectory1, {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x02}}});
    struct Case {
        int mode;
        double demand0;
        int pidIdx;
        ErrorCode result;
        int target;
    };
    // Modes 1, 2 and 7 return the demand given to Set, truncated: 1234.9 gives 1234 and -50.5
    // gives -50. Modes 6 and 10 ignore the demand and return the trajectory position. Modes 0, 5
    // and 15 have no target and give 105, loop 1 in mode 1 gives 102, and an unknown loop or mode
    // 13 gives -2.
    const Case cases[] = {
        {1, 1234.9, 0, 0, 1234}, {2, -50.5, 0, 0, -50}, {7, 3.0, 0, 0, 3},   {0, 0.5, 0, 105, 0},
        {5, 2.0, 0, 105, 0},     {15, 0.0, 0, 105, 0},  {6, 1.0, 0, 0, 256}, {10, 1.0, 0, 0, 256},
        {6, 1.0, 1, 0, -8},      {1, 10.0, 1, 102, 0},  {1, 10.0, 2, -2, 0}, {13, 1.0, 0, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", pid " << c.pidIdx);
        Device().Set(c.mode, 0, c.demand0, 0);
        ASSERT_EQ(Device().GetAppliedMode(), c.mode);
        // Set again after the mode change, since 77 must be the value in place when the target is
        // read and Set could have stored a result of its own.
        Device().SetLastError(77);
        int target = 99;
        EXPECT_EQ(Device().GetClosedLoopTarget(&target, c.pidIdx), c.result);
        EXPECT_EQ(target, c.target);
        // The remembered demand is reported without touching the last error.
        EXPECT_EQ(Device().GetLastError(), c.result == 0 && c.mode != 6 && c.mode != 10 ? 77 : c.result);
    }
}

// ---- integrated sensor and currents ----

TEST_F(StatusGetters, IntegratedSensor) {
    // In the second case byte 3 is 0x10, the sign bit of the velocity, giving -262144. Byte 6 has
    // its top bit set there, and the absolute position must still be 0. The expected order is
    // position, absolute position, velocity.
    const std::vector<DecodeCase> cases = {
        {"minus one, full absolute", {0xFF, 0xFF, 0xFF, 0xE0, 0x00, 0x04, 0x7F, 0xF0}, {-1, 2047, 1}},
        {"extremes", {0x80, 0x00, 0x00, 0x10, 0x00, 0x00, 0x80, 0x00}, {-67108864, 0, -262144}},
    };
    CheckDecoding(kIntegratedSensor, ScrambleSelectorBits::kBits1_0, cases, [](auto& d, auto& v) {
        double pos = 0, abs = 0, vel = 0;
        std::vector<ErrorCode> codes = {d.GetIntegratedSensor(&pos, &abs, &vel)};
        v = {pos, abs, vel};
        return codes;
    });
}

// Decoding zeros is not the same as returning zero: the voltage formula adds 4, so a missing frame
// yields 4.0 V. Only the result code tells this apart from a real reading.
TEST_F(StatusGetters, AMissingFrameIsReportedAndDecodedAsZeros) {
    double volts = 0;
    EXPECT_EQ(Device().GetBusVoltage(&volts), kNotReceived);
    EXPECT_EQ(volts, 4.0);
    EXPECT_EQ(Device().GetLastError(), kNotReceived);
    double pos = 1, abs = 1, vel = 1;
    EXPECT_EQ(Device().GetIntegratedSensor(&pos, &abs, &vel), kNotReceived);
    EXPECT_EQ((std::vector{pos, abs, vel}), (std::vector{0.0, 0.0, 0.0}));
}

// The fixture keeps the simulated device from coming up, so the first call fails with 200. Once
// the device is created, the same object must find it, and its reading has to equal the
// simulation's own value.
TEST_F(StatusGetters, StatorCurrentOfAModelWithoutACurrentFrameComesFromItsOwnSimulatedDevice) {
    double amps = 1;
    EXPECT_EQ(Device().GetStatorCurrent(&amps), 200) << "no simulated device yet";
    EXPECT_EQ(Device().GetLastError(), 200);
    ASSERT_EQ(platform::SimCreate(DeviceType::MorvoQRK, kDeviceNumber), 0);
    double expected = 1;
    ASSERT_EQ(platform::SimGetPhysicsValue(DeviceType::MorvoQRK, kDeviceNumber, "CurrentStator", expected), 0);
    EXPECT_EQ(Device().GetStatorCurrent(&amps), 0);
    EXPECT_EQ(amps, expected);
}

// The same quiet bus with another model, which changes the family part of the frame IDs and the
// simulated device type the object is tied to.
class PellanStatusGetters : public MotControllerOnQuietBus {
protected:
    PellanStatusGetters() : MotControllerOnQuietBus(kPellanTvk) {}
};

// Only the second model's simulated device exists with this number: a read of the brushed model's
// device would fail.
TEST_F(PellanStatusGetters, StatorCurrentComesFromTheSecondModelsSimulatedDevice) {
    ASSERT_EQ(platform::SimCreate(DeviceType::PellanTVK, kDeviceNumber), 0);
    double expected = 1;
    ASSERT_EQ(platform::SimGetPhysicsValue(DeviceType::PellanTVK, kDeviceNumber, "CurrentStator", expected), 0);
    double amps = 1;
    EXPECT_EQ(Device().GetStatorCurrent(&amps), 0);
    EXPECT_EQ(amps, expected);
    EXPECT_EQ(Device().GetLastError(), 0);
}

// Delivers on 0x010414C5 instead of 0x020414C5. An object that still listened to the default
// family would report the frame as not received.
TEST_F(PellanStatusGetters, FramesComeFromTheSecondModelsFamily) {
    Deliver(kAinTempVbat, {0x64, 0, 0, 0, 0, 0, 0, 0});
    double volts = 0;
    EXPECT_EQ(Device().GetBusVoltage(&volts), 0);
    EXPECT_DOUBLE_EQ(volts, 9.0);
}

// Runs the object as the ZD kind. It has the same family base as the default model, so the
// constructor flag is what changes the source of the currents.
class ZdStatusGetters : public MotControllerOnQuietBus {
protected:
    ZdStatusGetters() : MotControllerOnQuietBus(kMorvoZd) {}
};

// Little-endian hundredths of an ampere, never scrambled: byte 7 = 0x01 is data here.
TEST_F(ZdStatusGetters, CurrentsComeFromTheCurrentFrame) {
    // Bytes 4-5 are 0xFC18, or -1000, giving a stator current of -10 A, and bytes 6-7 are 0x01E8,
    // or 488, giving a supply current of 4.88 A. The sensor frame carries a supply current of
    // 127.875 A as a decoy, so reading the wrong frame fails the test.
    Deliver({{kCurrents, {0, 0, 0, 0, 0x18, 0xFC, 0xE8, 0x01}}, {kSensor0, {0, 0, 0, 0, 0, 0xFF, 0xC0, 0}}});
    double stator = 0, supply = 0, output = 0;
    EXPECT_EQ(Device().GetStatorCurrent(&stator), 0);
    EXPECT_EQ(Device().GetSupplyCurrent(&supply), 0);
    // On this model the output current follows the stator current, sign included, while the
    // default model reports the supply current here.
    EXPECT_EQ(Device().GetOutputCurrent(&output), 0);
    EXPECT_DOUBLE_EQ(stator, -10.0);
    EXPECT_DOUBLE_EQ(supply, 4.88);
    EXPECT_DOUBLE_EQ(output, -10.0);
}

}  // namespace
