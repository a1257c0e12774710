/*
 * Builds the self-test report bodies of two IMU models from a set of optional frames. Each
 * formatter fetches frames by slot number, tests the pointer and lets a small writer decode and
 * print that block, so a missing frame removes its lines without stopping the rest. The models
 * share the compass, gyro, magnetometer and flag writers, which take an indent because the second
 * model groups its values under headings. The second model also prints a fault table and settings,
 * which come from decoding the stored configuration image into a JSON document and walking its
 * groups.
 */
#include "diagnostics/selftest/formatters/tirrel_self_test.h"

#include <array>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "diagnostics/config2/schema/config_schema_codec.h"
#include "diagnostics/selftest/fault_table.h"
#include "diagnostics/selftest/formatters/tirrel_general_status.h"
#include "diagnostics/selftest/number_text.h"
#include "lowlevel/tirrel_imu_decode.h"
#include "protocol/bit_field.h"
#include "protocol/tirrel_imu_frames.h"

namespace zorv::aldrith::diagnostics::selftest {

namespace {

namespace wire = protocol::tirrel_imu;
using protocol::BitField;
using protocol::Flag;

// The values are positions in the frame set handed to the formatters, so they must follow the
// order in which the frames were collected. The jump from 6 to 9 is deliberate: slots 7 and 8 are
// not read here, and renumbering would pair frames with the wrong decoder.
enum Slot : size_t {
    kGeneral = 0,
    kCompass = 1,
    kTilt = 2,
    kFused = 3,
    kYawPitchRoll = 4,
    kQuaternion = 5,
    kAccumGyro = 6,
    kGyro = 9,
    kMagnetometer = 10,
    kAccelerometer = 11,
    kGravity = 12,
    kFaultsNow = 13,
    kFaultsSticky = 14,
    kSupply = 15,
};

constexpr int kFirmware4_0 = FirmwareNumber(4, 0);

// The heading unit of the compass and the fused heading.
constexpr double kDegreesPerHeadingUnit = wire::kDegreesPerHeadingUnit;
// Keeps the low 13 bits, which folds the running heading into 0 to 8191: 8292 becomes 100.
constexpr uint32_t kBoundedHeadingMask = 0x1FFF;
constexpr double kTiltDegreesPerUnit = wire::accelerometer_angles::kDegreesPerUnit;
constexpr double kGyroDpsPerUnit = wire::raw_gyro::kDegreesPerSecondPerUnit;
// One g is 16384 counts, so a raw 8192 prints as 0.50 g.
constexpr double kGPerAccelerometerUnit = 1.0 / 16384.0;

namespace general = wire::general_status;
namespace fused = wire::fused_heading;

// Temperature calibration texts by byte 5 bits 1-0 (and whether compensation is switched off).
constexpr std::string_view kTempCalInsensitive =
    "Temperature Calibration exists.  This particular IMU is temperature insensitive.";
constexpr std::string_view kTempCalDisabled = "Temperature Calibration exists, but compensation is disabled by user.";
constexpr std::string_view kTempCalCompensated = "Temperature Calibration exists, Yaw will be temperature compensated.";
constexpr std::string_view kTempCalMissing =
    "Temperature Calibration Not Present.  Recommendation is to perform Temperature Calibration. ";
constexpr std::string_view kUserDisabledTempComp = "User Disabled Temperature Compensation.";

// The second model's fault table, in print order. Row i reads one bit of the fault frames.
struct Tirrel2FaultRow {
    std::string_view label;
    Flag flag;
};

// The labels carry their own padding so that the colons line up. Boot Into Motion has a flag of
// its own in the middle, so from the row after it the position in this table is one more than the
// index in kFaultRows.
constexpr std::array<Tirrel2FaultRow, 11> kTirrel2FaultRows{{
    {"\t  Hardware Fault :       ", wire::kFaultRows[0]},
    {"\t       API Fault :       ", wire::kFaultRows[1]},
    {"     Vbat Too Low :       ", wire::kFaultRows[2]},
    {" Boot Dur Enabled :       ", wire::kFaultRows[3]},
    {"    Saturated Acc :       ", wire::kFaultRows[4]},
    {"    Saturated Gyr :       ", wire::kFaultRows[5]},
    {"    Saturated Mag :       ", wire::kFaultRows[6]},
    {" Boot Into Motion :       ", wire::kBootIntoMotion},
    {"        Mag Fault :       ", wire::kFaultRows[7]},
    {"        Acc Fault :       ", wire::kFaultRows[8]},
    {"        Gyr Fault :       ", wire::kFaultRows[9]},
}};
constexpr std::string_view kTirrel2FaultHeading = "        (Fault)         (Now)   (Sticky) ";

// The stored-configuration members the report shows, by group.
struct ConfigLine {
    // The member text must match the key in the decoded document exactly, or the line is left out;
    // the label is what the report shows.
    std::string_view member;
    std::string_view label;
};
constexpr std::string_view kMountGroup = "Mounting Orientation";
constexpr std::array<ConfigLine, 3> kMountLines{{{"Yaw Pose", "  Yaw Mount Pose   : "},
                                                 {"Pitch Pose", "  Pitch Mount Pose : "},
                                                 {"Roll Pose", "  Roll Mount Pose  : "}}};
constexpr std::string_view kFeatureGroup = "Feature Enable/Disable";
constexpr std::array<ConfigLine, 3> kFeatureLines{
    {{"Disable No Motion Calibration", "  No-Motion Calibration Disabled (recommended false)    : "},
     {"Disable Temperature Compensation", "  Temperature Compensation Disabled (recommended false) : "},
     {"Enable Compass", "  Compass Enabled (recommended false for indoor use)    : "}}};

// Prints a flag as 0 or 1 whatever boolalpha setting the stream has.
int Bit(const uint8_t* frame, Flag flag) { return protocol::ReadFlag(frame, flag) ? 1 : 0; }

std::string Scaled(int32_t raw, int decimals, double scale) { return SignedScaledText(raw, decimals, scale, 0.0); }

// "(x, y, z)" of three signed 16-bit values, each scaled.
std::string ScaledTriple(const uint8_t* frame, int decimals, double scale) {
    std::string text = "(";
    for (size_t axis = 0; axis < std::size(wire::kXyz16); ++axis) {
        if (axis > 0) text += ", ";
        text += Scaled(protocol::ReadField(frame, wire::kXyz16[axis]), decimals, scale);
    }
    text += ")";
    return text;
}

// Uses the stream's own number format, unlike ScaledTriple with its fixed decimals, so changing
// the report's precision changes these values as well.
template <typename T>
void WriteTuple(std::ostream& report, const T* values, size_t count) {
    for (size_t i = 0; i < count; ++i) report << (i > 0 ? ", " : "") << values[i];
}

// Both lines come from the same raw heading: the first shows the running value, the second the
// value within one range of 8192 units.
void WriteCompassLines(std::ostream& report, const uint8_t* compass, std::string_view indent) {
    const int32_t heading = protocol::ReadField(compass, wire::compass::kHeading);
    report << indent << "Compass (continuous):" << Scaled(heading, 3, kDegreesPerHeadingUnit) << " '" << '\n';
    // The cast to unsigned makes the mask well defined for negative headings, which wrap to the
    // top of the range: -1 becomes 8191.
    report << indent << "Compass (bounded):"
           << Scaled(static_cast<int32_t>(static_cast<uint32_t>(heading) & kBoundedHeadingMask), 3,
                     kDegreesPerHeadingUnit)
           << " '" << '\n';
}

void WriteGyroLine(std::ostream& report, const uint8_t* gyro, std::string_view indent) {
    report << indent << "Gyro: " << ScaledTriple(gyro, 2, kGyroDpsPerUnit) << " dps" << '\n';
}

void WriteAccumGyroLine(std::ostream& report, const uint8_t* accum, std::string_view indent) {
    // The decoder fills the array, so it needs no initial values.
    double xyz[3];
    lowlevel::TirrelImu_DecodeAccumGyro(accum, xyz);
    report << indent << "Accum Gyro: (";
    WriteTuple(report, xyz, 3);
    report << ") deg" << '\n';
}

// The scale of 1.0 leaves the counts as they are and just gives them the two-decimal format of the
// other triples.
void WriteMagLine(std::ostream& report, const uint8_t* mag, std::string_view indent) {
    report << indent << "Mag: " << ScaledTriple(mag, 2, 1.0) << " units" << '\n';
}

// The parameter hides the namespace alias of the same name, yet general:: still reaches the alias,
// because a name before :: is looked up only among namespaces, types and templates that name
// types. The three tests are independent, so several lines can appear.
void WriteFlagLines(std::ostream& report, const uint8_t* general) {
    if (protocol::ReadFlag(general, general::kBiasing)) {
        report << "Calibration Mode will begin once Gyro/Accel settles" << '\n';
    }
    // This flag has the opposite sense to its neighbours: set means that the automatic biasing is
    // on, so the notice appears when it is clear.
    if (!protocol::ReadFlag(general, general::kNoMotionBiasing)) {
        report << "Automatic gyro biasing during no-motion is disabled." << '\n';
    }
    if (protocol::ReadFlag(general, general::kTemperatureCompensationDisabled)) {
        report << "Temperature Compensation for Gyro disabled." << '\n';
    }
}

void WriteGeneralStatus(std::ostream& report, const uint8_t* general) {
    TirrelGeneralStatus status;
    DecodeTirrelGeneralStatus(general, status);
    report << "Description:" << status.description << '\n';
    report << "Tirrel State:" << TirrelStateName(static_cast<int>(status.state)) << '\n';
    const std::string mode = TirrelCalModeName(status.calibrationMode);
    // The same two numbers are printed either way. During biasing or user calibration they
    // describe the running calibration, otherwise the last one.
    if (status.inCalibration) {
        report << "Selected CAL mode:" << mode << '\n' << "Current CAL err:" << status.calibrationError << '\n';
    } else {
        report << "Last CAL mode:" << mode << '\n' << "Last CAL err:" << status.calibrationError << '\n';
    }
    report << '\n';
    report << "TempC:" << status.temperature << '\n';
    report << "UpTime:" << status.upTimeSeconds << " seconds" << '\n';
    report << "noMotionBiasCount:" << status.noMotionBiasCount << '\n';
    report << "tempCompensationCount:" << status.temperatureCompensationCount << '\n';
    const bool compensationDisabled = protocol::ReadFlag(general, general::kTemperatureCompensationDisabled);
    // Value 2 prints nothing. The user's switch changes the sentence just for value 1, since the
    // other texts do not depend on compensation being on.
    switch (protocol::ReadField(general, general::kTemperatureCalibration)) {
        case 0: report << kTempCalInsensitive << '\n'; break;
        case 1: report << (compensationDisabled ? kTempCalDisabled : kTempCalCompensated) << '\n'; break;
        case 3: report << kTempCalMissing << '\n'; break;
        default: break;
    }
    // Printed in addition to the calibration text, so with value 1 and compensation off the report
    // has two lines about it.
    if (compensationDisabled) report << kUserDisabledTempComp << '\n';
}

// The sticky frame alone decides whether the table appears. Once it does, a row is printed if its
// bit is set in either frame, so a current fault without a sticky bit shows up only when some
// other row is sticky.
void WriteTirrel2Faults(std::ostream& report, const uint8_t* now, const uint8_t* sticky) {
    bool anySticky = false;
    for (const Tirrel2FaultRow& row : kTirrel2FaultRows) anySticky = anySticky || protocol::ReadFlag(sticky, row.flag);
    if (!anySticky) return;
    report << '\n' << kTirrel2FaultHeading << '\n';
    for (const Tirrel2FaultRow& row : kTirrel2FaultRows) {
        const bool isNow = protocol::ReadFlag(now, row.flag);
        const bool isSticky = protocol::ReadFlag(sticky, row.flag);
        if (isNow || isSticky) WriteFaultRow(report, row.label, isNow, isSticky);
    }
}

constexpr const char* kTirrel2SchemaModel = "tirrel 2";

// Returns null both for a missing key and for a value that is not an object, so callers can look
// up nested parts without catching a type error. The pointer refers into the given object and is
// valid as long as that element is.
const nlohmann::json* Member(const nlohmann::json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

// Declared ahead because the helper below calls it before its definition. It has to stand outside
// the unnamed namespace: a declaration inside would introduce a different function with internal
// linkage.
void WriteTirrel2StoredConfiguration(std::ostream& report, const nlohmann::json& document);

namespace {

// The stored configuration of the image, when the second model's description document decodes it.
void WriteStoredConfigurationOf(std::ostream& report, const config2::DeviceConfigImage& image) {
    nlohmann::json document;
    try {
        // A nonzero result or a JSON exception drops the whole block quietly. Nothing has been
        // written to the report by then, so the rest of the self-test is unaffected.
        if (GetConfigBySchema(kTirrel2SchemaModel, image, document) != 0) return;
    } catch (const nlohmann::json::exception&) {
        return;
    }
    WriteTirrel2StoredConfiguration(report, document);
}

}  // namespace

// The order of the blocks is the order of the report, and the general frame is used twice: for the
// status at the top, and for the flag notices and lock state at the end. Returns 0 even when no
// frame arrived.
int FormatTirrelSelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device) {
    // Old firmware gets a notice, not an early return, so its frames are still decoded below.
    if (device.Firmware() < kFirmware4_0) report << kFirmwareMustBeUpdated << '\n';
    const uint8_t* general = SlotAt(frames, kGeneral);
    // Fetched ahead of its block because the magnetometer block further down needs it too.
    const uint8_t* compass = SlotAt(frames, kCompass);
    if (general != nullptr) WriteGeneralStatus(report, general);

    if (const uint8_t* ypr = SlotAt(frames, kYawPitchRoll); ypr != nullptr) {
        double angles[3];
        lowlevel::TirrelImu_DecodeYawPitchRoll(ypr, angles);
        report << "Yaw:" << angles[0] << " '" << '\n' << "Pitch:" << angles[1] << " '" << '\n'
               << "Roll:" << angles[2] << " '" << '\n' << '\n';
    }
    if (compass != nullptr) WriteCompassLines(report, compass, "");
    if (const uint8_t* fusedFrame = SlotAt(frames, kFused); fusedFrame != nullptr) {
        report << "Fused heading:"
               << Scaled(protocol::ReadField(fusedFrame, wire::fused_heading::kHeading), 3, kDegreesPerHeadingUnit)
               << " '" << '\n';
        // Flags, criteria count and faults are shown as plain numbers without names; the heading
        // above is the one scaled field of this frame.
        report << "FuseFlags:" << protocol::ReadField(fusedFrame, fused::kFlags) << '\n';
        report << "GoodCriteriaCnt:" << protocol::ReadField(fusedFrame, fused::kGoodCriteria) << '\n' << '\n';
        report << "Faults:" << protocol::ReadField(fusedFrame, fused::kFaults) << '\n';
        report << "StickyFlts:" << protocol::ReadField(fusedFrame, fused::kStickyFaults) << '\n' << '\n';
    }
    if (const uint8_t* quaternion = SlotAt(frames, kQuaternion); quaternion != nullptr) {
        // The scalar part comes first, matching the (w,x,y,z) label, so reordering the array would
        // mislabel the output.
        double wxyz[4];
        lowlevel::TirrelImu_DecodeQuaternion(quaternion, wxyz);
        report << "Quaternion (w,x,y,z): ";
        WriteTuple(report, wxyz, 4);
        report << '\n' << '\n';
    }
    if (const uint8_t* tilt = SlotAt(frames, kTilt); tilt != nullptr) {
        // The tilt frame has the same three 16-bit fields as the raw vectors, but they hold angles
        // between axis pairs. The labels must stay in field order.
        constexpr std::array<std::string_view, 3> kTiltLabels{"Accel Tilt X to Z:", "Accel Tilt Y to Z:",
                                                              "Accel Tilt X to Y:"};
        for (size_t i = 0; i < kTiltLabels.size(); ++i) {
            report << kTiltLabels[i] << Scaled(protocol::ReadField(tilt, wire::kXyz16[i]), 2, kTiltDegreesPerUnit)
                   << " '" << '\n';
        }
        report << '\n';
    }
    if (const uint8_t* gyro = SlotAt(frames, kGyro); gyro != nullptr) WriteGyroLine(report, gyro, "");
    if (const uint8_t* accum = SlotAt(frames, kAccumGyro); accum != nullptr) WriteAccumGyroLine(report, accum, "");
    if (const uint8_t* mag = SlotAt(frames, kMagnetometer); mag != nullptr) {
        WriteMagLine(report, mag, "");
        // Field strength travels in the compass frame and not in the magnetometer frame, so this
        // line needs both.
        if (compass != nullptr) {
            report << "Mag Strength:"
                   << Scaled(protocol::ReadField(compass, wire::compass::kFieldStrength), 2,
                             wire::compass::kMicroteslaPerUnit)
                   << "uT" << '\n';
        }
    }
    if (const uint8_t* accel = SlotAt(frames, kAccelerometer); accel != nullptr) {
        report << "Accel: " << ScaledTriple(accel, 2, 1.0) << " units" << '\n';
    }
    // The flag lines come before the lock state, and both disappear together when the general
    // frame is missing.
    if (general != nullptr) {
        WriteFlagLines(report, general);
        report << '\n' << "FRC Locked:" << Bit(general, general::kRobotLocked) << '\n';
    }
    return 0;
}

// Shares the decoders with the first model but sorts the values by whether the mounting
// orientation is applied. Of the decoded general status it prints just temperature, no-motion bias
// count and the compensation switch, with no description or calibration mode.
int FormatTirrel2SelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device) {
    if (device.Firmware() < kFirmware4_0) report << kFirmwareMustBeUpdated << '\n';
    const uint8_t* general = SlotAt(frames, kGeneral);
    if (general != nullptr) {
        TirrelGeneralStatus status;
        DecodeTirrelGeneralStatus(general, status);
        report << '\n' << "TempC:" << status.temperature << '\n';
        report << "noMotionBiasCount:" << status.noMotionBiasCount << '\n';
        if (protocol::ReadFlag(general, general::kTemperatureCompensationDisabled)) {
            report << kUserDisabledTempComp << '\n';
        }
    }
    if (const uint8_t* supply = SlotAt(frames, kSupply); supply != nullptr) {
        report << "Vbat: " << lowlevel::TirrelImu_DecodeU16Scaled(supply) << "V" << '\n';
    }

    // The group headings do not depend on the frames, so a report with no frames still shows both
    // of them, with nothing beneath.
    report << '\n' << "Mount Oriented Values:" << '\n';
    if (const uint8_t* ypr = SlotAt(frames, kYawPitchRoll); ypr != nullptr) {
        double angles[3];
        lowlevel::TirrelImu_DecodeYawPitchRoll(ypr, angles);
        report << "  Orientation" << '\n';
        report << "    Yaw   :" << angles[0] << " '" << '\n';
        report << "    Pitch :" << angles[1] << " '" << '\n';
        report << "    Roll  :" << angles[2] << " '" << '\n';
    }
    if (const uint8_t* quaternion = SlotAt(frames, kQuaternion); quaternion != nullptr) {
        double wxyz[4];
        lowlevel::TirrelImu_DecodeQuaternion(quaternion, wxyz);
        report << "  Quaternion (w,x,y,z): " << '\n' << "    (";
        WriteTuple(report, wxyz, 4);
        report << ")" << '\n';
    }
    if (const uint8_t* gravity = SlotAt(frames, kGravity); gravity != nullptr) {
        double xyz[3];
        lowlevel::TirrelImu_DecodeGravityVector(gravity, xyz);
        report << "  Gravity Vector (X, Y, Z):" << '\n' << "    (";
        WriteTuple(report, xyz, 3);
        report << ")" << '\n';
    }

    report << '\n' << "Non-Mount Oriented Values:" << '\n';
    // From here on the shared writers get two spaces of indent, which places their lines under the
    // heading.
    if (const uint8_t* compass = SlotAt(frames, kCompass); compass != nullptr) WriteCompassLines(report, compass, "  ");
    if (const uint8_t* gyro = SlotAt(frames, kGyro); gyro != nullptr) WriteGyroLine(report, gyro, "  ");
    if (const uint8_t* accum = SlotAt(frames, kAccumGyro); accum != nullptr) WriteAccumGyroLine(report, accum, "  ");
    if (const uint8_t* mag = SlotAt(frames, kMagnetometer); mag != nullptr) WriteMagLine(report, mag, "  ");
    if (const uint8_t* accel = SlotAt(frames, kAccelerometer); accel != nullptr) {
        // The raw counts are printed first and unscaled, as integers.
        report << "  Accel: (" << protocol::ReadField(accel, wire::kXyz16[0]) << ", "
               << protocol::ReadField(accel, wire::kXyz16[1]) << ", " << protocol::ReadField(accel, wire::kXyz16[2])
               << ") units" << '\n';
        // The frame itself tells whether its counts are in g. Without that flag the factor of
        // 1/16384 would give a meaningless number, so the second line is left out.
        if (protocol::ReadFlag(accel, wire::accelerometer::kInG)) {
            report << "  Accel: " << ScaledTriple(accel, 2, kGPerAccelerometerUnit) << " g" << '\n';
        }
    }
    if (general != nullptr) WriteFlagLines(report, general);

    const uint8_t* faultsNow = SlotAt(frames, kFaultsNow);
    const uint8_t* faultsSticky = SlotAt(frames, kFaultsSticky);
    // Both frames are required because a row shows the current and the sticky bit side by side;
    // with one of them missing the table is left out.
    if (faultsNow != nullptr && faultsSticky != nullptr) WriteTirrel2Faults(report, faultsNow, faultsSticky);

    // The check guards the dereference, since a device may come without a stored image.
    if (device.HasConfigImage()) WriteStoredConfigurationOf(report, *device.configImage);

    // Kept apart from the flag notices so that the lock state closes the report, after faults and
    // stored settings.
    if (general != nullptr) report << '\n' << "FRC Locked:" << Bit(general, general::kRobotLocked) << '\n';
    return 0;
}

// Expects an object whose Configs array holds groups, each with a Name string and a Values object.
// Two groups are recognised by name and the others are passed over.
void WriteTirrel2StoredConfiguration(std::ostream& report, const nlohmann::json& document) {
    // Built aside, so a document the walk cannot read leaves no half-written block in the report.
    std::ostringstream poses;
    // Two buffers fix the output order: poses come before features even if the document lists the
    // groups the other way round.
    std::ostringstream features;
    try {
        const nlohmann::json* configs = Member(document, "Configs");
        // Without a Configs array nothing is written, not even the headings.
        if (configs == nullptr || !configs->is_array()) return;
        for (const nlohmann::json& group : *configs) {
            const nlohmann::json* name = Member(group, "Name");
            const nlohmann::json* values = Member(group, "Values");
            // A malformed group is skipped alone and the walk goes on. The string test must come
            // before get_ref below, which throws when the value is of another type.
            if (name == nullptr || !name->is_string() || values == nullptr || !values->is_object()) continue;
            const std::string& groupName = name->get_ref<const std::string&>();
            if (groupName == kMountGroup) {
                // Walking the fixed table and not the document's members keeps the line order
                // constant and ignores members the report does not show.
                for (const ConfigLine& line : kMountLines) {
                    const nlohmann::json* value = Member(*values, line.member);
                    // Tests the stored JSON type, not just whether it is a number: 90.0 is
                    // printed, while an integer 90 is skipped.
                    if (value != nullptr && value->is_number_float()) {
                        poses << line.label << value->get<double>() << '\n';
                    }
                }
            } else if (groupName == kFeatureGroup) {
                for (const ConfigLine& line : kFeatureLines) {
                    const nlohmann::json* value = Member(*values, line.member);
                    // A switch stored as the number 0 or 1 is not a boolean in JSON and gives no
                    // line.
                    if (value != nullptr && value->is_boolean()) {
                        features << line.label << (value->get<bool>() ? "true" : "false") << '\n';
                    }
                }
            }
        }
    } catch (const nlohmann::json::exception&) {
        return;
    }
    // Reached once the whole walk has succeeded. Both headings are then printed even if no known
    // member was found, which leaves them with empty blocks.
    report << '\n' << '\n';
    report << "Mount Orientation Angles" << '\n' << poses.str() << '\n';
    report << "Feature Enable Configs" << '\n' << features.str() << '\n';
}

}  // namespace zorv::aldrith::diagnostics::selftest
