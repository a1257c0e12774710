// The robot-side frames a simulated motor controller reads: the main control frame and the
// config-parameter frames, and the store behind the parameters.

#include <gtest/gtest.h>

#include <vector>

#include "sim/core/config_param_frame.h"
#include "sim/core/config_param_responder.h"
#include "sim/core/motor_control_frame.h"
#include "sim/robot_side.h"

namespace sim = zorv::aldrith::sim;

using zorv::aldrith::testing_support::ApplyHostCheckBit;

// Checks how robot-side frames are decoded and how parameters are stored and answered. Control
// frames carry a check bit over their content, so a test fills the bytes, applies the bit and then
// decodes; a later change makes the frame invalid. Config-parameter frames are converted to and
// from a plain struct, which the responder takes and returns. The responder starts from a table of
// defaults and calls a rules object for frame periods and change notices, and a recording version
// of it lets tests see those calls.
TEST(MotorControlFrame, DecodesEveryFieldOfAFrameTheHostBuilt) {
    // demand0 -1023 (FF FC 01), demand1 -1023 (bytes 3-4 FF 00, byte 5 bits 7-6 01), soft limits off,
    // voltage compensation, mode 2; limit switches off, demand1 type 2, inversion type, brake;
    // sensor phase, invert, firmware frame off, current limit, slots 3 and 1.
    uint8_t d[8] = {0xFF,
                    0xFC,
                    0x01,
                    0xFF,
                    0x00,
                    0x40 | 0x20 | 0x10 | 0x02,
                    0x80 | 0x40 | 0x04 | 0x02,
                    0x80 | 0x40 | 0x20 | 0x10 | (3 << 2) | 1};
    ApplyHostCheckBit(d);
    const auto f = sim::DecodeMotorControlFrame(d, 8);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->demand0, -1023);
    // This demand is 18 bits wide: FF, 00 and the two bits 01 form 0x3FC01, which is 261121, and
    // taking off 262144 gives -1023. Without sign extension it would read as a large positive
    // number.
    EXPECT_EQ(f->demand1, -1023);
    EXPECT_EQ(f->mode, 2);
    EXPECT_TRUE(f->softLimitsOff);
    EXPECT_TRUE(f->voltageCompensation);
    EXPECT_TRUE(f->limitSwitchesOff);
    EXPECT_EQ(f->demand1Type, 2);
    EXPECT_TRUE(f->inversionTypeBit);
    EXPECT_EQ(f->neutralMode, 2);
    EXPECT_TRUE(f->sensorPhase);
    EXPECT_TRUE(f->invertOutput);
    EXPECT_TRUE(f->firmwareFrameOff);
    EXPECT_TRUE(f->currentLimit);
    // Byte 7 ends in 1101 in binary: the upper pair is slot 3 for index 1 and the lower pair slot
    // 1 for index 0.
    EXPECT_EQ(f->profileSlot[1], 3);
    EXPECT_EQ(f->profileSlot[0], 1);
}

TEST(MotorControlFrame, AFrameWithAWrongCheckBitOrTooShortIsRefused) {
    // 0x0001FF = 511 in mode 0: the host's Set(0, 0, 0.5, 0).
    uint8_t d[8] = {0x00, 0x01, 0xFF, 0, 0, 0, 0, 0};
    ApplyHostCheckBit(d);
    ASSERT_TRUE(sim::DecodeMotorControlFrame(d, 8));
    EXPECT_EQ(sim::DecodeMotorControlFrame(d, 8)->demand0, 511);
    EXPECT_FALSE(sim::DecodeMotorControlFrame(d, 7));
    EXPECT_FALSE(sim::DecodeMotorControlFrame(nullptr, 8));
    // Flips the check bit alone. The data is still the frame accepted above, so the refusal comes
    // from this bit.
    d[6] ^= 0x10;
    EXPECT_FALSE(sim::DecodeMotorControlFrame(d, 8));
    uint8_t zero[8] = {};
    ApplyHostCheckBit(zero);
    EXPECT_EQ(zero[6], 0x10) << "all-zero data carries check bit 1";
    EXPECT_TRUE(sim::DecodeMotorControlFrame(zero, 8));
}

TEST(ConfigParamFrame, EncodesAndDecodesEveryField) {
    const sim::ConfigParam p{0xABC, 0xD, -2, 0x7E};
    uint8_t d[8];
    sim::EncodeConfigParam(p, d);
    // The 12-bit number and 4-bit ordinal share two bytes, so 0xABC and 0xD become AB CD. The
    // value follows as four bytes, highest first, with -2 as FF FF FF FE. Byte 6 stays zero and
    // the sub-value is last.
    EXPECT_EQ(std::vector<uint8_t>(d, d + 8), (std::vector<uint8_t>{0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x7E}));
    EXPECT_EQ(sim::DecodeConfigParam(d, 8), p);
    // A short frame reads as if padded with zeros.
    EXPECT_EQ(sim::DecodeConfigParam(d, 2), (sim::ConfigParam{0xABC, 0xD, 0, 0}));
}

namespace {

// Stands in for the device behind the responder and keeps the calls in order for the tests to
// compare.
class RecordingRules final : public sim::ConfigParamResponder::Rules {
public:
    void SetStatusFramePeriod(uint32_t arbId, uint8_t periodMs) override { periods.push_back({arbId, periodMs}); }
    // Just one frame ID has a period, so a test can tell whether the responder asked about the
    // right frame.
    uint8_t StatusFramePeriod(uint32_t arbId) const override { return arbId == 0x02041483 ? 20 : 0; }
    void ParameterChanged(const sim::ConfigParam& param) override { changed.push_back(param.param); }

    std::vector<std::pair<uint32_t, uint8_t>> periods;
    std::vector<uint32_t> changed;
};

constexpr sim::ParameterDefault kDefaults[] = {{305, 1023}, {317, 1023}};

}  // namespace

TEST(ConfigParamResponder, SetsAreStoredPerOrdinalEchoedAndReadBack) {
    // Declared before the responder, which calls it, so that it is destroyed after it.
    RecordingRules rules;
    sim::ConfigParamResponder responder(kDefaults, rules);
    const sim::ConfigParam set{310, 2, 123456, 9};
    EXPECT_EQ(responder.OnSet(set), set);
    EXPECT_EQ(responder.OnGet({310, 2, 0, 0}), set);
    EXPECT_EQ(responder.OnGet({310, 1, 0, 0}), (sim::ConfigParam{310, 1, 0, 0})) << "another ordinal";
    EXPECT_EQ(responder.OnGet({317, 3, 0, 0}), (sim::ConfigParam{317, 3, 1023, 0})) << "default for every ordinal";
    // One set gives one notice; the reads that follow add none.
    EXPECT_EQ(rules.changed, std::vector<uint32_t>{310});
}

TEST(ConfigParamResponder, FactoryDefaultRestoresDefaultsOnlyWithItsKey) {
    RecordingRules rules;
    sim::ConfigParamResponder responder(kDefaults, rules);
    responder.OnSet({305, 0, 500, 0});
    // Parameter 500 restores the defaults just when its value is 0xA5A5. Any other value, such as
    // 1 here, must leave the stored 500 of parameter 305 in place.
    responder.OnSet({500, 0, 1, 0});
    EXPECT_EQ(responder.OnGet({305, 0, 0, 0}).value, 500) << "a stray value does not wipe the configuration";
    EXPECT_EQ(responder.OnSet({500, 0, 0xA5A5, 0}), (sim::ConfigParam{500, 0, 0xA5A5, 0})) << "still echoed";
    EXPECT_EQ(responder.OnGet({305, 0, 0, 0}).value, 1023);
    // Three sets leave two notices, so one of the two sets of parameter 500 is not reported.
    EXPECT_EQ(rules.changed, (std::vector<uint32_t>{305, 500}));
}

TEST(ConfigParamResponder, TheStatusFramePeriodGoesToTheDeviceAndIsReadFromIt) {
    RecordingRules rules;
    sim::ConfigParamResponder responder(kDefaults, rules);
    // Parameter 300 uses its fields differently: the value holds the ID of a status frame and the
    // sub-value its period in milliseconds.
    const sim::ConfigParam set{300, 0, 0x02041483, 20};
    EXPECT_EQ(responder.OnSet(set), set);
    EXPECT_EQ(rules.periods, (std::vector<std::pair<uint32_t, uint8_t>>{{0x02041483, 20}}));
    EXPECT_EQ(responder.OnGet({300, 0, 0x02041483, 0}), set) << "value = the frame's ID, sub-value = its period";
    // The ID sent with the get decides the answer. This one is unknown to the rules, so the period
    // is 0.
    EXPECT_EQ(responder.OnGet({300, 0, 0x02041484, 0}).subValue, 0);
    EXPECT_TRUE(rules.changed.empty()) << "a period is not a stored parameter";
}
