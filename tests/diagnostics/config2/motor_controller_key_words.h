#pragma once

// The images as the tests know them; here the motor controllers', written independently of the production tables:
// every JSON key with its image word and how it is stored.

#include <string>
#include <vector>

namespace config2_test {

// How a key is stored.
enum class Conv {
    kInt,            // i32 as is
    kUnsigned,       // u32 as is
    kWhole,          // truncated, unsigned word
    kWholeSigned,    // truncated, signed word
    kFlag,           // 0 or 1
    kInvertedFlag,   // 1 when false
    kFraction,       // rounded x 1023, loaded clamped to 0..1023
    kFwdFraction,    // rounded x 1023, loaded signed
    kRevFraction,    // negated rounded x 1023 of the negation, loaded signed
    kSignedFraction, // rounded x 1023 half away from zero, loaded signed
    kRamp,           // 1023 / (100 s), loaded to whole milliseconds
    kVolts,          // x 256
    kCoefficient,    // x 65536
    kGain,           // x 2^22 rounded
    kSignedGain,     // x 2^22 rounded, signed
    kMilliseconds,   // seconds as whole milliseconds, unsigned
    kMagnetOffset,   // degrees as 1/4096 rotation, rounded half away from zero, signed
    kCoefficient27,  // x 2^27, truncated, unsigned
    kUnitText,       // a unit name as up to 8 bytes of text in this word and the next
};

struct KeyWord {
    std::string type;
    int ordinal;
    std::string key;
    int word;
    Conv conv;
};

inline std::vector<KeyWord> SlotRows(int slot) {
    const int b = 34 + 9 * slot;
    return {
        {"SlotGroup", slot, "kP", b, Conv::kGain},
        {"SlotGroup", slot, "kI", b + 1, Conv::kGain},
        {"SlotGroup", slot, "kD", b + 2, Conv::kGain},
        {"SlotGroup", slot, "kF", b + 3, Conv::kSignedGain},
        {"SlotGroup", slot, "I Zone", b + 4, Conv::kWhole},
        {"SlotGroup", slot, "Allowable Error", b + 5, Conv::kWhole},
        {"SlotGroup", slot, "Max Integral Accum", b + 6, Conv::kWhole},
        {"SlotGroup", slot, "Peak Output", b + 7, Conv::kFraction},
        {"SlotGroup", slot, "Loop Period Ms", b + 8, Conv::kUnsigned},
    };
}

inline std::vector<KeyWord> KeyWords() {
    std::vector<KeyWord> rows = {
        {"MotorOutputGroup", 0, "Neutral Mode", 1, Conv::kInt},
        {"MotorOutputGroup", 0, "Neutral Deadband", 33, Conv::kSignedFraction},
        {"MotorOutputGroup", 0, "Open Loop Ramp", 31, Conv::kRamp},
        {"MotorOutputGroup", 0, "Peak Forward Output", 8, Conv::kFwdFraction},
        {"MotorOutputGroup", 0, "Peak Reverse Output", 10, Conv::kRevFraction},
        {"MotorOutputGroup", 0, "Nominal Forward Output", 9, Conv::kFwdFraction},
        {"MotorOutputGroup", 0, "Nominal Reverse Output", 11, Conv::kRevFraction},
        {"CurrentLimitGroup", 0, "Peak Current Limit", 28, Conv::kWhole},
        {"CurrentLimitGroup", 0, "Peak Current Duration", 29, Conv::kWhole},
        {"CurrentLimitGroup", 0, "Continuous Current Limit", 30, Conv::kWhole},
        {"VoltageCompGroup", 0, "Voltage Compensation Saturation", 12, Conv::kVolts},
        {"HardLimitSwitchGroup", 0, "Limit Forward", 2, Conv::kInt},
        {"HardLimitSwitchGroup", 0, "Limit Reverse", 3, Conv::kInt},
        {"HardLimitSwitchGroup", 0, "Limit Forward Source", 20, Conv::kInt},
        {"HardLimitSwitchGroup", 0, "Limit Reverse Source", 21, Conv::kInt},
        {"HardLimitSwitchGroup", 0, "Limit Forward Device ID", 22, Conv::kInt},
        {"HardLimitSwitchGroup", 0, "Limit Reverse Device ID", 23, Conv::kInt},
        {"SoftLimitSwitchGroup", 0, "Forward Soft Limit Enable", 6, Conv::kFlag},
        {"SoftLimitSwitchGroup", 0, "Reverse Soft Limit Enable", 7, Conv::kFlag},
        {"SoftLimitSwitchGroup", 0, "Soft Limit Forward Value", 4, Conv::kWholeSigned},
        {"SoftLimitSwitchGroup", 0, "Soft Limit Reverse Value", 5, Conv::kWholeSigned},
        {"MotionGlideGroup", 0, "Cruise Velocity", 75, Conv::kWhole},
        {"MotionGlideGroup", 0, "Acceleration", 76, Conv::kWhole},
        {"MotionGlideGroup", 0, "Curve Strength", 88, Conv::kInt},
        {"MotionProfileGroup", 0, "Base Trajectory Period Ms", 77, Conv::kInt},
        {"MotionProfileGroup", 0, "Trajectory Interpolation Enable", 78, Conv::kInvertedFlag},
        {"ClosedLoopGroup", 0, "Closed Loop Ramp", 32, Conv::kRamp},
        {"ClosedLoopGroup", 0, "PID 0 Primary Feedback Sensor", 16, Conv::kInt},
        {"ClosedLoopGroup", 0, "PID 0 Primary Sensor Coefficient", 18, Conv::kCoefficient},
        {"ClosedLoopGroup", 0, "PID 1 Aux Feedback Sensor", 17, Conv::kInt},
        {"ClosedLoopGroup", 0, "PID 1 Aux Sensor Coefficient", 19, Conv::kCoefficient},
        {"ClosedLoopGroup", 0, "PID 1 Polarity", 70, Conv::kFlag},
        {"RemoteSensorGroup", 0, "Filter 0 Device ID", 71, Conv::kInt},
        {"RemoteSensorGroup", 0, "Filter 1 Device ID", 72, Conv::kInt},
        {"RemoteSensorGroup", 0, "Filter 0 Source", 73, Conv::kInt},
        {"RemoteSensorGroup", 0, "Filter 1 Source", 74, Conv::kInt},
        {"RemoteSensorGroup", 0, "Neutral If Missing Remote Sensor Dur Closed Loop", 80, Conv::kInvertedFlag},
        {"RemoteSensorGroup", 0, "Neutral If Missing Remote Limit Switch", 84, Conv::kInvertedFlag},
        {"RemoteSensorGroup", 0, "Neutral If Missing Remote Soft Limit", 85, Conv::kInvertedFlag},
        {"RemoteSensorGroup", 0, "Sum Term 0", 24, Conv::kInt},
        {"RemoteSensorGroup", 0, "Sum Term 1", 25, Conv::kInt},
        {"RemoteSensorGroup", 0, "Diff Term 0", 26, Conv::kInt},
        {"RemoteSensorGroup", 0, "Diff Term 1", 27, Conv::kInt},
        {"HomeSensorGroup", 0, "Clear Pos On Forward Limit", 81, Conv::kFlag},
        {"HomeSensorGroup", 0, "Clear Pos On Reverse Limit", 82, Conv::kFlag},
        {"HomeSensorGroup", 0, "Clear Pos On Quad Index", 83, Conv::kFlag},
        {"AdvancedSensorMeas", 0, "Velocity Period", 13, Conv::kInt},
        {"AdvancedSensorMeas", 0, "Velocity Window", 14, Conv::kInt},
        {"AdvancedSensorMeas", 0, "Voltage Meas Filter", 15, Conv::kInt},
        {"AdvancedSensorMeas", 0, "Feedback Not Continuous", 79, Conv::kFlag},
        {"AdvancedSensorMeas", 0, "Pulse Width Edges Per Rotation", 86, Conv::kInt},
        {"AdvancedSensorMeas", 0, "Pulse Width Filter Window", 87, Conv::kInt},
    };
    for (int slot = 0; slot < 4; ++slot) {
        const auto slotRows = SlotRows(slot);
        rows.insert(rows.end(), slotRows.begin(), slotRows.end());
    }
    return rows;
}

// "Type[Ordinal] key", as the tests name a value.
inline std::string Name(const KeyWord& row) { return row.type + "[" + std::to_string(row.ordinal) + "] " + row.key; }

}  // namespace config2_test
