#pragma once

// The inertial measurement unit: orientation (yaw/pitch/roll, quaternion, fused heading, accumulated
// gyro angles, gravity vector), raw and biased sensors, compass, temperature, state and calibration,
// decoded from its status frames; its settings written as config parameters. It is reached either on
// the bus itself or through a motor controller's data port, each way with its own ID family, and
// comes in hardware versions "v1" and "v2" (only "v2" has the gravity and fault frames).
//
// Files: construction, setters and frame periods in tirrel_imu_lowlevel.cpp; getters in
// tirrel_imu_getters.cpp; frame decoders in tirrel_imu_decode.cpp.
//
// No lock of its own: the C API's per-handle mutex serialises every call on one object.

#include <cstdint>
#include <memory>
#include <string>

#include "lowlevel/device_lowlevel.h"
#include "lowlevel/tirrel_imu_decode.h"
#include "protocol/tirrel_imu_frames.h"

namespace zorv::aldrith::lowlevel {

struct TirrelImuFusedHeading {
    double heading = 0;  // degrees
    bool valid = false;
    bool fusingCompass = false;
    std::string description;
    int lastError = 0;
};

struct TirrelImuGeneralStatus {
    int state = 0;
    int currentCalibrationMode = 0;
    int calibrationError = 0;
    int bootCalibrating = 0;
    std::string description;
    double temperatureC = 0;
    int upTimeSeconds = 0;
    int noMotionBiasCount = 0;
    int tempCompensationCount = 0;
    int lastError = 0;
};

class LowLevelTirrelImu final : public Device_LowLevel {
public:
    enum State { kNoComm = 0, kInitializing = 1, kReady = 2, kUserCalibration = 3 };

    // Usage-hook kinds by hardware version.
    static constexpr int kUsageKindV1 = 1;
    static constexpr int kUsageKindV2 = 9;
    static constexpr int32_t kStatusFrameMaxAgeMs = 200;

    // The device number is kept to 0..63. Also creates the simulated IMU; reached through a motor
    // controller, it marks that controller's simulation as carrying an IMU.
    static std::unique_ptr<LowLevelTirrelImu> Create(int deviceNumber, bool throughMotorController,
                                                     const std::string& hwVersion, const std::string& canbus);

    // Registers the 50 ms control frame and checks the firmware.
    LowLevelTirrelImu(uint32_t baseId, uint32_t resetId, uint32_t paramReqId, uint32_t paramRespId, uint32_t paramSetId,
                      uint32_t firmVersId, const std::string& description, const std::string& hwVersion,
                      const std::string& canbus);
    // Withdraws the control frame.
    ~LowLevelTirrelImu() override;

    void EnableFirmStatusFrame(bool enable) override;
    const std::string& HardwareVersion() const { return hwVersion_; }

    // ---- Settings (config parameters; each result is the last error) ----
    ErrorCode SetYaw(double angleDeg, int timeoutMs);
    ErrorCode AddYaw(double angleDeg, int timeoutMs);
    ErrorCode SetYawToCompass(int timeoutMs);
    ErrorCode SetFusedHeading(double angleDeg, int timeoutMs);
    ErrorCode AddFusedHeading(double angleDeg, int timeoutMs);
    ErrorCode SetFusedHeadingToCompass(int timeoutMs);
    ErrorCode SetAccumZAngle(double angleDeg, int timeoutMs);
    ErrorCode SetTemperatureCompensationDisable(bool disable, int timeoutMs);
    // Not supported by the device: 101.
    ErrorCode SetCompassDeclination(double angleDegOffset, int timeoutMs);
    ErrorCode SetCompassAngle(double angleDeg, int timeoutMs);
    ErrorCode EnterCalibrationMode(int calibrationMode, int timeoutMs);
    // The result is returned, not stored.
    ErrorCode ConfigFactoryDefault(int timeoutMs);

    // ---- Getters: the receive result (also the last error); outputs written even without a frame ----
    ErrorCode GetYawPitchRoll(double ypr[3]);
    ErrorCode GetYaw(double* yaw);
    ErrorCode GetPitch(double* pitch);
    ErrorCode GetRoll(double* roll);
    ErrorCode Get6dQuaternion(double wxyz[4]);
    // Yaw, pitch, roll computed from the quaternion.
    ErrorCode GetYawPitchRoll2(double ypr[3]);
    ErrorCode GetAccumGyro(double xyz[3]);
    // "v1" hardware has no gravity frame: 101 at once, output untouched, last error kept.
    ErrorCode GetGravityVector(double xyz[3]);
    ErrorCode GetAbsoluteCompassHeading(double* heading);
    ErrorCode GetCompassHeading(double* heading);
    ErrorCode GetCompassFieldStrength(double* microtesla);
    ErrorCode GetTemp(double* degreesC);
    ErrorCode GetState(int* state);
    ErrorCode GetUpTime(int* seconds);
    ErrorCode GetRawMagnetometer(int16_t xyz[3]);
    ErrorCode GetBiasedMagnetometer(int16_t xyz[3]);
    ErrorCode GetBiasedAccelerometer(int16_t xyz[3]);
    ErrorCode GetRawGyro(double xyz[3]);
    ErrorCode GetAccelerometerAngles(double xyz[3]);
    ErrorCode GetFusedHeading1(double* heading);
    ErrorCode GetFusedHeading2(int* isFusing, int* isValid, double* heading, int* lastError);
    ErrorCode GetFusedHeadingStatus(TirrelImuFusedHeading* status, double* heading);
    ErrorCode ReadGeneralStatus(TirrelImuGeneralStatus* status);
    ErrorCode GetGeneralStatus(int* state, int* currentMode, int* calibrationError, int* bootCalibrating,
                               double* temperatureC, int* upTimeSeconds, int* noMotionBiasCount,
                               int* tempCompensationCount, int* lastError);

    // ---- Faults ("v2" only; 101 on other hardware, faultBits then 0) ----
    ErrorCode ClearStickyFaults(int timeoutMs);
    ErrorCode GetFaults(int32_t* faultBits);
    ErrorCode GetStickyFaults(int32_t* faultBits);

    // ---- Frame periods ----
    // Status frames are configured under the on-bus ID family, however the IMU is reached.
    ErrorCode SetStatusFramePeriod(int frame, uint8_t periodMs, int timeoutMs);
    ErrorCode GetStatusFramePeriod(int frame, int* periodMs, int timeoutMs);
    // Period clamped to 0..255; -9 when the frame is not registered.
    ErrorCode SetControlFramePeriod(int frame, int periodMs);

    static std::string StateToString(int state);
    static std::string CalibrationModeToString(int mode);
    // The state a general-status frame reports: 0 when it was not received, else by its mode.
    static int StateFromMode(bool received, int mode);

private:
    uint32_t FrameId(uint32_t apiPart) const { return GetBaseID() | apiPart; }
    bool IsV1() const { return hwVersion_ == "v1"; }
    bool IsV2() const { return hwVersion_ == "v2"; }
    ErrorCode SetParam(int param, double value, uint8_t subValue, int timeoutMs);
    // Receives one of this IMU's status frames and keeps its timestamp and code (the last error).
    TirrelImuFrame Receive(const protocol::FrameRow& frame);
    // The three signed 16-bit values of a sensor frame, scaled; firmware-gated.
    template <typename T>
    ErrorCode GetXyz(const protocol::FrameRow& frame, T xyz[3], double scale);
    ErrorCode ReadFaultFrame(const protocol::FrameRow& frame, int32_t* faultBits);

    std::string hwVersion_;
};

}  // namespace zorv::aldrith::lowlevel
