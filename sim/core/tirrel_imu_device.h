#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/core/protocol_device.h"

namespace zorv::aldrith::sim {

// The simulated IMU: a pose moved by its rates, with the compass, temperature, mode, calibration and
// fault state it reports in its status frames (laid out by protocol/tirrel_imu_frames.h). Pitch turns
// about x, roll about y and yaw about z; the quaternion is built so that those three come back out.
//
// Physics names: physics_names::kTirrelImu, besides those of every protocol device. With "Tirrel2"
// set the device answers the diagnostic side as the second IMU model, with a schema-coded config
// image of the model's 11 parameters (their values kept as parameters).
class TirrelImuDevice final : public ProtocolDevice {
public:
    static constexpr int kCalibrationMs = 2000;

    TirrelImuDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink);

    int SetPhysicsInput(const std::string& name, double value) override;
    int GetPhysicsValue(const std::string& name, double& value) override;
    std::span<const std::span<const PhysicsName>> PhysicsNameTables() const override;
    DiagProfile DiagnosticProfile() const override;
    std::vector<uint8_t> ReadConfigImage() const override;
    bool WriteConfigImage(std::span<const uint8_t> image) override;

    struct State {
        double yaw = 0, pitch = 0, roll = 0;
        double yawRate = 0, pitchRate = 0, rollRate = 0;
        double compassHeading = 0, compassFieldStrength = 0;
        double temperature = 25;
        double mode = 14;
        double bootCalibrating = 0;
        double calibrationError = 0;
        double faults = 0;
        double stickyFaults = 0;
        double fusedHeading = 0;
        double accumX = 0, accumY = 0, accumZ = 0;
    };

protected:
    int OnDeviceFrame(uint32_t apiPart, const uint8_t* data, uint8_t len) override;
    void Advance(int elapsedMs) override;
    bool BuildDeviceStatusFrame(uint32_t apiPart, uint8_t (&data)[kMaxPayload], uint8_t& len,
                                std::optional<protocol::ScrambleSelectorBits>& selector) override;
    void OnReset(bool whileEnabled) override;
    void OnParameterChanged(const ConfigParam& param) override;

private:
    // A yaw change also turns the fused heading and the accumulated z angle.
    void TurnYaw(double degrees);
    void LatchFaults();

    State state_;
    int calibrationMode_ = 0;
    int calibrationLeftMs_ = 0;
    int64_t upTimeMs_ = 0;
    bool secondModel_ = false;
};

std::unique_ptr<SimDevice> MakeTirrelImuDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink);

}  // namespace zorv::aldrith::sim
