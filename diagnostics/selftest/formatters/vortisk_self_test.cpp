/*
 * Turns the raw status frames of one encoder into report text. The unit frames are read first,
 * because the two coefficients and unit names they yield scale every position and velocity printed
 * later. Motion counts are then scaled to text and handed to the shared sensor line writer
 * together with the start-up and magnet fields of the health frame. Supply voltage, lock and
 * enable flags and the fault table follow, all from that same health frame. The frames are only
 * read; the one lasting effect is text on the report stream.
 */
#include "diagnostics/selftest/formatters/vortisk_self_test.h"

#include <array>
#include <string>

#include "diagnostics/config2/fields/unit_tables.h"
#include "diagnostics/selftest/fault_table.h"
#include "diagnostics/selftest/number_text.h"
#include "diagnostics/selftest/sensor_lines.h"
#include "protocol/bit_field.h"
#include "protocol/vortisk_frames.h"

namespace zorv::aldrith::diagnostics::selftest {

namespace {

namespace wire = protocol::vortisk;
using protocol::BitField;
using protocol::Flag;

// Indexes into the frame slots, in the order the header lists them. Index 2 is left out because
// nothing here reads that frame, so the later values must not be closed up.
enum Slot : size_t { kMotion = 0, kHealth = 1, kUnitCode = 3, kCoefficient = 4 };

using wire::health::kFaultsNow;
using wire::health::kFaultsStickyHigh;
using wire::health::kFaultsStickyLow;
using wire::health::kRobotEnabled;
using wire::health::kRobotLocked;

// Shared by the table row and the check in WriteFaults that decides whether the old-firmware line
// is needed; both must mean the same bit.
constexpr int kMagnetTooWeakBit = 7;
constexpr std::array<FaultBitRow, 5> kFaultRows{{{"   Hardware Fault :       ", 0},
                                                 {"        API Fault :       ", 1},
                                                 {"     Vbat Too Low :       ", 2},
                                                 {"   Boot During En :       ", 3},
                                                 {"  Magnet Too Weak :       ", kMagnetTooWeakBit}}};
constexpr std::string_view kFaultHeading = "        (Fault)         (Now)   (Sticky) ";
constexpr std::string_view kMagnetTooWeakOld = "  Magnet Too Weak : ";

// Without the unit frames the report falls back to degrees, per second.
constexpr double kDefaultCoefficient = wire::kDegreesPerTurn / wire::kCountsPerTurn;
constexpr int kDefaultTimeBase = 1;
constexpr std::string_view kDefaultUnit = "degrees";

constexpr int kFirmware20_0 = FirmwareNumber(20, 0);
constexpr int kAbsoluteRange = 1 << 12;

// Factors from raw counts to the printed unit, with the texts that go with them. The velocity
// factor already includes the position factor, so a raw velocity is multiplied by it alone.
struct Units {
    std::string unit;
    std::string timeBaseText;
    double positionCoefficient;
    double velocityCoefficient;
};

// Needs both unit frames: with either one missing, the other is ignored and the defaults apply, so
// a unit name is never paired with a coefficient that does not belong to it. The report says when
// this happened.
Units ReadUnits(const uint8_t* unitCode, const uint8_t* coefficient, std::ostream& report) {
    Units units;
    if (unitCode == nullptr || coefficient == nullptr) {
        units.unit = kDefaultUnit;
        units.positionCoefficient = kDefaultCoefficient;
        units.velocityCoefficient = kDefaultCoefficient * config2::VelocityTimeBaseText(kDefaultTimeBase, units.timeBaseText);
        report << "Snapshot missing some frames from Vortisk" << '\n'
               << "Defaulting to units of Degrees and Velocity Scalar of Seconds" << '\n';
        return units;
    }
    // The unit code is spread over two words, and both are unpacked into one string before the
    // name is looked up.
    const std::string code =
        config2::UnpackUnitCode(static_cast<uint32_t>(protocol::ReadLe(unitCode, wire::unit_code::kWord0)),
                             static_cast<uint32_t>(protocol::ReadLe(unitCode, wire::unit_code::kWord1)));
    units.unit = config2::UnitCodeToName(code, protocol::units::kUnitCodeWidth);
    units.positionCoefficient =
        protocol::ReadField(coefficient, wire::coefficient::kCoefficient) / wire::kCoefficientScale;
    const int timeBase = protocol::ReadField(coefficient, wire::coefficient::kTimeBase);
    // Builds on the position coefficient, so that one must be set first. The same call supplies
    // the time base factor and takes timeBaseText, which is set nowhere else.
    units.velocityCoefficient = units.positionCoefficient * config2::VelocityTimeBaseText(timeBase, units.timeBaseText);
    return units;
}

void WriteFaults(std::ostream& report, const uint8_t* health, int firmware) {
    const auto now = static_cast<uint32_t>(protocol::ReadField(health, kFaultsNow));
    // The sticky bits arrive in two fields. Shifting the high part by 4 puts it above the low one
    // and lines the bits up with the table: high 8 and low 0 give 0x80, which is bit 7, the magnet
    // row.
    const auto sticky = static_cast<uint32_t>((protocol::ReadField(health, kFaultsStickyHigh) << 4) |
                                              protocol::ReadField(health, kFaultsStickyLow));
    bool heading = false;
    uint32_t shown = 0;
    if ((now | sticky) != 0) {
        report << '\n' << kFaultHeading << '\n';
        heading = true;
        shown = WriteFaultRows(report, kFaultRows, now, sticky);
    }
    // Firmware up to and including 20.0 gets a "too old" line in place of the magnet row, unless
    // that row was already reported. With no faults at all the heading has not been written yet,
    // so it is added here first.
    if ((shown & (1u << kMagnetTooWeakBit)) == 0 && firmware <= kFirmware20_0) {
        if (!heading) report << '\n' << kFaultHeading << '\n';
        report << kMagnetTooWeakOld << kFirmwareTooOldForFeature << '\n';
    }
}

}  // namespace

int FormatVortiskSelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device) {
    const int firmware = device.Firmware();
    if (firmware < kFirmware20_0) report << kFirmwareMustBeUpdated << '\n';
    // Comes before the check for missing frames, so the note about default units appears even when
    // nothing else can be printed.
    const Units units = ReadUnits(SlotAt(frames, kUnitCode), SlotAt(frames, kCoefficient), report);

    const uint8_t* motion = SlotAt(frames, kMotion);
    const uint8_t* health = SlotAt(frames, kHealth);
    // Without motion or health the body ends here, still with result 0; whatever was written above
    // stays in the report.
    if (motion == nullptr || health == nullptr) return 0;

    const bool absoluteSigned = protocol::ReadFlag(motion, wire::motion::kAbsoluteSigned);
    int absolute = protocol::ReadField(motion, wire::motion::kAbsolute);
    // Maps the upper half of the 4096-count range to negative values: 2047 stays, 2048 becomes
    // -2048 and 4095 becomes -1. This has to happen before scaling.
    if (absoluteSigned && absolute >= kAbsoluteRange / 2) absolute -= kAbsoluteRange;
    const std::string position =
        FixedText(3, protocol::ReadField(motion, wire::motion::kPosition) * units.positionCoefficient) + " " + units.unit;
    const std::string velocity =
        FixedText(3, protocol::ReadField(motion, wire::motion::kVelocity) * units.velocityCoefficient) + " " +
        units.unit + " " + units.timeBaseText;
    const std::string absoluteText = FixedText(3, absolute * units.positionCoefficient) + " " + units.unit;

    report << "Integrated Sensor:" << position << '\n';
    WriteSensorPositionLines(report, position, velocity, absoluteText,
                             protocol::ReadField(health, wire::health::kInitStrategy), absoluteSigned,
                             protocol::ReadField(health, wire::health::kMagnetStrength), true);
    const double battery = protocol::ReadField(health, wire::health::kBusVoltage) * wire::health::kVoltsPerBusVoltageUnit +
                           wire::health::kBusVoltageOffsetVolts;
    report << '\n' << "Battery:" << FixedText(2, battery) << " V" << '\n';
    report << '\n' << "FRC Locked:" << (protocol::ReadFlag(health, kRobotLocked) ? 1 : 0) << '\n';
    report << "Robot is enabled:" << (protocol::ReadFlag(health, kRobotEnabled) ? 1 : 0) << '\n';
    WriteFaults(report, health, firmware);
    return 0;
}

}  // namespace zorv::aldrith::diagnostics::selftest
