/*
 * Writes the report text of two devices, the power panel and the pneumatics module, by reading bit
 * fields out of 8-byte frames and scaling them to volts, amperes and degrees. The panel is spread
 * over four independent writers, one for each frame, while the pneumatics module takes two frames
 * in one call. Firmware major and minor are folded into one comparable number, which picks the
 * scale that belongs to the device. The writers keep no state, so their order matters only for the
 * look of the report.
 */
#include "diagnostics/selftest/formatters/panel_self_test.h"

#include <array>
#include <bitset>
#include <iomanip>
#include <string_view>

#include "diagnostics/selftest/number_text.h"
#include "diagnostics/selftest/self_test_input.h"
#include "protocol/bit_field.h"
#include "protocol/pneumatics_frames.h"
#include "protocol/power_panel_frames.h"

namespace zorv::aldrith::diagnostics::selftest {

namespace {

namespace kmb = protocol::kmb;
using protocol::BitField;
using protocol::Flag;

// ---- Power panel ----
constexpr int kPanelNewScaleFirmware = FirmwareNumber(1, 25);
// The third frame carries channels 12 to 15 and uses its other fields for battery voltage and
// temperature, hence four channels and not kChannelsPerFrame.
constexpr int kChannelsInLastFrame = 4;
constexpr double kOldBatteryVoltsPerBit = 0.0554413328606877;
// This step and the 4.0 V offset below belong together and apply from firmware 1.25 on. Older
// panels use the step above with no offset, so a step from one pair must not be mixed with the
// offset of the other.
constexpr double kBatteryVoltsPerBit = 0.05;
constexpr double kBatteryOffsetVolts = 4.0;
// Used as raw * step + offset: raw 65 gives about -0.74 degrees and raw 66 about 0.29, so readings
// up to 65 are below zero.
constexpr double kDegreesPerTemperatureBit = 1.03258849283384;
constexpr double kTemperatureOffset = -67.8564500484966;

namespace panel_faults = kmb::faults;

// The field is picked by its position in the frame, while firstChannel changes just the printed
// number: channel 8 is field 2 of the second frame. The count must not exceed the entries of
// kChannel.
void WriteChannels(std::ostream& report, const uint8_t* frame, int firstChannel, int count, int firmware) {
    for (int i = 0; i < count; ++i) {
        const auto raw = static_cast<uint32_t>(protocol::ReadField(frame, kmb::kChannel[i]));
        report << "Channel " << std::setw(2) << firstChannel + i << " (A): "
               << PanelCurrentText(raw, firmware) << '\n';
    }
}

// Gives an int and not a bool, so the fault table can print it as 0 or 1 and also OR a current bit
// with its sticky one.
int Bit(const uint8_t* frame, Flag flag) { return protocol::ReadFlag(frame, flag) ? 1 : 0; }

// ---- Pneumatics module ----
namespace vxm {
using namespace protocol::vxm;
constexpr int kSolenoids = 8;
// Two thresholds apply independently. Firmware 1.35, for example, already has the new solenoid
// scale but still the old battery and compressor scales.
constexpr int kNewBatteryFirmware = FirmwareNumber(1, 39);
constexpr int kNewSolenoidFirmware = FirmwareNumber(1, 31);
constexpr double kOldBatteryVoltsPerBit = 0.0590420332355816;
constexpr double kOldSolenoidVoltsPerBit = 0.0247800586510264;
constexpr double kSolenoidVoltsPerBit = 0.03125;
constexpr double kOldCompressorAmpsPerBit = 0.0201612903225806;
constexpr double kCompressorAmpsPerBit = 0.03125;
constexpr std::string_view kColumnGap = "          ";
}  // namespace vxm

// Eight zero bytes, the length of a frame, so the field readers can work on a missing frame
// without a null check in each writer.
constexpr std::array<uint8_t, 8> kNoFrame{};

std::string_view OnOff(bool on, std::string_view yes, std::string_view no) { return on ? yes : no; }

// Writes exactly one sentence, and the order of the tests sets the priority: close-loop off hides
// the disabled state, and a disabled module hides a compressor fault.
void WriteVxmClosedLoop(std::ostream& report, const uint8_t* first) {
    const bool enabled = protocol::ReadFlag(first, vxm::kEnabled);
    if (!protocol::ReadFlag(first, vxm::kClosedLoop)) {
        report << "Close-Loop has been forced off by deployed code.";
    } else if (!enabled) {
        report << "Close-Looping is ON, but VXM is DISABLED.";
    } else if (protocol::ReadFlag(first, vxm::kCurrentTooHigh) || protocol::ReadFlag(first, vxm::kShortCircuit)) {
        report << "Compressor is close-looped on sensor but a fault was detected.";
    } else {
        report << "Compressor is close-looped on sensor";
    }
    report << '\n';
}

// Both frames must be non-null here; WriteVxmStatus sees to that. The low-current and solenoid
// rows come from the second frame, the other rows from the first. A hint about the likely cause
// follows when either the current or the sticky bit is set.
void WriteVxmFaultTable(std::ostream& report, const uint8_t* first, const uint8_t* second) {
    report << "     (Fault)         " << "       " << "(Now)    (Sticky)" << '\n';
    report << " Comp Curr Too High  " << Bit(first, vxm::kCurrentTooHigh) << vxm::kColumnGap
           << Bit(first, vxm::kStickyCurrentTooHigh) << '\n';
    const int shortNow = Bit(first, vxm::kShortCircuit);
    const int shortSticky = Bit(first, vxm::kStickyShortCircuit);
    report << " Comp Short Circuit    " << shortNow << vxm::kColumnGap << shortSticky;
    if ((shortNow | shortSticky) != 0) report << "     Most likely the compressor output was shorted";
    report << '\n';
    report << "    Solenoid Fuse      " << "  " << Bit(first, vxm::kSolenoidFuse) << vxm::kColumnGap
           << Bit(first, vxm::kStickySolenoidFuse) << '\n';
    const int lowNow = Bit(second, vxm::kCurrentTooLow);
    const int lowSticky = Bit(second, vxm::kStickyCurrentTooLow);
    report << " Comp Curr Too Low " << "  " << lowNow << vxm::kColumnGap << lowSticky;
    if ((lowNow | lowSticky) != 0) report << "     Most likely the compressor is not connected. ";
    report << '\n';
    // Bit n belongs to solenoid n, so a field value of 5 marks solenoids 0 and 2. One value is
    // printed for each solenoid, with nothing in the sticky column.
    const int solenoidFaults = protocol::ReadField(second, vxm::kSolenoidFaults);
    for (int n = 0; n < vxm::kSolenoids; ++n) {
        report << "     Solen " << n << "           " << "     " << ((solenoidFaults >> n) & 1) << vxm::kColumnGap
               << '\n';
    }
}

}  // namespace

// The frame must be present: unlike WriteVxmStatus, the panel writers have no replacement for a
// null pointer.
int WriteKmbChannels0To5(std::ostream& report, const uint8_t frame[8], int major, int minor) {
    WriteChannels(report, frame, 0, kmb::kChannelsPerFrame, FirmwareNumber(major, minor));
    return 0;
}

int WriteKmbChannels6To11(std::ostream& report, const uint8_t frame[8], int major, int minor) {
    WriteChannels(report, frame, kmb::kChannelsPerFrame, kmb::kChannelsPerFrame, FirmwareNumber(major, minor));
    return 0;
}

int WriteKmbChannels12To15(std::ostream& report, const uint8_t frame[8], int major, int minor) {
    const int firmware = FirmwareNumber(major, minor);
    // Numbering starts at 12, after the two frames of six channels that come before.
    WriteChannels(report, frame, 2 * kmb::kChannelsPerFrame, kChannelsInLastFrame, firmware);
    const auto battery = static_cast<uint32_t>(protocol::ReadField(frame, kmb::kVoltage));
    const bool newScale = firmware >= kPanelNewScaleFirmware;
    report << "Battery(V) : "
           << FixedPointText(0, 0, battery, 2, newScale ? kBatteryVoltsPerBit : kOldBatteryVoltsPerBit,
                             newScale ? kBatteryOffsetVolts : 0.0)
           << '\n';
    // A panel below freezing reads below zero: the sign follows the padding.
    const double celsius = protocol::ReadField(frame, kmb::kTemperature) * kDegreesPerTemperatureBit + kTemperatureOffset;
    report << "   Temp(C) : " << SignedValueText(celsius, 2) << '\n';
    return 0;
}

int WriteKmbFaults(std::ostream& report, const uint8_t frame[8]) {
    using std::bitset;
    // A bitset prints the highest bit first and keeps leading zeros, so a field value of 5 appears
    // as 0000000000000101 and the columns of the two fault lines match.
    constexpr size_t kBits = 16;
    report << "FaultHardwareStatus : " << Bit(frame, panel_faults::kHardware) << '\n';
    report << "Current FAULTS : " << bitset<kBits>(static_cast<uint32_t>(protocol::ReadField(frame, panel_faults::kNow)))
           << '\n';
    report << "FaultTemp : " << Bit(frame, panel_faults::kTemperature) << '\n';
    report << "FaultVbat : " << Bit(frame, panel_faults::kVbat) << '\n';
    report << "Current FAULTS : "
           << bitset<kBits>(static_cast<uint32_t>(protocol::ReadField(frame, panel_faults::kSticky)))
           << "    (sticky)    " << '\n';
    report << "StickyFaultTemp : " << Bit(frame, panel_faults::kStickyTemperature) << '\n';
    report << "StickyFaultVbat : " << Bit(frame, panel_faults::kStickyVbat) << '\n';
    return 0;
}

// The first frame supplies everything but part of the fault table. With a null first frame the
// report is still written in full and says that the module is not enabled, that close-loop is off
// and that each solenoid is OFF.
int WriteVxmStatus(std::ostream& report, const uint8_t first[8], const uint8_t second[8], int major, int minor) {
    // A frame that never arrived reads as all bits clear.
    const uint8_t* a = first != nullptr ? first : kNoFrame.data();
    const uint8_t* b = second != nullptr ? second : kNoFrame.data();
    const int firmware = FirmwareNumber(major, minor);

    report << '\n';
    if (protocol::ReadFlag(a, vxm::kHardwareIssue)) report << "VXM has a hardware issue." << '\n';
    report << OnOff(protocol::ReadFlag(a, vxm::kEnabled), "VXM is enabled.",
                    "VXM IS NOT ENABLED!  If robot is enabled maybe the ID is wrong?")
           << '\n';
    WriteVxmClosedLoop(report, a);
    report << OnOff(protocol::ReadFlag(a, vxm::kCompressorOn), "Comp Is On", "Comp Is Off") << '\n';
    report << OnOff(protocol::ReadFlag(a, vxm::kPressureFull), "Pressure is full.", "Pressure is not full") << '\n';
    report << '\n';

    WriteVxmFaultTable(report, a, b);

    const int solenoids = protocol::ReadField(a, vxm::kSolenoidStates);
    for (int n = 0; n < vxm::kSolenoids; ++n) {
        report << "Solen " << n << " is " << OnOff(((solenoids >> n) & 1) != 0, "ON", "OFF") << '\n';
    }
    report << '\n';

    // This flag also selects the compressor scale further down, so moving the battery threshold
    // moves the compressor current with it.
    const bool newBattery = firmware >= vxm::kNewBatteryFirmware;
    // Besides the step, this decides whether the value is followed by a V, which the older scale
    // gets in addition to the unit in the label.
    const bool newSolenoid = firmware >= vxm::kNewSolenoidFirmware;
    report << "   " << "  Battery (V): "
           << FixedPointText(0, 0, static_cast<uint32_t>(protocol::ReadField(a, vxm::kBattery)), 2,
                             newBattery ? kBatteryVoltsPerBit : vxm::kOldBatteryVoltsPerBit,
                             newBattery ? kBatteryOffsetVolts : 0.0)
           << '\n';
    report << "   " << " Solenoid (V): "
           << FixedPointText(0, 0, static_cast<uint32_t>(protocol::ReadField(a, vxm::kSolenoidVolts)), 2,
                             newSolenoid ? vxm::kSolenoidVoltsPerBit : vxm::kOldSolenoidVoltsPerBit, 0.0)
           << (newSolenoid ? "" : " V") << '\n';
    // No offset applies here. A raw 32 is 1.00 A at the newer step of 0.03125, and about 0.65 A at
    // the older one.
    report << "Compressor (A): "
           << FixedPointText(0, 0, static_cast<uint32_t>(protocol::ReadField(a, vxm::kCompressorCurrent)), 2,
                             newBattery ? vxm::kCompressorAmpsPerBit : vxm::kOldCompressorAmpsPerBit, 0.0)
           << '\n';
    return 0;
}

}  // namespace zorv::aldrith::diagnostics::selftest
