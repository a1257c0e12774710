/*
 * Turns a device's outputs, inputs and PWM frames into the report body, reading raw bit fields and
 * passing them to shared text helpers. Each block is written only if its frame is there, so a
 * partial set still gives a partial report. The outputs and inputs frames are each visited twice,
 * because their flag lines belong after the PWM blocks. The result depends on those two frames
 * alone.
 */
#include "diagnostics/selftest/formatters/gantrel_self_test.h"

#include <array>
#include <string_view>

#include "diagnostics/selftest/fault_table.h"
#include "diagnostics/selftest/number_text.h"
#include "diagnostics/selftest/sensor_lines.h"
#include "protocol/bit_field.h"
#include "protocol/gantrel_frames.h"

namespace zorv::aldrith::diagnostics::selftest {

namespace {

namespace wire = protocol::gantrel;
using protocol::BitField;
using protocol::Flag;
using protocol::ScaledField;

// Positions in the frames span, which must agree with the order of the class row's apiParts. PWM
// channel k sits at kFirstPwm + k, so channel 1 is slot 3.
enum Slot : size_t { kOutputs = 0, kInputs = 1, kFirstPwm = 2 };

namespace outputs {
using wire::bus_voltage::kZeroOnIndexEnable;
using wire::bus_voltage::kZeroOnIndexPolarity;
// A reference keeps the array type, which std::size needs in the LED loop.
inline constexpr const auto& kLed = wire::bus_voltage::kLed;
// Maps a duty of kMaxDuty to 100 percent and half of it to 50.
inline constexpr double kPercentPerDutyUnit = 100.0 / wire::kMaxDuty;
}  // namespace outputs

struct PinRow {
    std::string_view label;
    int level;  // bit of the inputs frame's pin levels
};

// Row order is print order and is independent of the bit order: I2C_SCL is printed first but read
// from bit 6. A table shorter than wire::kPins would still compile and print rows with empty
// labels, so keep the two in step.
constexpr std::array<PinRow, wire::kPins> kPinRows{{{"Pin I2C_SCL:", 6},
                                                    {"Pin I2C_SDA:", 5},
                                                    {"Pin LIMF:", 4},
                                                    {"Pin LIMR:", 3},
                                                    {"Pin QuadA:", 2},
                                                    {"Pin QuadB:", 1},
                                                    {"Pin QuadIdx:", 0},
                                                    {"Pin SPI_CLK_PWM0:", 10},
                                                    {"Pin SPI_MOSI_PWM1:", 9},
                                                    {"Pin SPI_MISO_PWM2:", 8},
                                                    {"Pin SPI_CSP_PWM3:", 7}}};
constexpr std::array<std::string_view, wire::kLedChannels> kLedLabels{"A(%):", "B(%):", "C(%):"};
constexpr std::string_view kColumnSeparator = "  |  ";

constexpr int kFirmware4_0 = FirmwareNumber(4, 0);

// Position and velocity each carry their own timesEight flag in the frame, so both flags are
// handed on with the raw values.
std::string PosVel(const uint8_t* frame, ScaledField position, ScaledField velocity) {
    return PosVelText(protocol::ReadField(frame, position.field), protocol::ReadField(frame, velocity.field),
                      protocol::ReadFlag(frame, position.timesEight), protocol::ReadFlag(frame, velocity.timesEight));
}

int Bit(const uint8_t* frame, Flag flag) { return protocol::ReadFlag(frame, flag) ? 1 : 0; }

}  // namespace

int FormatGantrelSelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device) {
    // Old firmware only gets this warning; the rest of the report is still written.
    if (device.Firmware() < kFirmware4_0) report << kFirmwareMustBeUpdated << '\n';
    const uint8_t* outputFrame = SlotAt(frames, kOutputs);
    const uint8_t* inputFrame = SlotAt(frames, kInputs);

    if (outputFrame != nullptr) {
        const auto battery = static_cast<uint32_t>(protocol::ReadField(outputFrame, wire::bus_voltage::kRaw));
        report << "Battery(V):"
               << TrimLeft(FixedPointText(0, 0, battery, 2, wire::bus_voltage::kVoltsPerBit,
                                          wire::bus_voltage::kOffsetVolts))
               << '\n';
        report << '\n' << "LED Output" << '\n';
        for (size_t i = 0; i < std::size(outputs::kLed); ++i) {
            // The separator goes before each channel but the first, so the line doesn't end with
            // one.
            if (i > 0) report << kColumnSeparator;
            const auto duty = static_cast<uint32_t>(protocol::ReadField(outputFrame, outputs::kLed[i]));
            report << kLedLabels[i] << TrimLeft(ScaledUnsignedText(duty, 1, outputs::kPercentPerDutyUnit));
        }
        report << '\n';
    }

    if (inputFrame != nullptr) {
        report << '\n' << "Quad/MagEnc(rel)" << '\n';
        report << PosVel(inputFrame, wire::inputs::kPosition, wire::inputs::kVelocity) << '\n';
        const auto levels = static_cast<uint32_t>(protocol::ReadField(inputFrame, wire::inputs::kLevels));
        // With levels 0x41, bits 6 and 0 are set, so I2C_SCL and QuadIdx print 1 and the other
        // pins 0.
        for (const PinRow& pin : kPinRows) report << pin.label << ((levels >> pin.level) & 1u) << '\n';
    }

    for (int k = 0; k < wire::kPwmChannels; ++k) {
        const uint8_t* pwmFrame = SlotAt(frames, kFirstPwm + static_cast<size_t>(k));
        // A missing PWM frame just drops its block; k still names the true channel in the blocks
        // that follow.
        if (pwmFrame == nullptr) continue;
        report << '\n' << "PWM Input " << k << '\n';
        WriteTachometerLines(report, static_cast<uint32_t>(protocol::ReadField(pwmFrame, wire::pwm_input::kPeriodCount)));
        report << "  PosEncodedPulse " << PosVel(pwmFrame, wire::pwm_input::kEncodedPosition, wire::pwm_input::kEncodedVelocity) << '\n';
    }

    if (outputFrame != nullptr) {
        report << '\n' << "ZeroQuadOnIdxPol:" << Bit(outputFrame, outputs::kZeroOnIndexPolarity) << '\n';
        report << "ZeroQuadOnIdxEn:" << Bit(outputFrame, outputs::kZeroOnIndexEnable) << '\n';
    }
    if (inputFrame != nullptr) report << '\n' << "FRC Locked:" << Bit(inputFrame, wire::inputs::kRobotLocked) << '\n';

    // One missing frame of the two is enough for kStatusFramesMissing, even though the other's
    // lines are already in the report. Missing PWM frames don't affect the result.
    return outputFrame == nullptr || inputFrame == nullptr ? kStatusFramesMissing : 0;
}

}  // namespace zorv::aldrith::diagnostics::selftest
