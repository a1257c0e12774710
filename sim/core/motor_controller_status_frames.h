#pragma once

#include <cstdint>

namespace zorv::aldrith::sim {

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

    // 0x401C0
    double outputPercent = 0;  // -1..1, the output the controller decided on (before inversion)
    bool forwardLimitClosed = false;
    bool reverseLimitClosed = false;
    int appliedMode = 15;
    bool inverted = false;
    uint32_t faults = 0;  // fault fields 0-13 as bits 0-13
    // 0x41440 / 0x416C0 / 0x41280
    uint32_t stickyFaults = 0;  // sticky fields 0-12 as bits 0-12
    Sensor selected[2];
    double supplyCurrentA = 0;
    double statorCurrentA = 0;
    // 0x41480
    Sensor quadrature;
    bool pinA = false;
    bool pinB = false;
    bool pinIndex = false;
    // 0x414C0
    double busVolts = 12;
    double temperatureC = 25;
    Sensor analog;
    // 0x415C0
    Sensor pulseWidth;
    double pulseWidthRiseToRiseUs = 0;
    // 0x41640, 0x41C00
    Trajectory trajectory[2];
    // 0x41700, 0x41740; compactLayout selects their packed form (flag bit 4 of byte 7 of 0x416C0).
    ClosedLoop closedLoop[2];
    bool compactLayout = true;
    // 0x42500 (brushless model)
    Sensor integrated;
    double integratedAbsolute = 0;  // 0..2047
};

// The fault fields, by bit index in MotorControllerStatus::faults. Sticky field i is fault field i + 1.
enum class MotorFault : int {
    kHardwareFailure = 0,
    kUnderVoltage,
    kForwardLimitSwitch,
    kReverseLimitSwitch,
    kForwardSoftLimit,
    kReverseSoftLimit,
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
    "HardwareFailure",    "UnderVoltage",      "ForwardLimitSwitch", "ReverseLimitSwitch", "ForwardSoftLimit",
    "ReverseSoftLimit",   "ResetDuringEnable", "SensorOverflow",     "SensorOutOfPhase",   "HardwareEsdReset",
    "RemoteLossOfSignal", "ApiError",          "SupplyOverVoltage",  "SupplyUnstable"};

// Fills the plain (unscrambled) payload of a motor-controller status frame by API part; false for a
// part that is not a motor-controller status frame. The scramble-selector bits are left 0.
bool EncodeMotorControllerStatus(uint32_t apiPart, const MotorControllerStatus& status, uint8_t (&data)[8]);

}  // namespace zorv::aldrith::sim
