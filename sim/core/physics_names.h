#pragma once

// The physics names every simulated device answers, as tables: what a name means, its values and
// units, and whether it can be set (an input), read (a value) or both. A device answers exactly the
// names of its tables (and the test bench's "Bench..." names); any other name gives -2 for a set and
// for a get, and changes nothing.

#include <cstdint>
#include <span>
#include <string_view>

#include "sim/core/motor_controller_status_frames.h"

namespace zorv::aldrith::sim {

enum class PhysicsAccess : uint8_t {
    kValue = 1,          // read only
    kInput = 2,          // set only
    kInputAndValue = 3,  // set, and read back
};

struct PhysicsName {
    // The whole name, or its first part when `suffixes` lists the parts that may follow.
    std::string_view name;
    PhysicsAccess access;
    std::string_view meaning;  // values and units, for people
    std::span<const char* const> suffixes = {};
};

constexpr bool Allows(PhysicsAccess granted, PhysicsAccess wanted) {
    return (static_cast<uint8_t>(granted) & static_cast<uint8_t>(wanted)) != 0;
}

constexpr bool Matches(const PhysicsName& row, std::string_view name) {
    if (row.suffixes.empty()) return name == row.name;
    if (!name.starts_with(row.name)) return false;
    name.remove_prefix(row.name.size());
    for (const char* suffix : row.suffixes) {
        if (name == suffix) return true;
    }
    return false;
}

// Whether one of the tables lets `name` be used as `access`.
constexpr bool Answers(std::span<const std::span<const PhysicsName>> tables, std::string_view name,
                       PhysicsAccess access) {
    for (const std::span<const PhysicsName> table : tables) {
        for (const PhysicsName& row : table) {
            if (Matches(row, name)) return Allows(row.access, access);
        }
    }
    return false;
}

namespace physics_names {

using enum PhysicsAccess;

// Every device that speaks the maker's common protocol (all five libraries).
inline constexpr PhysicsName kProtocolDevice[] = {
    {"FirmwareVersion", kInputAndValue,
     "(major << 8) | minor, whole 0..65535; 0x1600 (22.0) until set, the flashed file's version after a field upgrade"},
    {"FirmwareFlag", kInputAndValue, "0 or 1 (non-zero is 1): bit 0 of byte 7 of the firmware-version frame; 1"},
    {"Reset", kInput, "non-zero: the device resets now (reset count + 1, power-up state, parameters kept)"},
    {"ScrambleSelector", kInputAndValue, "whole 0..3: status frames sent 0 plain, 1 scheme 1, 2 scheme 2, 3 plain"},
    {"ResetCount", kValue, "resets since creation, power-up included"},
    {"RobotEnabled", kValue, "1 while the robot-enable frame says enabled and is under 100 ms old, else 0"},
};

// The diagnostic side every device carries (all five libraries).
inline constexpr PhysicsName kDiagnostic[] = {
    {"IgnoreDiagOp", kInputAndValue,
     "whole 0..255: that transport op (0x3E discovery) is neither acted on nor answered; 255 every op; 0 none"},
    {"MinAppVersion", kInputAndValue, "whole 0..65535: the minimum application version the bootloader reports"},
    {"ConfigReadBackDiffers", kInputAndValue,
     "non-zero: the first config read after the next write answers an image with one field changed; 0"},
    {"DeviceId", kValue, "the device ID the diagnostics see (the device number until a set ID)"},
    {"BlinkCount", kValue, "blink commands received"},
    {"InBootloader", kValue, "1 while the bootloader runs (no application), else 0"},
    {"FlashedSectors", kValue, "sectors flashed since the last erase"},
    {"FlashChecksum", kValue, "Adler-32 of the data flashed since the last erase, 0 when none"},
};

// The three motor-controller libraries (MorvoQRK, PellanTVK, MorvoZD).
inline constexpr PhysicsName kMotorController[] = {
    {"BusVoltage", kInputAndValue, "volts, below 0 taken as 0; 12. Under 6.5 V the under-voltage fault is live"},
    {"Load", kInputAndValue, "0..0.95: the share of the free speed the load takes away; 0"},
    {"Temperature", kInputAndValue, "deg C; 25"},
    {"SensorPosition", kInputAndValue, "the selected sensor (PID 0), sensor units"},
    {"QuadraturePosition", kInputAndValue, "quadrature units, 4096 a rotation"},
    {"PulseWidthPosition", kInputAndValue, "pulse-width units, 4096 a rotation"},
    {"IntegratedSensorPosition", kInputAndValue, "integrated-sensor units, 2048 a rotation"},
    {"AnalogPosition", kInputAndValue, "raw analog units"},
    {"PulseWidthRiseToRiseUs", kInputAndValue, "microseconds, below 0 taken as 0; 4096"},
    {"LimitSwitchForward", kInputAndValue, "1 closed, 0 open (non-zero is 1)"},
    {"LimitSwitchReverse", kInputAndValue, "1 closed, 0 open (non-zero is 1)"},
    {"CompactClosedLoopLayout", kInputAndValue, "1 packed closed-loop frames (scrambled), 0 wide (plain); 1"},
    {"TirrelAttached", kInputAndValue, "1 once an IMU is reached through this controller's IDs; 0"},
    {"Fault", kInputAndValue, "Fault<name>: 1 forces that fault live, 0 releases it", kMotorFaultNames},
    {"Position", kValue, "rotor position, rotations"},
    {"Velocity", kValue, "rotor speed, rotations/s"},
    {"MotorOutput", kValue, "applied output -1..1, after inversion"},
    {"OutputPercent", kValue, "output -1..1 as the status frame reports it"},
    {"CurrentStator", kValue, "amperes"},
    {"CurrentSupply", kValue, "amperes"},
    {"SensorVelocity", kValue, "selected sensor, units per 100 ms"},
    {"QuadratureVelocity", kValue, "quadrature units per 100 ms"},
    {"IntegratedSensorVelocity", kValue, "integrated-sensor units per 100 ms"},
    {"AppliedMode", kValue, "control mode in force (a diagnostic control frame under 100 ms old first), 15 none"},
    {"Demand0", kValue, "first demand of the command in force, raw"},
    {"Demand1", kValue, "second demand of the command in force, raw"},
    {"NeutralMode", kValue, "neutral mode of the command in force: 1 coast, 2 brake"},
    {"Inverted", kValue, "1 when the command inverts the output"},
    {"SensorPhase", kValue, "1 when the command inverts the sensor phase"},
    {"ClosedLoopError", kValue, "closed-loop error of PID 0, sensor units"},
    {"Faults", kValue, "live fault bits, bit i = fault field i (Fault<name> order)"},
    {"StickyFaults", kValue, "sticky fault bits, bit i = sticky field i"},
    {"ControlFramesRejected", kValue, "main and diagnostic control frames that failed their check bit"},
};

// The IMU library (the IMU on the bus and behind a motor controller reach one device).
inline constexpr PhysicsName kTirrelImu[] = {
    {"Yaw", kInputAndValue, "deg; also turns the fused heading and the accumulated z angle"},
    {"Pitch", kInputAndValue, "deg, about x"},
    {"Roll", kInputAndValue, "deg, about y"},
    {"YawRate", kInputAndValue, "deg/s"},
    {"PitchRate", kInputAndValue, "deg/s"},
    {"RollRate", kInputAndValue, "deg/s"},
    {"CompassHeading", kInputAndValue, "deg"},
    {"CompassFieldStrength", kInputAndValue, "microtesla"},
    {"Temperature", kInputAndValue, "deg C; 25"},
    {"Mode", kInputAndValue, "raw mode of the general status frame; 14 (ready)"},
    {"BootCalibrating", kInputAndValue, "non-zero: calibrating after boot; 0"},
    {"CalibrationError", kInputAndValue, "raw calibration error; 0"},
    {"Faults", kInputAndValue, "fault bits 0-9 as the C API reports them; live faults latch as sticky"},
    {"Tirrel2", kInputAndValue, "0 or 1: the diagnostic side answers as the second model (schema-coded image); 0"},
    {"StickyFaults", kValue, "sticky fault bits 0-9"},
    {"FusedHeading", kValue, "deg"},
    {"AccumZ", kValue, "accumulated z angle, deg"},
};

// The encoder library.
inline constexpr PhysicsName kVortisk[] = {
    {"Position", kInputAndValue, "magnet angle, turns (unwrapped)"},
    {"Velocity", kInputAndValue, "turns/s"},
    {"BusVoltage", kInputAndValue, "volts; 12"},
    {"MagnetStrength", kInputAndValue, "whole 0..3; 3"},
    {"Faults", kInputAndValue, "fault bits 0-3 and 7, as the host packs the five flags; live faults latch"},
    {"PositionCounts", kValue, "the position field: counts, 4096 a turn, after direction and offset"},
    {"StickyFaults", kValue, "sticky fault bits, latched until parameter 390 clears them"},
};

}  // namespace physics_names
}  // namespace zorv::aldrith::sim
