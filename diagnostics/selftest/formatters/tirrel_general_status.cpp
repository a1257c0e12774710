/*
 * Unpacks the IMU's general-status frame into a plain struct and chooses the sentence that
 * describes what the device is doing. The numeric fields are read first, then the mode number is
 * reduced to a state, and the calibration flag and description are derived from those results. Two
 * name lookups turn state and calibration numbers into text and fall back to the unknown name when
 * there is no match.
 */
#include "diagnostics/selftest/formatters/tirrel_general_status.h"

#include <array>

#include "lowlevel/tirrel_imu_texts.h"
#include "protocol/bit_field.h"
#include "protocol/tirrel_imu_frames.h"

namespace zorv::aldrith::diagnostics::selftest {

namespace {

namespace wire = protocol::tirrel_imu;
namespace gs = protocol::tirrel_imu::general_status;
namespace names = lowlevel::tirrel_imu_texts;


// The report's own descriptions (the device class words some of them differently).
constexpr std::string_view kRunningNormally = "Tirrel is running normally.";
constexpr std::string_view kBootCalibrating =
    "Tirrel is boot-caling to properly bias accel and gyro.  Do not move Tirrel.";
constexpr std::string_view kBiasingThenCalibration =
    "Tirrel is boot-caling to properly bias accel and gyro.  Do not move Tirrel.  When finished biasing, "
    "calibration mode will start.";

// Number 4 has no row, so the lookup finds nothing for it and the description stays empty.
constexpr std::array<names::ModeText, 5> kCalibrationDescriptions{{
    {0, "Boot-Calibration: Gyro and Accelerometer are being biased."},
    {1,
     "Temperature-Calibration: Tirrel is collecting temp data and will finish when temp range is reached.  "
     "Do not moved Tirrel."},
    {2,
     "Magnetometer Level 1 calibration: Orient the Tirrel PCB in the 12 positions documented in the User's "
     "Manual."},
    {3, "Magnetometer Level 2 calibration: Spin robot slowly in 360' fashion.  "},
    {5,
     "Accelerometer Calibration: Tirrel PCB must be placed on a level surface.  Follow User's Guide for how to "
     "level surfacee.  "},
}};

// A mode number that matches none of the three constants counts as Initializing. NoComm is not
// returned from here: it is the struct's default and means that no frame has been decoded.
TirrelState StateOfMode(int mode) {
    if (mode == gs::kModeReady) return TirrelState::Ready;
    if (mode == gs::kModeUserCalibration || mode == gs::kModeUserCalibrationLast) return TirrelState::UserCalibration;
    return TirrelState::Initializing;
}

}  // namespace

// Overwrites every member, so a status object can be reused. The description views text with
// static lifetime and stays valid after the frame is gone.
void DecodeTirrelGeneralStatus(const uint8_t data[8], TirrelGeneralStatus& status) {
    status.temperature = static_cast<float>(protocol::ReadField(data, gs::kTemperature) * gs::kDegreesCPerUnit);
    status.state = StateOfMode(protocol::ReadField(data, gs::kMode));
    status.biasing = protocol::ReadFlag(data, gs::kBootCalibrating);
    status.calibrationMode = protocol::ReadField(data, gs::kCalibrationMode);
    status.calibrationError = protocol::ReadField(data, gs::kLastCalibrationError);
    status.noMotionBiasCount = protocol::ReadField(data, gs::kNoMotionBiasCount);
    status.temperatureCompensationCount = protocol::ReadField(data, gs::kTempCompensationCount);
    status.upTimeSeconds = protocol::ReadField(data, gs::kUpTimeSeconds);

    // Needs biasing and state from the lines above, so it cannot move before them.
    status.inCalibration = status.biasing || status.state == TirrelState::UserCalibration;
    // Biasing is tested first and wins over the state: a device that reports Ready while biasing
    // still gets the do-not-move text. The calibration table is consulted just for user
    // calibration.
    if (status.biasing) {
        status.description = kBiasingThenCalibration;
    } else if (status.state == TirrelState::Ready) {
        status.description = kRunningNormally;
    } else if (status.state == TirrelState::Initializing) {
        status.description = kBootCalibrating;
    } else {
        const std::string_view* text = names::FindModeText(kCalibrationDescriptions, status.calibrationMode);
        status.description = text != nullptr ? *text : std::string_view{};
    }
}

std::string TirrelStateName(int state) {
    // Both ends are checked before indexing, because the parameter is a plain int and may hold a
    // number outside the enum, such as -1.
    if (state < 0 || static_cast<size_t>(state) >= names::kStateNames.size()) return std::string(names::kUnknown);
    return std::string(names::kStateNames[static_cast<size_t>(state)]);
}

std::string TirrelCalModeName(int mode) {
    const std::string_view* name = names::FindModeText(names::kCalibrationModeNames, mode);
    return std::string(name != nullptr ? *name : names::kUnknown);
}

}  // namespace zorv::aldrith::diagnostics::selftest
