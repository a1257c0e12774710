/*
 * Turns the status frames of an LED controller into the text body of its self-test report.
 * FormatLumettaSelfTest first writes a firmware notice if one is due, then hands the power and
 * modulation frames to WriteStatus, which writes supply values, output mode, animations, LED
 * colours, flags and faults in report order. That part needs both frames, while the animation
 * limit at the end depends on its own frame alone. Frames are found by their position in the list,
 * so the caller's order has to match the Slot enum.
 */
#include "diagnostics/selftest/formatters/lumetta_self_test.h"

#include <array>
#include <string_view>

#include "diagnostics/selftest/fault_table.h"
#include "diagnostics/selftest/number_text.h"
#include "protocol/bit_field.h"
#include "protocol/lumetta_frames.h"
#include "protocol/split_field.h"

namespace zorv::aldrith::diagnostics::selftest {

namespace {

namespace wire = protocol::lumetta;
using protocol::BitField;
using protocol::Flag;
using protocol::SplitField;

// Positions in the frame list. Position 1 has no name because nothing here reads it, and the
// animation frames take positions 6 to 15.
enum Slot : size_t { kPower = 0, kModulation = 2, kAnimations = 3, kColoursLow = 4, kColoursHigh = 5, kFirstAnimation = 6 };
constexpr int kAnimationSlotsShown = 10;
constexpr int kLedsPerColourFrame = wire::status_colours::kLedsPerFrame;

namespace power = wire::status_power;
namespace modulation {
using namespace wire::status_modulation;
// A raw duty of 255 is 100 percent, so 128 comes out as about 50.2.
inline constexpr double kDutyUnitsPerPercent = 2.55;
}  // namespace modulation
namespace animation_state = wire::status_animation_slot;

struct AnimationText {
    int type;
    std::string_view text;
};

// The texts are padded to one common width so that the offsets printed after them line up in a
// column; a new text has to keep that width.
constexpr std::array<AnimationText, 11> kAnimationTexts{{
    {0, " running Manual Mode at offset    "},
    {80, " is Cleared at offset             "},
    {96, " running Rainbow at offset        "},
    {97, " running Larson Scanner at offset "},
    {98, " running Color Flow at offset     "},
    {99, " running RGB Fade at offset       "},
    {100, " running Single Fade at offset    "},
    {101, " running Fire at offset           "},
    {102, " running Strobe at offset         "},
    {103, " running Twinkle at offset        "},
    {104, " running Twinkle Off at offset    "},
}};

constexpr int kThermalFaultBit = 8;
// Rows are written in table order, not bit order. Bit 9 comes before the thermal bit 8 so that the
// thermal row is last, in the place where WriteFaults puts its notice for old firmware.
constexpr std::array<FaultBitRow, 10> kFaultRows{{
    {"\t        Hardware Fault :       ", 0},
    {"\t             API Fault :       ", 1},
    {"         Boot During En :       ", 2},
    {"           Vbat Too Low :       ", 3},
    {"          Vbat Too High :       ", 4},
    {"        5V Line Too Low :       ", 5},
    {"       5V Line Too High :       ", 6},
    {"   Output Software Fuse :       ", 7},
    {"  Output Short Detected :       ", 9},
    {"          Thermal Fault :       ", kThermalFaultBit},
}};
constexpr std::string_view kFaultHeading = "              (Fault)         (Now)   (Sticky) ";
constexpr std::string_view kOldFaultHeading = "        (Fault)         (Now)   (Sticky) ";

constexpr std::array<std::string_view, 5> kProductBreakout{
    "      +----------------------+", "  +5v | LED0 LED1 LED2 LED3  | Vin", "  Vout|                      | Gnd",
    "  DIO | LED7 LED6 LED5 LED4  | CAN L", "  Gnd +----------------------+ CAN H"};

constexpr int kFirmware20_0 = FirmwareNumber(20, 0);

// A colour channel of `bits` bits shown on the 8-bit scale the strip uses; zero stays zero.
int EightBitColour(int value, int bits) {
    // The freed low bits are filled with ones so that full scale stays full scale: with 5 bits the
    // shift is 3, 31 becomes 248 + 7 = 255 and 1 becomes 8 + 7 = 15. Zero is exempt, as an unlit
    // channel would otherwise read 7.
    const int shift = 8 - bits;
    return value == 0 ? 0 : (value << shift) + ((1 << shift) - 1);
}

// firstLed only shifts the printed LED number; the index into the frame starts at 0 for either
// frame.
void WriteLedColours(std::ostream& report, const uint8_t* colours, int firstLed) {
    namespace c = wire::status_colours;
    for (int i = 0; i < kLedsPerColourFrame; ++i) {
        const c::LedColour led = c::ReadLed(colours, i);
        report << "  LED" << firstLed + i << "  " << ColourValueText(EightBitColour(led.red, c::kRedBits))
               << ColourValueText(EightBitColour(led.green, c::kGreenBits))
               << ColourValueText(EightBitColour(led.blue, c::kBlueBits)) << '\n';
    }
}

void WriteFaults(std::ostream& report, const uint8_t* power, int firmware) {
    // The parameter power does not hide the namespace of that name, because a lookup before ::
    // ignores variables.
    const auto now = static_cast<uint32_t>(protocol::ReadSplit(power, power::kFaultsNow));
    const auto sticky = static_cast<uint32_t>(protocol::ReadSplit(power, power::kFaultsSticky));
    const bool oldFirmware = firmware <= kFirmware20_0;
    // A sticky bit alone is enough to bring up the table.
    if ((now | sticky) != 0) {
        report << '\n' << kFaultHeading << '\n';
        const uint32_t shown = WriteFaultRows(report, kFaultRows, now, sticky);
        // Firmware up to and including 20.0 gets the notice in place of the thermal row, unless
        // that row was written after all.
        if ((shown & (1u << kThermalFaultBit)) == 0 && oldFirmware) report << kFirmwareTooOldForFeature << '\n';
    } else if (oldFirmware) {
        // With no fault bit set, old firmware still gets a heading and the notice, while newer
        // firmware gets no fault section.
        report << '\n' << kOldFaultHeading << '\n' << kFirmwareTooOldForFeature << '\n';
    }
}

void WriteStatus(std::ostream& report, FrameSlots frames, const uint8_t* power, const uint8_t* modulationFrame,
                 int firmware) {
    namespace sp = wire::status_power;
    namespace sm = wire::status_modulation;
    const double battery = protocol::ReadLe(power, sp::kBusVoltage) / sp::kMillivoltsPerVolt;
    const double current = protocol::ReadField(power, sp::kCurrent) * sp::kAmpsPerUnit;
    // The scaled field is in millivolts, hence the final division.
    const double rail = protocol::ReadField(power, sp::kRailVoltage) * sp::kRailMillivoltsPerUnit / sp::kMillivoltsPerVolt;
    report << '\n' << "Battery:" << FixedText(2, battery) << " V" << '\n';
    report << "Output Current:" << FixedText(2, current) << " A" << '\n';
    report << "5V Line Voltage:" << FixedText(2, rail) << " V" << '\n';
    report << "Device Temperature:" << FixedText(0, protocol::ReadField(power, sp::kTemperature)) << " 'C" << '\n';

    // A mode outside these three leaves the line out.
    switch (protocol::ReadField(modulationFrame, sm::kMode)) {
        case sm::kModeOff: report << "VBat output is off" << '\n'; break;
        case sm::kModeFull: report << "VBat output is on" << '\n'; break;
        case sm::kModeDutyCycle:
            report << "VBat output is modulating at "
                   << protocol::ReadField(modulationFrame, sm::kDutyCycle) / modulation::kDutyUnitsPerPercent << "%"
                   << '\n';
            break;
        default: break;
    }
    report << '\n' << "Maximum LED Capacity: " << protocol::ReadSplit(modulationFrame, modulation::kLedCapacity) << '\n';

    report << '\n' << "Product Breakout" << '\n';
    for (std::string_view line : kProductBreakout) report << line << '\n';
    report << '\n';

    for (int slot = 0; slot < kAnimationSlotsShown; ++slot) {
        // Animation slot 0 is at list position 6 and slot 9 at position 15. A missing frame drops
        // its own line and nothing else.
        const uint8_t* animation = SlotAt(frames, kFirstAnimation + static_cast<size_t>(slot));
        if (animation != nullptr) WriteAnimationLine(report, animation, slot);
    }

    report << '\n' << "Self-Test Approx LED Values" << '\n';
    report << "  (NOTE: These are approximations of Lumettas 8-bit values)" << '\n' << '\n';
    report << "        Red   Green   Blue" << '\n';
    const uint8_t* low = SlotAt(frames, kColoursLow);
    const uint8_t* high = SlotAt(frames, kColoursHigh);
    // Both halves are needed; if either is missing, the column heading stands without rows.
    if (low != nullptr && high != nullptr) {
        WriteLedColours(report, low, 0);
        WriteLedColours(report, high, kLedsPerColourFrame);
    }

    report << '\n' << "FRC Locked:" << (protocol::ReadFlag(modulationFrame, modulation::kRobotLocked) ? 1 : 0) << '\n';
    report << "Robot is enabled:" << (protocol::ReadFlag(modulationFrame, modulation::kRobotEnabled) ? 1 : 0) << '\n';
    WriteFaults(report, power, firmware);
}

}  // namespace

std::string ColourValueText(int value) {
    std::string text;
    // The padding suits values from 0 to 999: 7 gets two blanks, 42 one and 255 none, which keeps
    // the colour columns straight.
    if (value < 10) {
        text = "  ";
    } else if (value < 100) {
        text = " ";
    }
    return text + std::to_string(value) + "    ";
}

void WriteAnimationLine(std::ostream& report, const uint8_t animation[8], int slot) {
    const int type = protocol::ReadField(animation, animation_state::kType);
    for (const AnimationText& row : kAnimationTexts) {
        if (row.type != type) continue;
        report << "Animation slot " << slot << row.text << protocol::ReadSplit(animation, animation_state::kOffset)
               << " for " << protocol::ReadSplit(animation, animation_state::kPixels) << " Pixels" << '\n';
        return;
    }
}

int FormatLumettaSelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device) {
    const int firmware = device.Firmware();
    if (firmware < kFirmware20_0) report << kFirmwareMustBeUpdated << '\n';
    const uint8_t* power = SlotAt(frames, kPower);
    const uint8_t* modulationFrame = SlotAt(frames, kModulation);
    // WriteStatus reads both frames without checking them, so this test is its only guard against
    // null.
    if (power != nullptr && modulationFrame != nullptr) WriteStatus(report, frames, power, modulationFrame, firmware);
    if (const uint8_t* animations = SlotAt(frames, kAnimations); animations != nullptr) {
        report << '\n'
               << "Maximum number of simultaneous animations: "
               << protocol::ReadField(animations, wire::status_animations::kMaxSimultaneous) << '\n';
    }
    return 0;
}

}  // namespace zorv::aldrith::diagnostics::selftest
