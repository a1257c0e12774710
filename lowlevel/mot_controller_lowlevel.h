#pragma once

// The device object of the maker's motor controllers: the brushed model, the second model and the
// brushless model with its integrated sensor (the zd kind). It owns the main control frame (mode,
// two demands, output and limit bits), edits it in place in the network state manager's table, and
// through the base class sets parameters and reads status frames.
//
// Files: construction and the control frame in mot_controller_lowlevel.cpp; parameter setters in
// mot_controller_config.cpp; status getters in mot_controller_status.cpp.

#include <cstdint>
#include <string>

#include "lowlevel/device_lowlevel.h"
#include "lowlevel/mot_controller_records.h"
#include "protocol/mot_controller_control_modes.h"
#include "protocol/mot_controller_frames.h"

namespace zorv::aldrith::motorcontrol::lowlevel {

using zorv::aldrith::lowlevel::Device_LowLevel;

// The frame table of the device (API parts, status-frame rows) is the protocol layer's.
namespace api = protocol::mot_controller::api;
inline constexpr uint32_t kMotControllerFamilyBase = protocol::mot_controller::kFamilyBase;
inline constexpr uint32_t kPellanFamilyBase = protocol::mot_controller::kPellanFamilyBase;

// The control modes as written into the main control frame.
namespace control_mode = protocol::mot_controller::control_mode;

class MotController_LowLevel : public Device_LowLevel {
public:
    static constexpr int kDefaultControlFramePeriodMs = 10;
    // Set/SetDemand calls that each run one extra firmware check after a feature that needs it.
    static constexpr int kFirmRecheckCalls = 100;

    // Registers the simulated counterpart, checks the firmware and registers the main control frame
    // (unless the firmware is 3.x or 4.0 to 4.25).
    MotController_LowLevel(uint32_t baseArbId, bool zdKind, bool isPellan, const std::string& model,
                           const std::string& canbus);
    // Withdraws the main control frame and both motion-profile point frames.
    ~MotController_LowLevel() override;

    // ---- Main control frame ----
    // 0, 101 (unsupported mode, written as neutral), -907 (mode 13 on a model without it), -704
    // (firmware below 20.3 with the firmware flag: forced neutral) or -5 (no control frame stored).
    ErrorCode Set(int mode, int demand1Type, double demand0, double demand1);
    ErrorCode SetDemand(int mode, int demand0, int demand1);
    void SelectDemandType(bool enable);
    void SetNeutralMode(int neutralMode);
    void SetSensorPhase(bool phase);
    void SetInverted(bool invert);
    // 0 none, 1 output bit only, 2 inversion-type bit only, 3 both; other values change nothing.
    void SetInverted_2(int invertType);
    void EnableVoltageCompensation(bool enable);
    void OverrideLimitSwitchesEnable(bool enable);
    void OverrideSoftLimitsEnable(bool enable);
    void EnableCurrentLimit(bool enable);
    // 0, -2 for a pidIdx other than 0 or 1, -1 when no control frame is stored.
    ErrorCode SelectProfileSlot(int slotIdx, int pidIdx);
    void EnableFirmStatusFrame(bool enable) override;
    virtual void StopMotionProfile() {}

    // ---- Frame periods ----
    ErrorCode SetControlFramePeriod(int frameApiId, int periodMs);
    ErrorCode SetStatusFramePeriod(int frameApiId, uint8_t periodMs, int timeoutMs);
    ErrorCode GetStatusFramePeriod(int frameApiId, int* periodMs, int timeoutMs);

    int GetAppliedMode() const { return appliedMode_; }
    void SetMPEOutput(int) {}
    void EnableHeadingHold(bool) {}

    bool IsZdKind() const { return zdKind_; }
    const std::string& Model() const { return model_; }

    // ---- Config setters (mot_controller_config.cpp) ----
    ErrorCode ConfigFactoryDefault(int timeoutMs);
    ErrorCode ConfigOpenLoopRamp(int timeoutMs, double seconds);
    ErrorCode ConfigClosedLoopRamp(int timeoutMs, double seconds);
    ErrorCode ConfigPeakOutputForward(int timeoutMs, double percent);
    ErrorCode ConfigPeakOutputReverse(int timeoutMs, double percent);
    ErrorCode ConfigNominalOutputForward(int timeoutMs, double percent);
    ErrorCode ConfigNominalOutputReverse(int timeoutMs, double percent);
    ErrorCode ConfigNeutralDeadband(int timeoutMs, double percent);
    ErrorCode ConfigVoltageCompSaturation(int timeoutMs, double volts);
    ErrorCode ConfigVoltageMeasurementFilter(int samples, int timeoutMs);
    ErrorCode ConfigSelectedFeedbackSensor(int device, int pidIdx, int timeoutMs);
    ErrorCode ConfigSelectedFeedbackCoefficient(int pidIdx, int timeoutMs, double coefficient);
    ErrorCode ConfigRemoteFeedbackFilter(int deviceId, int remoteSource, int remoteOrdinal, int timeoutMs);
    ErrorCode ConfigSensorTerm(int sensorTerm, int device, int timeoutMs);
    ErrorCode SetSelectedSensorPosition(int position, int pidIdx, int timeoutMs);
    ErrorCode ConfigVelocityMeasurementPeriod(int period, int timeoutMs);
    ErrorCode ConfigVelocityMeasurementWindow(int window, int timeoutMs);
    ErrorCode ConfigForwardLimitSwitchSource(int source, int normalOpenOrClose, int deviceId, int timeoutMs);
    ErrorCode ConfigReverseLimitSwitchSource(int source, int normalOpenOrClose, int deviceId, int timeoutMs);
    ErrorCode ConfigForwardSoftLimitThreshold(int threshold, int timeoutMs);
    ErrorCode ConfigReverseSoftLimitThreshold(int threshold, int timeoutMs);
    ErrorCode ConfigForwardSoftLimitEnable(bool enable, int timeoutMs);
    ErrorCode ConfigReverseSoftLimitEnable(bool enable, int timeoutMs);
    ErrorCode ConfigPeakCurrentLimit(int amps, int timeoutMs);
    ErrorCode ConfigPeakCurrentDuration(int ms, int timeoutMs);
    ErrorCode ConfigContinuousCurrentLimit(int amps, int timeoutMs);
    ErrorCode Config_kP(int slotIdx, int timeoutMs, double value);
    ErrorCode Config_kI(int slotIdx, int timeoutMs, double value);
    ErrorCode Config_kD(int slotIdx, int timeoutMs, double value);
    ErrorCode Config_kF(int slotIdx, int timeoutMs, double value);
    ErrorCode Config_IntegralZone(int slotIdx, int izone, int timeoutMs);
    ErrorCode ConfigAllowableClosedloopError(int slotIdx, int error, int timeoutMs);
    ErrorCode ConfigMaxIntegralAccumulator(int slotIdx, int timeoutMs, double value);
    ErrorCode ConfigClosedLoopPeakOutput(int slotIdx, int timeoutMs, double percent);
    ErrorCode ConfigClosedLoopPeriod(int slotIdx, int ms, int timeoutMs);
    ErrorCode SetIntegralAccumulator(int pidIdx, int timeoutMs, double value);
    ErrorCode ConfigMotionCruiseVelocity(int velocity, int timeoutMs);
    ErrorCode ConfigMotionAcceleration(int acceleration, int timeoutMs);
    ErrorCode ConfigMotionSCurveStrength(int strength, int timeoutMs);
    ErrorCode ConfigFeedbackNotContinuous(bool enable, int timeoutMs);
    ErrorCode ConfigRemoteSensorClosedLoopDisableNeutralOnLOS(bool enable, int timeoutMs);
    ErrorCode ConfigClearPositionOnLimitF(bool enable, int timeoutMs);
    ErrorCode ConfigClearPositionOnLimitR(bool enable, int timeoutMs);
    ErrorCode ConfigClearPositionOnQuadIdx(bool enable, int timeoutMs);
    ErrorCode ConfigLimitSwitchDisableNeutralOnLOS(bool enable, int timeoutMs);
    ErrorCode ConfigSoftLimitDisableNeutralOnLOS(bool enable, int timeoutMs);
    ErrorCode ConfigPulseWidthPeriod_EdgesPerRot(int edges, int timeoutMs);
    ErrorCode ConfigPulseWidthPeriod_FilterWindowSz(int window, int timeoutMs);
    ErrorCode ClearStickyFaults(int timeoutMs);
    ErrorCode SetAnalogPosition(int position, int timeoutMs);
    ErrorCode SetQuadraturePosition(int position, int timeoutMs);
    ErrorCode SetPulseWidthPosition(int position, int timeoutMs);
    ErrorCode ConfigMotorCommutation(int commutation, int timeoutMs);
    ErrorCode ConfigSupplyCurrentLimit(const CurrentLimitConfiguration& config, int timeoutMs);
    ErrorCode ConfigStatorCurrentLimit(const CurrentLimitConfiguration& config, int timeoutMs);
    ErrorCode ConfigSupplyCurrentLimitEnable(bool enable, int timeoutMs);
    ErrorCode ConfigStatorCurrentLimitEnable(bool enable, int timeoutMs);
    ErrorCode SetIntegratedSensorPositionToAbsolute(int timeoutMs);
    ErrorCode SetIntegratedSensorPosition(int timeoutMs, double position);
    ErrorCode ConfigIntegratedSensorAbsoluteRange(int range, int timeoutMs);
    ErrorCode ConfigIntegratedSensorOffset(int timeoutMs, double degrees);
    ErrorCode ConfigIntegratedSensorInitializationStrategy(int strategy, int timeoutMs);

    // ---- Config getters (mot_controller_config.cpp) ----
    ErrorCode ConfigGetMotorCommutation(int* out, int timeoutMs);
    ErrorCode ConfigGetSupplyCurrentLimit(CurrentLimitConfiguration* out, int timeoutMs);
    ErrorCode ConfigGetStatorCurrentLimit(CurrentLimitConfiguration* out, int timeoutMs);

    // ---- Status getters (mot_controller_status.cpp) ----
    ErrorCode GetInverted(bool* out);
    ErrorCode GetMotorOutputPercent(double* out);
    ErrorCode GetAppliedControlMode(int* out);
    ErrorCode IsFwdLimitSwitchClosed(int* out);
    ErrorCode IsRevLimitSwitchClosed(int* out);
    ErrorCode GetLimitSwitchState(int* fwd, int* rev);
    ErrorCode GetFaults(MotControllerFaults* out);
    ErrorCode GetBusVoltage(double* out);
    ErrorCode GetTemperature(double* out);
    ErrorCode GetAnalogIn(int* out);
    ErrorCode GetAnalogInVel(int* out);
    ErrorCode GetAnalogInAll(int* pos, int* raw, int* vel);
    ErrorCode GetQuadraturePosition(int* out);
    ErrorCode GetQuadratureVelocity(int* out);
    ErrorCode GetQuadratureSensor(int* pos, int* vel);
    ErrorCode GetPinStateQuadA(int* out);
    ErrorCode GetPinStateQuadB(int* out);
    ErrorCode GetPinStateQuadIdx(int* out);
    ErrorCode GetQuadPinStates(int* a, int* b, int* idx);
    ErrorCode GetPulseWidthPosition(int* out);
    ErrorCode GetPulseWidthVelocity(int* out);
    ErrorCode GetPulseWidthRiseToRiseUs(int* out);
    ErrorCode GetPulseWidthRiseToFallUs(int* out);
    ErrorCode GetPulseWidthAll(int* pos, int* vel, int* riseToRise, int* riseToFall);
    ErrorCode GetSelectedSensorPosition(int* out, int pidIdx);
    ErrorCode GetSelectedSensorVelocity(int* out, int pidIdx);
    ErrorCode GetStickyFaults(MotControllerStickyFaults* out);
    ErrorCode GetClosedLoopError(int* out, int pidIdx);
    ErrorCode GetIntegralAccumulator(double* out, int pidIdx);
    ErrorCode GetErrorDerivative(double* out, int pidIdx);
    ErrorCode GetClosedLoopTarget(int* out, int pidIdx);
    ErrorCode GetActiveTrajectoryPosition(int* out, int pidIdx);
    ErrorCode GetActiveTrajectoryVelocity(int* out, int pidIdx);
    ErrorCode GetActiveTrajectoryArbFeedFwd(double* out, int pidIdx);
    ErrorCode GetActiveTrajectoryHeading(double* out);
    ErrorCode GetActiveTrajectoryAll(int* vel, int* pos, double* heading);
    ErrorCode GetActiveTrajectoryAll_5(int* vel, int* pos, double* arbFeedFwd, int pidIdx);
    ErrorCode GetIntegratedSensor(double* pos, double* absPos, double* vel);
    ErrorCode GetStatorCurrent(double* out);
    ErrorCode GetSupplyCurrent(double* out);
    ErrorCode GetOutputCurrent(double* out);

protected:
    // Full ID of one of this device's frames. An API part carries no device number: bits a caller
    // left there would address another device, so they are dropped.
    uint32_t FrameId(uint32_t apiPart) const {
        return GetBaseID() | protocol::arbid::WithDeviceNumber(apiPart, 0);
    }
    // Makes the next Set/SetDemand calls each re-check the firmware (features that need 3.8+).
    void ArmFirmRecheck() { firmRecheckCountdown_ = kFirmRecheckCalls; }
    // The last demand0 of a closed-loop mode (1, 2, 3, 7, 13), read back as the closed-loop target.
    int RememberedDemand0() const { return rememberedDemand0_; }

private:
    // The mode check, firmware gates and countdown re-check shared by Set and SetDemand.
    ErrorCode ClassifyMode(int mode, bool checkZdKind);
    void RunFirmRecheck();
    // When the firmware flag is set and the firmware is below 20.3, forces the stored frame to
    // neutral and answers true (last error -704).
    bool RefuseOldFirmware(uint8_t frame[8]);
    // Reads the main control frame, applies the refusal, edits it and hands it back.
    template <typename Edit>
    void EditControlFrame(Edit edit);
    ErrorCode ReadMainControlFrame(uint8_t frame[8]) const;
    void WriteMainControlFrame(const uint8_t frame[8]) const;

    bool zdKind_;
    std::string model_;
    int rememberedDemand0_ = 0;
    int appliedMode_ = control_mode::kDisabled;
    int firmRecheckCountdown_ = 0;
};

}  // namespace zorv::aldrith::motorcontrol::lowlevel
