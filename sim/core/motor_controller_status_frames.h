#pragma once

#include <cstdint>

namespace zorv::aldrith::sim {

// Feedback devices as the status frames number them.
inline constexpr int kFeedbackQuadrature = 0;
inline constexpr int kFeedbackIntegratedSensor = 1;

// What a simulated motor controller reports, in the units its status frames carry.
struct MotorControllerStatus {
    struct Sensor {
        double position = 0;  // sensor units
        double velocity = 0;  // sensor units per 100 ms
    };
    struct Trajectory {
        double position = 0;
        double velocity = 0;
        double arbFeedForward = 0;  // -1..1
    };
    struct ClosedLoop {
        double error = 0;
        double integral = 0;
        double derivative = 0;
    };

    // Frames by their names in mot_controller::api. kStatusGeneral:
    double outputPercent = 0;  // -1..1, the output the controller decided on (before inversion)
    bool forwardLimitClosed = false;
    bool reverseLimitClosed = false;
    int appliedMode = 15;
    bool inverted = false;
    bool robotEnabled = false;  // the robot's enable frame keeps arriving
    // Echoed from the command.
    bool brakeInNeutral = false;
    bool voltageCompensation = false;
    int profileSlot[2] = {0, 0};
    bool limitSwitchesOff = false;
    uint32_t faults = 0;  // fault fields 0-13 as bits 0-13
    // kStatusFeedback0 / kStatusFeedback1 / kStatusExtraFaults
    uint32_t stickyFaults = 0;  // sticky fields 0-12 as bits 0-12
    Sensor selected[2];
    double supplyCurrentA = 0;
    double statorCurrentA = 0;
    // kStatusQuadrature
    Sensor quadrature;
    bool pinA = false;
    bool pinB = false;
    bool pinIndex = false;
    // kStatusAinTempVbat
    double busVolts = 12;
    double temperatureC = 25;  // also both temperatures of kStatusTemperatures
    Sensor analog;
    // kStatusAinTempVbat / kStatusFeedback1: the feedback device of both PID loops.
    int feedbackDevice = kFeedbackQuadrature;
    // kStatusPulseWidth
    Sensor pulseWidth;
    double pulseWidthRiseToRiseUs = 0;
    // kStatusTrajectory0, kStatusTrajectory1
    Trajectory trajectory[2];
    // kStatusPidLoop0, kStatusPidLoop1; compactLayout selects their packed form (the layout flag of
    // kStatusFeedback1).
    ClosedLoop closedLoop[2];
    bool compactLayout = true;
    // kStatusIntegratedSensor (brushless model)
    Sensor integrated;
    double integratedAbsolute = 0;  // 0..2047
};

// The fault fields, by bit index in MotorControllerStatus::faults (the record order of kStatusGeneral
// and kStatusExtraFaults).
enum class MotorFault : int {
    kUnderVoltage = 0,
    kForwardLimitSwitch,
    kReverseLimitSwitch,
    kForwardSoftLimit,
    kReverseSoftLimit,
    kHardwareFailure,
    kResetDuringEnable,
    kSensorOverflow,
    kSensorOutOfPhase,
    kHardwareEsdReset,
    kRemoteLossOfSignal,
    kApiError,
    kSupplyOverVoltage,
    kSupplyUnstable,
};
inline constexpr int kMotorFaultCount = 14;
inline constexpr int kMotorStickyFaultCount = 13;
// Physics-input names of the faults, "Fault" + name, in field order.
inline constexpr const char* kMotorFaultNames[kMotorFaultCount] = {
    "UnderVoltage",      "ForwardLimitSwitch", "ReverseLimitSwitch", "ForwardSoftLimit", "ReverseSoftLimit",
    "HardwareFailure",   "ResetDuringEnable",  "SensorOverflow",     "SensorOutOfPhase", "HardwareEsdReset",
    "RemoteLossOfSignal", "ApiError",          "SupplyOverVoltage",  "SupplyUnstable"};
// The sticky field that latches each fault field; -1 for the faults the device keeps no sticky copy
// of (a hardware failure, and the fault whose sticky field 8 is never set).
inline constexpr int kStickyFieldOfFault[kMotorFaultCount] = {0, 1, 2, 3, 4, -1, 5, 6, 7, -1, 9, 10, 11, 12};

// The sticky bits that the given live fault bits latch.
constexpr uint32_t StickyFaultsOf(uint32_t faults) {
    uint32_t sticky = 0;
    for (int i = 0; i < kMotorFaultCount; ++i) {
        if (((faults >> i) & 1u) != 0 && kStickyFieldOfFault[i] >= 0) sticky |= uint32_t{1} << kStickyFieldOfFault[i];
    }
    return sticky;
}
constexpr uint32_t StickyFaultsOf(MotorFault fault) { return StickyFaultsOf(uint32_t{1} << static_cast<int>(fault)); }

// Fills the plain (unscrambled) payload of a motor-controller status frame by API part; false for a
// part that is not a motor-controller status frame. The scramble-selector bits are left 0.
bool EncodeMotorControllerStatus(uint32_t apiPart, const MotorControllerStatus& status, uint8_t (&data)[8]);

}  // namespace zorv::aldrith::sim
