/*
 * Writes the self-test report of a motor controller from its status frames and, if present, its
 * configuration image. FormatMotorControllerSelfTest creates a short-lived Writer, whose Write
 * method calls one method per report section in a fixed order. The sections share the frame list
 * and three model flags set in the constructor, but pass no results to each other. Each looks up
 * the frames it needs and shortens or skips its text when they are missing, so a partial set of
 * frames still gives a usable report.
 */
#include "diagnostics/selftest/formatters/motor_controller_self_test.h"

#include <string>
#include <vector>

#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/config2/groups/motor_controller_group.h"
#include "diagnostics/selftest/fault_table.h"
#include "diagnostics/selftest/formatters/motor_controller_faults.h"
#include "diagnostics/selftest/formatters/motor_controller_loops.h"
#include "diagnostics/selftest/formatters/motor_controller_texts.h"
#include "diagnostics/selftest/number_text.h"
#include "diagnostics/selftest/sensor_lines.h"
#include "protocol/arbitration_id.h"
#include "protocol/bit_field.h"
#include "protocol/mot_controller_control_modes.h"
#include "protocol/mot_controller_frames.h"

namespace zorv::aldrith::diagnostics::selftest {

namespace {

namespace mc = protocol::mot_controller;
using protocol::BitField;
using protocol::ReadField;
using protocol::ReadFlag;
using protocol::ScaledField;

constexpr int kFirmware20_0 = FirmwareNumber(20, 0);
constexpr int kFirmware20_2 = FirmwareNumber(20, 2);  // music on the brushless model
constexpr int kFirmware20_3 = FirmwareNumber(20, 3);  // the brushless model's minimum
// Compared with the applied mode from the general frame to decide whether the music lines are
// written.
constexpr int kMusicToneMode = protocol::mot_controller::control_mode::kMusicTone;
// Stands for a value whose frame is missing. WritePidHeader and WriteTrajectoryLines drop the line
// for a negative number.
constexpr int kUnknown = -1;
constexpr int32_t kAnalogAdcMask = mc::analog_temp_vbat::kAnalogRawMask;
// A full-scale reading of 1023 is 3.3 V, so 512 is about 1.65 V.
constexpr double kAdcVoltsPerUnit = 3.3 / 1023.0;
constexpr int kIntegratedUnitsPerRotation = 2048;
constexpr int kAbsoluteRange = 2048;
// The bit rate field counts in steps of 100 bits per second: 5000 is 500000 bits per second and
// prints as 500kbps. The integer division by 1000 drops any fraction, so 1005 prints as 100kbps.
constexpr int kBitsPerSecondPerRateUnit = 100;
constexpr std::string_view kSeparator = "   |   ";

const char* TrueFalse(bool v) { return v ? "T" : "F"; }
const char* OpenClosed(bool open) { return open ? "Open" : "Closed"; }

// The field as an unsigned number, for the period whose top bit is not a sign.
uint32_t Unsigned(const uint8_t* frame, BitField f) {
    // Copies the field description with its sign marker turned off. A 16-bit field of all ones
    // then reads 65535 and not -1. The current, bus voltage and temperature readings in
    // WriteSupply rely on this as well.
    return static_cast<uint32_t>(ReadField(frame, BitField{f.byte, f.bit, f.width, false}));
}

std::string PosVel(const uint8_t* frame, ScaledField position, ScaledField velocity) {
    return PosVelText(ReadField(frame, position.field), ReadField(frame, velocity.field),
                      ReadFlag(frame, position.timesEight), ReadFlag(frame, velocity.timesEight));
}

double BusVolts(const uint8_t* analogTempVbat) {
    namespace f = mc::analog_temp_vbat;
    // A linear conversion with an offset: a raw value of 0 stands for the offset voltage, not
    // necessarily for 0 V.
    return ReadField(analogTempVbat, f::kBusVoltage) * f::kVoltsPerBusVoltageUnit + f::kBusVoltageOffsetVolts;
}

// The state of the device as the general frame reports it.
struct General {
    int32_t output;
    int mode;
    bool inverted, brake, currentLimited, voltageCompensation, enabled;
};

General ReadGeneral(const uint8_t* frame) {
    namespace f = mc::general;
    // The values are matched to the members of General by position. Five of them are bools, so
    // swapping two here or in the struct would still compile and silently exchange their meanings.
    return {ReadField(frame, f::kOutputPercent),    ReadField(frame, f::kAppliedMode),
            ReadFlag(frame, f::kInverted),          ReadFlag(frame, f::kBrakeInNeutral),
            ReadFlag(frame, f::kCurrentLimited),    ReadFlag(frame, f::kVoltageCompensation),
            ReadFlag(frame, f::kRobotEnabled)};
}

// Holds what the report sections have in common. It keeps references to the stream and the device,
// so both have to outlive it; it is meant to be built, used once through Write and dropped.
class Writer {
public:
    // The caller says whether the sensor is integrated, while the Pellan family is recognised from
    // the part of the device's id word above the API bits. brushed_ is what remains when neither
    // applies.
    Writer(std::ostream& report, FrameSlots frames, const SelfTestDevice& device, bool integratedSensor)
        : r_(report),
          frames_(frames),
          device_(device),
          integrated_(integratedSensor),
          pellan_((device.idWord & protocol::arbid::kAboveApiMask) == mc::kPellanFamilyBase),
          brushed_(!pellan_ && !integratedSensor) {}

    void Write() {
        // This is only a notice. The report goes on, and each section deals with its own missing
        // frames.
        if (!Has(kMcGeneral) || !Has(kMcFeedback0) || !Has(kMcAnalogTempVbat)) {
            r_ << "Some frames are missing, make sure latest firmware is flashed." << '\n';
        }
        const int firmware = device_.Firmware();
        // The minimum depends on the model: a brushless device on 20.2 gets the notice, while any
        // other device is content with 20.0.
        if (firmware < kFirmware20_0 || (integrated_ && firmware < kFirmware20_3)) {
            r_ << kFirmwareMustBeUpdated << '\n';
        }
        WriteOutput(firmware);
        WritePidLoops();
        WriteQuadrature();
        WriteAnalog();
        WritePulseWidth();
        WriteMotionProfile();
        WriteAccessoryPort();
        WriteLimitSwitches();
        WriteIntegratedSensor();
        WriteAutoZero();
        // With no fault to show the text is empty, and this leaves just a blank line.
        r_ << MotorControllerFaultText(Slot(kMcGeneral), Slot(kMcFeedback0), Slot(kMcFeedback1),
                                       Slot(kMcSecondFaults))
           << '\n';
        WriteSupply();
        WriteConfigurations();
        if (const uint8_t* f = Slot(kMcFeedback1)) {
            r_ << '\n' << "FRC Locked:" << (ReadFlag(f, mc::sensor1::kRobotLocked) ? 1 : 0) << '\n';
        }
    }

private:
    // Gives null for a frame that is not there, which is why callers test the result before
    // reading.
    const uint8_t* Slot(MotorControllerSlot k) const { return SlotAt(frames_, k); }
    bool Has(MotorControllerSlot k) const { return Slot(k) != nullptr; }

    void WriteOutput(int firmware) {
        const uint8_t* f = Slot(kMcGeneral);
        // The general frame carries everything in this section, so without it the section is
        // skipped whole. A missing voltage frame only costs the applied volts and the motor leads
        // line.
        if (f == nullptr) return;
        const uint8_t* vbat = Slot(kMcAnalogTempVbat);
        const General g = ReadGeneral(f);
        r_ << (g.enabled ? "Device enabled" : "Device NOT ENABLED!") << '\n';
        r_ << "Motor Type: " << (integrated_ ? "Brushless" : "Brushed") << '\n';
        r_ << "Mode:" << g.mode << ":" << ControlModeName(g.mode) << " | " << "Output:" << OutputPercentText(g.output);
        // Without the voltage frame the line is left open and the next text follows on it.
        if (vbat != nullptr) r_ << AppliedVoltsText(g.output, BusVolts(vbat)) << '\n';
        // The checks go from model to firmware to frame, so at most one music line appears. A
        // capable device whose music frame is missing gets none.
        if (g.mode == kMusicToneMode) {
            if (!integrated_) {
                r_ << "Music features NOT AVAILABLE on this product." << '\n';
            } else if (firmware < kFirmware20_2) {
                r_ << "Music features require firmware " << "20.2" << " or greater." << '\n';
            } else if (const uint8_t* music = Slot(kMcMusicFrequency)) {
                r_ << "Music frequency (Hz):" << ReadField(music, mc::music::kFrequencyHz) << '\n';
            }
        }
        if (vbat != nullptr) {
            r_ << MotorLeadsText(g.output, g.inverted, g.brake, integrated_, BusVolts(vbat)) << '\n';
        }
        r_ << (g.brake ? "Brake during neutral" : "Coast during neutral") << '\n';
        r_ << "VCompEn:" << TrueFalse(g.voltageCompensation) << " CurrLimited:" << TrueFalse(g.currentLimited) << '\n';
    }

    // Each loop's block is pieced together from several frames. For PID0 the slot comes from the
    // general frame, the feedback device from the voltage frame and the sensor text from
    // feedback0; PID1 takes the last two from feedback1. A missing frame removes only the lines
    // that depend on it.
    void WritePidLoops() {
        const uint8_t* general = Slot(kMcGeneral);
        const uint8_t* fb0 = Slot(kMcFeedback0);
        const uint8_t* fb1 = Slot(kMcFeedback1);
        const uint8_t* vbat = Slot(kMcAnalogTempVbat);

        r_ << '\n';
        WritePidHeader(r_, "PID0 (primary)", general ? ReadField(general, mc::general::kProfileSlot0) : kUnknown,
                       vbat ? ReadField(vbat, mc::analog_temp_vbat::kFeedbackDevice) : kUnknown,
                       fb0 ? PosVel(fb0, mc::sensor0::kPosition, mc::sensor0::kVelocity) : std::string());
        // The feedback1 frame is needed even for loop 0, because it carries the flag that selects
        // the PID frame layout.
        if (fb1 != nullptr && Has(kMcPidLoop0)) WritePidValues(r_, DecodePidFrame(fb1, Slot(kMcPidLoop0)));

        r_ << '\n';
        WritePidHeader(r_, "PID1 (aux)", general ? ReadField(general, mc::general::kProfileSlot1) : kUnknown,
                       fb1 ? ReadField(fb1, mc::sensor1::kFeedbackDevice) : kUnknown,
                       fb1 ? PosVel(fb1, mc::sensor1::kPosition, mc::sensor1::kVelocity) : std::string());
        if (fb1 != nullptr && Has(kMcPidLoop1)) WritePidValues(r_, DecodePidFrame(fb1, Slot(kMcPidLoop1)));
    }

    void WriteQuadrature() {
        namespace q = mc::quadrature;
        const uint8_t* f = Slot(kMcQuadrature);
        // The frame alone is not enough: only the model with quadrature inputs gets this section,
        // whatever frames were received.
        if (!brushed_ || f == nullptr) return;
        r_ << '\n' << "Quad/MagEnc(rel)" << '\n';
        r_ << "  " << PosVel(f, q::kPosition, q::kVelocity) << '\n';
        r_ << "  " << "Pins: A: " << (ReadFlag(f, q::kPinA) ? 1 : 0) << kSeparator << "B: "
           << (ReadFlag(f, q::kPinB) ? 1 : 0) << kSeparator << "Idx: " << (ReadFlag(f, q::kPinIndex) ? 1 : 0)
           << kSeparator << " IdxEdges:" << ReadField(f, q::kIndexEdges) << '\n';
    }

    void WriteAnalog() {
        namespace a = mc::analog_temp_vbat;
        const uint8_t* f = Slot(kMcAnalogTempVbat);
        if (!brushed_ || f == nullptr) return;
        // The masked bits are the converter reading, which is shown as a count and in volts. The
        // unmasked position goes into the PosVel text on the same line.
        const auto adc = static_cast<uint32_t>(ReadField(f, a::kAnalogPosition) & kAnalogAdcMask);
        r_ << '\n'
           << "Analog: " << PosVel(f, a::kScaledAnalogPosition, a::kScaledAnalogVelocity) << "   |   ADC:" << adc
           << kSeparator << TrimLeft(ScaledUnsignedText(adc, 1, kAdcVoltsPerUnit)) << " V" << '\n';
    }

    void WritePulseWidth() {
        namespace p = mc::pulse_width;
        const uint8_t* f = Slot(kMcPulseWidth);
        if (f == nullptr) return;
        r_ << '\n' << "PulseWidth/MagEnc(abs)" << '\n';
        r_ << "  " << PosVel(f, p::kScaledPosition, p::kScaledVelocity) << '\n';
        // The period is read as unsigned, since a long one would otherwise turn negative.
        WriteTachometerLines(r_, Unsigned(f, p::kRiseToRise));
    }

    // Writes up to three independent blocks: the executer state, then the primary and the
    // auxiliary trajectory. A trajectory is printed even when the executer frame is missing.
    void WriteMotionProfile() {
        namespace m = mc::motion_profile;
        if (const uint8_t* f = Slot(kMcMotionProfile)) {
            r_ << '\n' << "Motion Profile Executer: " << '\n';
            r_ << "  Output: " << MotionProfileOutputName(ReadField(f, m::kOutputEnable)) << '\n';
            r_ << "  Duration (ms): " << ReadField(f, m::kDurationMs) << '\n';
            r_ << "  IsLast: " << TrueFalse(ReadFlag(f, m::kIsLast)) << '\n';
            r_ << "  Buffer is Full: " << TrueFalse(ReadFlag(f, m::kBufferFull)) << '\n';
            r_ << "  TrajPt Count: " << ReadField(f, m::kBufferCount) << '\n';
            r_ << "  "
               << (ReadFlag(f, m::kAuxPointsHeld) ? "Buffer holds both Primary and Aux Pts"
                                                  : "Buffer holds Primary PID points (Aux PID not in use)")
               << '\n';
            if (ReadFlag(f, m::kIsUnderrun)) r_ << "  MPE currently has underun" << '\n';
            if (ReadFlag(f, m::kHasUnderrun)) r_ << "  MPE has has underrun at least once during profile" << '\n';
        }
        // Looked up again because the trajectories lie outside the block above. This frame
        // supplies just their PID slot numbers, and without it those lines are left out.
        const uint8_t* mp = Slot(kMcMotionProfile);
        if (const uint8_t* f = Slot(kMcTrajectory0)) {
            r_ << '\n' << "Motion Profile (primary)" << '\n';
            WriteTrajectoryLines(r_, f, mp ? ReadField(mp, m::kProfileSlotSelect0) : kUnknown);
        }
        if (const uint8_t* f = Slot(kMcTrajectory1)) {
            r_ << '\n' << "Motion Profile (aux)" << '\n';
            WriteTrajectoryLines(r_, f, mp ? ReadField(mp, m::kProfileSlotSelect1) : kUnknown);
        }
    }

    void WriteAccessoryPort() {
        namespace a = mc::accessory_port;
        const uint8_t* f = Slot(kMcAccessoryPort);
        if (f == nullptr) return;
        r_ << '\n';
        // States below the first plugged-in state count as unplugged. Both openings end where the
        // bit rate follows, so the rate and disconnect count are printed in either case.
        if (ReadField(f, a::kPortState) < a::kFirstPluggedInState) {
            r_ << "Gadgeteer device not plugged in." << "   Bitrate:";
        } else {
            r_ << "Gadgeteer device" << " Tirrel " << "plugged in at ";
        }
        r_ << ReadField(f, a::kBitrate) * kBitsPerSecondPerRateUnit / 1000 << "kbps." << "   Disconnect Count:"
           << ReadField(f, a::kDisconnectCount) << '\n';
    }

    void WriteLimitSwitches() {
        namespace g = mc::general;
        const uint8_t* f = Slot(kMcGeneral);
        if (f == nullptr) return;
        r_ << '\n' << "Limit Switches" << '\n';
        // The flag is set when the switch is open, so a clear bit prints as Closed.
        r_ << "  " << "Forward:" << OpenClosed(ReadFlag(f, g::kForwardLimitOpen)) << '\n';
        r_ << "  " << "Reverse:" << OpenClosed(ReadFlag(f, g::kReverseLimitOpen)) << '\n';
        if (ReadFlag(f, g::kLimitSwitchesOff)) r_ << "  " << "Limit Switch feature has been overridden OFF" << '\n';
    }

    void WriteIntegratedSensor() {
        namespace s = mc::integrated_sensor;
        const uint8_t* f = Slot(kMcIntegratedSensor);
        if (f == nullptr) return;
        const bool absoluteSigned = ReadFlag(f, s::kAbsoluteSigned);
        int absolute = ReadField(f, s::kAbsolutePosition);
        // In signed mode the upper half of the range wraps to negative values: 1536 becomes -512
        // and 1024 becomes -1024, while 1023 stays. In unsigned mode the value is shown as read.
        if (absoluteSigned && absolute >= kAbsoluteRange / 2) absolute -= kAbsoluteRange;
        const std::string position = FixedText(3, ReadField(f, s::kPosition)) + " " + "units";
        const std::string velocity = FixedText(3, ReadField(f, s::kVelocity)) + " " + "units" + " " + "per 100ms";
        const std::string absoluteText = FixedText(3, absolute) + " " + "units";
        r_ << '\n' << "Integrated Sensor" << '\n';
        WriteSensorPositionLines(r_, position, velocity, absoluteText, ReadField(f, s::kStartupStrategy),
                                 absoluteSigned, 0, false);
        r_ << "  Units Per Rotation: " << kIntegratedUnitsPerRotation << '\n';
    }

    void WriteAutoZero() {
        const uint8_t* quad = Slot(kMcQuadrature);
        const uint8_t* vbat = Slot(kMcAnalogTempVbat);
        // The three settings are spread over both frames, so with one missing the section is left
        // out; a partial list could wrongly say that the feature is disabled.
        if (quad == nullptr || vbat == nullptr) return;
        std::vector<std::string> enabled;
        if (ReadFlag(vbat, mc::analog_temp_vbat::kClearOnForwardLimit)) enabled.emplace_back("LimF = On");
        if (ReadFlag(vbat, mc::analog_temp_vbat::kClearOnReverseLimit)) enabled.emplace_back("LimR = On");
        if (ReadFlag(quad, mc::quadrature::kClearOnIndex)) enabled.emplace_back("QuadIdx = On");
        r_ << '\n';
        if (enabled.empty()) {
            r_ << "Auto Zero Position Feature are disabled";
        } else {
            r_ << "Auto Zero Position Feature En: ";
            // The separator goes before every entry but the first, giving for example "LimF = On
            // |   QuadIdx = On".
            for (size_t i = 0; i < enabled.size(); ++i) r_ << (i > 0 ? kSeparator : "") << enabled[i];
        }
        r_ << '\n';
    }

    // Writes a single line whose parts depend on the model and the frames at hand: currents, then
    // bus voltage, then temperatures. The pieces bring their own separators, and the line is ended
    // even if no part was written.
    void WriteSupply() {
        // The currents frame is preferred because it also has the stator current. A Pellan-family
        // device, or one without that frame, falls back to the supply current in feedback0.
        if (const uint8_t* currents = Slot(kMcCurrents); !pellan_ && currents != nullptr) {
            namespace c = mc::currents;
            r_ << "I-Supply: " << FixedText(2, protocol::ReadLe(currents, c::kSupply) * c::kAmpsPerUnit) << "A"
               << kSeparator << "I-Stator: " << FixedText(2, protocol::ReadLe(currents, c::kStator) * c::kAmpsPerUnit)
               << "A" << kSeparator;
        } else if (const uint8_t* fb0 = Slot(kMcFeedback0)) {
            namespace s = mc::sensor0;
            r_ << "I-Supply: "
               << TrimLeft(ScaledUnsignedText(Unsigned(fb0, s::kSupplyCurrent), 2, s::kAmpsPerSupplyCurrentUnit))
               << "A    |    ";
        }
        if (const uint8_t* vbat = Slot(kMcAnalogTempVbat)) {
            namespace a = mc::analog_temp_vbat;
            // Uses the same scale and offset as BusVolts, but hands the raw value to the
            // formatter.
            r_ << "Bus: "
               << TrimLeft(FixedPointText(0, 0, Unsigned(vbat, a::kBusVoltage), 2, a::kVoltsPerBusVoltageUnit,
                                          a::kBusVoltageOffsetVolts))
               << "V";
            if (!pellan_) {
                // The temperatures frame gives separate device and processor values. Without it
                // the single temperature in the voltage frame is shown, so one of the two forms
                // appears on models other than the Pellan family.
                if (const uint8_t* temps = Slot(kMcTemperatures)) {
                    r_ << "    |    " << "Device Temp: " << ReadField(temps, mc::temperatures::kDevice) << "C"
                       << "    |    " << "CPU Temp: " << ReadField(temps, mc::temperatures::kProcessor) << "C";
                } else {
                    r_ << "    |    " << "Temp: "
                       << TrimLeft(ScaledUnsignedText(Unsigned(vbat, a::kTemperature), 0, a::kDegreesPerTemperatureUnit))
                       << "C";
                }
            }
        }
        r_ << '\n';
    }

    void WriteConfigurations() {
        // This test has to come first, because the image is dereferenced just below.
        if (!device_.HasConfigImage()) return;
        config2::MotorControllerGroup group;
        // An image that cannot be loaded drops the section without a message.
        if (group.LoadFromImage(*device_.configImage) != ZORV_DI_OKAY) return;
        const config2::MotorOutputGroup& out = group.motorOutput;
        r_ << '\n' << "Configurations" << '\n';
        r_ << "  Nominal Output: " << "[" << FixedText(2, out.nominalReverseOutput) << ", "
           << FixedText(2, out.nominalForwardOutput) << "]" << kSeparator << "Peak Output: " << "["
           << FixedText(2, out.peakReverseOutput) << ", " << FixedText(2, out.peakForwardOutput) << "]" << '\n';
    }

    std::ostream& r_;
    FrameSlots frames_;
    const SelfTestDevice& device_;
    // Members are initialised in the order of their declaration, and brushed_ is computed from
    // pellan_, so it has to stay below it.
    const bool integrated_;
    const bool pellan_;
    // Narrower than the Motor Type line, which tests integrated_ alone: a Pellan-family device
    // without an integrated sensor prints Brushed there, yet has this flag false.
    const bool brushed_;  // the model with quadrature and analog inputs
};

}  // namespace

int FormatMotorControllerSelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device,
                                  bool integratedSensor) {
    // The Writer exists only for this statement, so the references it holds cannot outlive the
    // arguments. Missing frames show up in the text and not in the result.
    Writer(report, frames, device, integratedSensor).Write();
    return 0;
}

}  // namespace zorv::aldrith::diagnostics::selftest
