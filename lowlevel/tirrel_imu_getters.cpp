// The IMU's getters. Each receives the newest copy of its status frame (at most 200 ms old),
// descrambles it when the frame may be scrambled, decodes it through the rows of
// protocol/tirrel_imu_frames.h, keeps the frame's timestamp and returns the receive result as the
// last error. Without a frame the outputs are decoded from eight zero bytes.

#include <string>
#include <type_traits>

#include "lowlevel/tirrel_imu_decode.h"
#include "lowlevel/tirrel_imu_lowlevel.h"
#include "lowlevel/tirrel_imu_texts.h"
#include "protocol/tirrel_imu_frames.h"

namespace zorv::aldrith::lowlevel {
namespace {

namespace wire = protocol::tirrel_imu;
namespace texts = tirrel_imu_texts;

// Major firmware versions the getters check against. The getters do not look at the check's
// result: they go on to read the frame and return its receive code.
constexpr int kGatedMajor = 22;
constexpr int kFusedHeadingMajor = 4;

}  // namespace

// The common path of the getters: receive, finish, then record timestamp and error. The frame is
// returned even when the receive failed, so a getter can decode it without a branch and pass on
// frame.code.
TirrelImuFrame LowLevelTirrelImu::Receive(const protocol::FrameRow& row) {
    const uint32_t arbId = FrameId(row.apiPart);
    TirrelImuFrame frame;
    // Through the slot this device keeps, so a cached read looks nothing up by name.
    frame.code = ReceiveFrame(arbId, kStatusFrameMaxAgeMs, frame.data, &frame.length, true, &frame.timestampUs);
    // Has to follow the receive, since it acts on frame.code. A row with a selector is one whose
    // frame may be scrambled; the other frames must not be descrambled, as that would corrupt
    // their data.
    TirrelImu_FinishStatusFrame(frame, arbId, row.selector.has_value());
    // Stored on failure too. The cast makes a timestamp of 2147483648 or more negative, so
    // differences are best taken in unsigned arithmetic.
    SetLastTimestamp(static_cast<int>(frame.timestampUs));
    // Runs after the getters' firmware check, so the frame's code is the one that stands as last
    // error, whatever the check left there.
    SetLastError(frame.code);
    return frame;
}

// Reads the three-axis layout shared by the magnetometer, accelerometer and gyro frames. An
// integer T gets the raw counts and ignores scale, which is why those callers pass 1.0; a floating
// T gets counts times scale. The body lives in this source file, so a call with another T from
// elsewhere would not link without an explicit instantiation.
template <typename T>
ErrorCode LowLevelTirrelImu::GetXyz(const protocol::FrameRow& row, T xyz[3], double scale) {
    CheckFirmVers(kGatedMajor, 0, error::kFirmwareTooOld);
    const TirrelImuFrame frame = Receive(row);
    for (size_t i = 0; i < wire::kXyz16.size(); ++i) {
        const int32_t raw = protocol::ReadField(frame.data, wire::kXyz16[i]);
        if constexpr (std::is_integral_v<T>) {
            xyz[i] = static_cast<T>(raw);
        } else {
            xyz[i] = raw * scale;
        }
    }
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetYawPitchRoll(double ypr[3]) {
    CheckFirmVers(kGatedMajor, 0, error::kFirmwareTooOld);
    const TirrelImuFrame frame = Receive(wire::frame::kYawPitchRoll);
    TirrelImu_DecodeYawPitchRoll(frame.data, ypr);
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetYaw(double* yaw) {
    // Each of the single-angle getters does a full receive of its own. Calling all three can
    // therefore mix angles from different frames; GetYawPitchRoll takes them from one.
    double ypr[3];
    const ErrorCode code = GetYawPitchRoll(ypr);
    *yaw = ypr[0];
    return code;
}

ErrorCode LowLevelTirrelImu::GetPitch(double* pitch) {
    double ypr[3];
    const ErrorCode code = GetYawPitchRoll(ypr);
    *pitch = ypr[1];
    return code;
}

ErrorCode LowLevelTirrelImu::GetRoll(double* roll) {
    double ypr[3];
    const ErrorCode code = GetYawPitchRoll(ypr);
    *roll = ypr[2];
    return code;
}

ErrorCode LowLevelTirrelImu::Get6dQuaternion(double wxyz[4]) {
    const TirrelImuFrame frame = Receive(wire::frame::kQuaternion);
    TirrelImu_DecodeQuaternion(frame.data, wxyz);
    return frame.code;
}

// Computes the angles here from the quaternion frame instead of reading the yaw-pitch-roll frame.
// Yaw and the second angle therefore stay within -180 to 180 degrees and the third within -90 to
// 90, so turns are not accumulated.
ErrorCode LowLevelTirrelImu::GetYawPitchRoll2(double ypr[3]) {
    double wxyz[4];
    const ErrorCode code = Get6dQuaternion(wxyz);
    TirrelImu_QuaternionToYawPitchRoll(wxyz, ypr);
    return code;
}

ErrorCode LowLevelTirrelImu::GetAccumGyro(double xyz[3]) {
    CheckFirmVers(kGatedMajor, 0, error::kFirmwareTooOld);
    const TirrelImuFrame frame = Receive(wire::frame::kAccumGyro);
    TirrelImu_DecodeAccumGyro(frame.data, xyz);
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetGravityVector(double xyz[3]) {
    CheckFirmVers(kGatedMajor, 0, error::kFirmwareTooOld);
    // A v1 device is refused before anything is received, so xyz keeps whatever the caller had in
    // it.
    if (IsV1()) return error::kFeatureNotSupported;
    const TirrelImuFrame frame = Receive(wire::frame::kGravityVector);
    TirrelImu_DecodeGravityVector(frame.data, xyz);
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetAbsoluteCompassHeading(double* heading) {
    // This heading, the other compass heading and the field strength are fields of one frame, but
    // each getter receives it afresh, so values from separate calls may not belong together.
    const TirrelImuFrame frame = Receive(wire::frame::kCompass);
    *heading = protocol::ReadField(frame.data, wire::compass::kAbsoluteHeading) * wire::kDegreesPerHeadingUnit;
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetCompassHeading(double* heading) {
    const TirrelImuFrame frame = Receive(wire::frame::kCompass);
    *heading = protocol::ReadField(frame.data, wire::compass::kHeading) * wire::kDegreesPerHeadingUnit;
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetCompassFieldStrength(double* microtesla) {
    const TirrelImuFrame frame = Receive(wire::frame::kCompass);
    *microtesla = protocol::ReadField(frame.data, wire::compass::kFieldStrength) * wire::compass::kMicroteslaPerUnit;
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetTemp(double* degreesC) {
    // Temperature, state and up time come from the same general status frame. ReadGeneralStatus
    // takes them all from one receive and is the choice when they must match.
    const TirrelImuFrame frame = Receive(wire::frame::kGeneralStatus);
    *degreesC =
        protocol::ReadField(frame.data, wire::general_status::kTemperature) * wire::general_status::kDegreesCPerUnit;
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetState(int* state) {
    CheckFirmVers(kGatedMajor, 0, error::kFirmwareTooOld);
    // Whether the frame arrived is handed to StateFromMode separately, because the mode read from
    // zero bytes does not show that nothing was received.
    const TirrelImuFrame frame = Receive(wire::frame::kGeneralStatus);
    *state = StateFromMode(frame.code == error::kOk, protocol::ReadField(frame.data, wire::general_status::kMode));
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetUpTime(int* seconds) {
    const TirrelImuFrame frame = Receive(wire::frame::kGeneralStatus);
    *seconds = protocol::ReadField(frame.data, wire::general_status::kUpTimeSeconds);
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetRawMagnetometer(int16_t xyz[3]) {
    return GetXyz(wire::frame::kRawMagnetometer, xyz, 1.0);
}

ErrorCode LowLevelTirrelImu::GetBiasedMagnetometer(int16_t xyz[3]) {
    return GetXyz(wire::frame::kBiasedMagnetometer, xyz, 1.0);
}

ErrorCode LowLevelTirrelImu::GetBiasedAccelerometer(int16_t xyz[3]) {
    return GetXyz(wire::frame::kBiasedAccelerometer, xyz, 1.0);
}

ErrorCode LowLevelTirrelImu::GetRawGyro(double xyz[3]) {
    return GetXyz(wire::frame::kRawGyro, xyz, wire::raw_gyro::kDegreesPerSecondPerUnit);
}

ErrorCode LowLevelTirrelImu::GetAccelerometerAngles(double xyz[3]) {
    return GetXyz(wire::frame::kAccelerometerAngles, xyz, wire::accelerometer_angles::kDegreesPerUnit);
}

// Fills the whole status from one frame; the two shorter fused-heading getters are built on it.
// The heading is written even when it is not valid, so callers have to look at status->valid and
// the returned code before using it.
ErrorCode LowLevelTirrelImu::GetFusedHeadingStatus(TirrelImuFusedHeading* status, double* heading) {
    namespace fh = wire::fused_heading;
    CheckFirmVers(kFusedHeadingMajor, 0, error::kFirmwareTooOld);
    const TirrelImuFrame frame = Receive(wire::frame::kFusedHeading);
    status->heading = protocol::ReadField(frame.data, fh::kHeading) * wire::kDegreesPerHeadingUnit;
    status->valid = protocol::ReadFlag(frame.data, fh::kValid);
    // Fusing counts only when the whole bit group matches; a partly set group reads as not fusing.
    status->fusingCompass = protocol::ReadField(frame.data, fh::kFusingBits) == fh::kFusingAllSet;
    // A missing frame forces both flags off, so a caller that looks only at valid is still told
    // not to use the heading.
    if (frame.code != error::kOk) {
        status->valid = false;
        status->fusingCompass = false;
        status->description = texts::kFusedNotReceived;
    } else if (status->fusingCompass) {
        // Validity outranks fusing in the text: a heading that is not valid gets the same
        // description with or without the compass.
        status->description = status->valid ? texts::kFusedValidFusing : texts::kFusedNotValid;
    } else {
        status->description = status->valid ? texts::kFusedValid : texts::kFusedNotValid;
    }
    status->lastError = frame.code;
    *heading = status->heading;
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetFusedHeading1(double* heading) {
    // The validity and fusing flags are dropped here, so the returned code tells only whether a
    // frame arrived, not whether the heading is valid.
    TirrelImuFusedHeading status;
    return GetFusedHeadingStatus(&status, heading);
}

ErrorCode LowLevelTirrelImu::GetFusedHeading2(int* isFusing, int* isValid, double* heading, int* lastError) {
    TirrelImuFusedHeading status;
    // The code comes back twice, as the return value and through lastError, and the two are equal.
    const ErrorCode code = GetFusedHeadingStatus(&status, heading);
    *isFusing = status.fusingCompass ? 1 : 0;
    *isValid = status.valid ? 1 : 0;
    *lastError = status.lastError;
    return code;
}

// Decodes every field from a single receive, so the values belong to the same moment. On failure
// the numbers come from zero bytes, and lastError, state and description say so.
ErrorCode LowLevelTirrelImu::ReadGeneralStatus(TirrelImuGeneralStatus* status) {
    namespace gs = wire::general_status;
    const TirrelImuFrame frame = Receive(wire::frame::kGeneralStatus);
    const int mode = protocol::ReadField(frame.data, gs::kMode);
    status->temperatureC = protocol::ReadField(frame.data, gs::kTemperature) * gs::kDegreesCPerUnit;
    status->bootCalibrating = protocol::ReadFlag(frame.data, gs::kBootCalibrating) ? 1 : 0;
    status->noMotionBiasCount = protocol::ReadField(frame.data, gs::kNoMotionBiasCount);
    status->tempCompensationCount = protocol::ReadField(frame.data, gs::kTempCompensationCount);
    status->currentCalibrationMode = protocol::ReadField(frame.data, gs::kCalibrationMode);
    status->calibrationError = protocol::ReadField(frame.data, gs::kCalibrationError);
    status->upTimeSeconds = protocol::ReadField(frame.data, gs::kUpTimeSeconds);
    status->lastError = frame.code;
    // Comes after the receive here, unlike in the other getters, so it can replace the last error
    // that Receive set. GetGeneralStatus sets the frame's code again for that reason.
    CheckFirmVers(kGatedMajor, 0, error::kFirmwareTooOld);
    status->state = StateFromMode(frame.code == error::kOk, mode);

    // The first match wins. A missing frame is tested before anything decoded from it, and boot
    // calibration outranks the state, so a device that reports ready while still calibrating is
    // described as calibrating.
    if (frame.code != error::kOk) {
        status->description = texts::kStatusNotReceived;
    } else if (status->bootCalibrating != 0) {
        status->description = texts::kBootCalibrating;
    } else if (status->state == kReady) {
        // The calibration error is appended as a number, so the text ends with "0." when the error
        // is 0.
        status->description = std::string(texts::kRunningNormally) + std::to_string(status->calibrationError) + ".";
    } else if (status->state == kInitializing) {
        status->description = texts::kInitializing;
    } else if (status->state == kNoComm) {
        status->description = texts::kNotEnoughData;
    } else if (const auto* text =
                   texts::FindModeText(texts::kCalibrationDescriptions, status->currentCalibrationMode)) {
        // Reached in user calibration. A mode without an entry in the table leaves the description
        // as it was passed in.
        status->description = *text;
    }
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetGeneralStatus(int* state, int* currentMode, int* calibrationError, int* bootCalibrating,
                                              double* temperatureC, int* upTimeSeconds, int* noMotionBiasCount,
                                              int* tempCompensationCount, int* lastError) {
    // A fresh status for each call; its description is not handed on, only the numbers.
    TirrelImuGeneralStatus status;
    const ErrorCode code = ReadGeneralStatus(&status);
    *state = status.state;
    *currentMode = status.currentCalibrationMode;
    *calibrationError = status.calibrationError;
    *bootCalibrating = status.bootCalibrating;
    *temperatureC = status.temperatureC;
    *upTimeSeconds = status.upTimeSeconds;
    *noMotionBiasCount = status.noMotionBiasCount;
    *tempCompensationCount = status.tempCompensationCount;
    *lastError = status.lastError;
    // Puts the frame's code back as the last error, after the firmware check inside
    // ReadGeneralStatus.
    return SetLastError(code);
}

}  // namespace zorv::aldrith::lowlevel
