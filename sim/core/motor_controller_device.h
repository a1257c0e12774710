#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "sim/core/closed_loop.h"
#include "sim/core/motion_profile_buffer.h"
#include "sim/core/motor_control_frame.h"
#include "sim/core/motor_controller_status_frames.h"
#include "sim/core/motor_model.h"
#include "sim/core/protocol_device.h"

namespace zorv::aldrith::sim {

// What distinguishes the simulated motor-controller models.
struct MotorControllerModel {
    const char* name;
    // The brushless model: its selected sensor is the integrated one, and it sends kStatusIntegratedSensor
    // and kStatusCurrents.
    bool integratedSensor;
};

inline constexpr MotorControllerModel kMorvoQrkModel{"MorvoQRK", false};
inline constexpr MotorControllerModel kPellanTvkModel{"PellanTVK", false};
inline constexpr MotorControllerModel kMorvoZdModel{"MorvoZD", true};

// A simulated motor controller: follows its control frame while the robot is enabled, drives a
// first-order motor every millisecond (open loop, position, velocity, current and motion-magic
// closed loops), and reports through every status frame the host reads.
//
// Physics names: physics_names::kMotorController, besides those of every protocol device.
class MotorControllerDevice final : public ProtocolDevice {
public:
    static constexpr int kControlTimeoutMs = 100;
    // A diagnostic control frame younger than this takes precedence over the main control frame.
    static constexpr int kDiagnosticPrecedenceMs = 100;
    static constexpr double kQuadratureUnitsPerRotation = 4096;
    static constexpr double kPulseWidthUnitsPerRotation = 4096;
    static constexpr double kIntegratedUnitsPerRotation = 2048;
    static constexpr double kUnderVoltageThreshold = 6.5;

    MotorControllerDevice(const MotorControllerModel& model, uint32_t deviceNumber, uint32_t familyBase,
                          FrameSink& sink);

    int SetPhysicsInput(const std::string& name, double value) override;
    int GetPhysicsValue(const std::string& name, double& value) override;
    std::span<const std::span<const PhysicsName>> PhysicsNameTables() const override;

    // The status as the frames report it now.
    MotorControllerStatus Status() const;

protected:
    int OnDeviceFrame(uint32_t apiPart, const uint8_t* data, uint8_t len) override;
    void Advance(int elapsedMs) override;
    bool BuildDeviceStatusFrame(uint32_t apiPart, uint8_t (&data)[kMaxPayload], uint8_t& len,
                                std::optional<protocol::ScrambleSelectorBits>& selector) override;
    void OnReset(bool whileEnabled) override;
    void OnParameterChanged(const ConfigParam& param) override;

private:
    struct Sensors {
        double selected = 0;  // PID 0, sensor units
        double quadrature = 0;
        double pulseWidth = 0;
        double integrated = 0;
        double analog = 0;
        double analogVelocity = 0;
    };

    void OnControlFrame(const uint8_t* data, uint8_t len);
    // The diagnostic control frame (kDiagnosticControl) from the diagnostics server's "control" action.
    void OnDiagnosticControlFrame(const uint8_t* data, uint8_t len);
    // Makes the command that ranks first the active one (control_, controlAgeMs_).
    void SelectActiveControl();
    // The point frames kMotionProfilePoint / kMotionProfileAuxPoint go to the motion-profile bottom buffer
    // (reported in kStatusMotionProfile).
    void OnMotionProfilePoint(uint32_t apiPart, const uint8_t* data, uint8_t len);
    // The demand of the motion-profile modes (6, 10) while driving; disable otherwise.
    protocol::motion::MotionProfileOutput MotionProfileDemand() const;

    void StepOneMs();
    // The controller's output (1/1023 of full, before inversion) for the present mode; nothing while
    // the mode does not drive the motor.
    std::optional<double> ModeOutput(bool& closedLoop);
    double ShapeOutput(double output, bool closedLoop);
    PidGains GainsOf(int slot, bool velocityLoop) const;
    void FollowShaft(double deltaRotations);
    uint32_t LiveFaults() const;

    double SelectedUnitsPerRotation() const;
    // +1 or -1: how the selected sensor turns with the controller's output.
    double SelectedSign() const;
    double SelectedVelocity() const;
    bool Driving() const;

    const MotorControllerModel model_;
    MotorModel motor_;
    Sensors sensors_;
    std::optional<MotorControlFrame> control_;  // the active command: diagnostic or main
    int controlAgeMs_ = kControlTimeoutMs + 1;
    std::optional<MotorControlFrame> mainControl_;
    int mainControlAgeMs_ = kControlTimeoutMs + 1;
    std::optional<MotorControlFrame> diagnosticControl_;
    int diagnosticControlAgeMs_ = kControlTimeoutMs + 1;
    uint32_t controlFramesRejected_ = 0;
    PidLoop pid_;
    bool closedLoopActive_ = false;
    TrapezoidProfile profile_;
    bool profileActive_ = false;
    MotionProfileBuffer motionProfile_;
    double output1023_ = 0;  // after shaping, before inversion
    double busVolts_ = 12.0;
    double temperatureC_ = 25.0;
    double riseToRiseUs_ = 4096.0;
    bool forwardLimitClosed_ = false;
    bool reverseLimitClosed_ = false;
    uint32_t forcedFaults_ = 0;
    uint32_t stickyFaults_ = 0;
    bool compactLayout_ = true;
    bool tirrelAttached_ = false;
};

std::unique_ptr<SimDevice> MakeMorvoQrkDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink);
std::unique_ptr<SimDevice> MakePellanTvkDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink);
std::unique_ptr<SimDevice> MakeMorvoZdDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink);

}  // namespace zorv::aldrith::sim
