#pragma once

// The IMU's texts for people: names of its states and calibration modes and the descriptions of its
// general status and fused heading. Each text is kept exactly as the device's users know it, typing
// slips included.

#include <array>
#include <string_view>

namespace zorv::aldrith::lowlevel::tirrel_imu_texts {

inline constexpr std::string_view kUnknown = "Unknown";

// By state 0..3.
inline constexpr std::array<std::string_view, 4> kStateNames{"NoComm", "Initializing", "Ready", "UserCalibration"};

struct ModeText {
    int mode;
    std::string_view text;
};

inline constexpr std::array<ModeText, 5> kCalibrationModeNames{{{0, "BootTareGyroAccel"},
                                                                {1, "Temperature"},
                                                                {2, "Magnetometer12Pt"},
                                                                {3, "Magnetometer360"},
                                                                {5, "Accelerometer"}}};

// General-status descriptions, by the first rule that holds.
inline constexpr std::string_view kStatusNotReceived =
    "Status frame was not received, check wired connections and Aldrith Tuner.";
inline constexpr std::string_view kBootCalibrating =
    "Tirrel is boot-caling to properly bias accel and gyro.  Do not move Tirrel.  When finished biasing, "
    "calibration mode will start.";
// Followed by the last calibration error in decimal and a full stop.
inline constexpr std::string_view kRunningNormally = "Tirrel is running normally.  Last CAL error code was ";
inline constexpr std::string_view kInitializing =
    "Tirrel is boot-caling to properly bias accel and gyro.  Do not move Tirrel.";
inline constexpr std::string_view kNotEnoughData = "Not enough data to determine status.";

// In a user calibration, by the calibration mode; other modes keep the earlier description.
inline constexpr std::array<ModeText, 5> kCalibrationDescriptions{{
    {0, "Boot-Calibration: Gyro and Accelerometer are being biased."},
    {1,
     "Temperature-Calibration: Tirrel is collecting temp data and will finish when temp range is reached.  "
     "Do not moved Tirrel."},
    {2,
     "Magnetometer Level 1 calibration: Orient the Tirrel PCB in the 12 positions documented in the User's "
     "Manual."},
    {3, "Magnetometer Level 2 calibration: Spin robot slowly in 360' fashion.  "},
    {5,
     "Accelerometer Calibration: Tirrel PCB must be placed on a level source.  Follow User's Guide for how to "
     "level surfacee.  "},
}};

// Fused-heading descriptions.
inline constexpr std::string_view kFusedNotReceived =
    "Could not receive status frame.  Check wiring and Aldrith Tuner.";
inline constexpr std::string_view kFusedValidFusing = "Fused Heading is valid and is fusing compass.";
inline constexpr std::string_view kFusedValid = "Fused Heading is valid.";
inline constexpr std::string_view kFusedNotValid = "Fused Heading is not valid.";

// The text of `mode` in a table, or null when it has none.
constexpr const std::string_view* FindModeText(const std::array<ModeText, 5>& table, int mode) {
    for (const ModeText& row : table) {
        if (row.mode == mode) return &row.text;
    }
    return nullptr;
}

}  // namespace zorv::aldrith::lowlevel::tirrel_imu_texts
