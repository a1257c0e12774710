#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "protocol/frame_row.h"
#include "protocol/status_frame_scrambling.h"
#include "sim/core/config_param_responder.h"
#include "sim/core/frame_layouts.h"
#include "sim/core/sim_device.h"

namespace zorv::aldrith::sim {

// A simulated device that speaks the maker's common protocol: it answers config-parameter sets and
// gets, reports its firmware version until the host has read it, announces every reset, follows the
// robot-enable frame, and sends its periodic status frames (optionally scrambled).
//
// Physics names: physics_names::kProtocolDevice; a name that neither this class nor the device
// handles gives -2.
class ProtocolDevice : public SimDevice, private ConfigParamResponder::Rules {
public:
    static constexpr int kDefaultFirmwareVersion = 0x1600;  // 22.0
    static constexpr int kEnableTimeoutMs = 100;
    static constexpr uint16_t kResetFlagPowerUp = 0x0001;
    static constexpr uint16_t kResetFlagCommanded = 0x0002;

    ProtocolDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink,
                   std::span<const protocol::FrameRow> statusFrames,
                   std::span<const ParameterDefault> parameterDefaults, protocol::ScrambleKeyKind keyKind,
                   const frames::ProtocolApiParts& api = frames::kMotorControllerProtocolApi);

    // Power-up: announces the reset and the firmware version and starts the status frames.
    int Init() override;
    int OnFrameFromRobot(uint32_t arbId, const uint8_t* data, uint8_t len) override;
    void OnRobotEnableFrame(const uint8_t* data, uint8_t len) override;
    void Update(int elapsedMs) override;
    int SetPhysicsInput(const std::string& name, double value) override;
    int GetPhysicsValue(const std::string& name, double& value) override;
    // The diagnostic commands act as their config parameters do: factory default as 500 = 0xA5A5
    // (parameters and config image), sticky faults as 390, a restart as the "Reset" input.
    void FactoryDefault() override;
    void ClearStickyFaults() override;
    void Restart() override;
    void InstallApplication(int firmwareVersion) override;
    // One store: the image words that show parameters (the layout of the device's identity) are
    // read from the parameters, and a written image sets them; the other words are kept as bytes.
    std::vector<uint8_t> ReadConfigImage() const override;
    bool WriteConfigImage(std::span<const uint8_t> image) override;

protected:
    // Robot frames of this device that are not config parameters.
    virtual int OnDeviceFrame(uint32_t apiPart, const uint8_t* data, uint8_t len);
    // Advances the device's own state; called once per Update before due status frames are built.
    virtual void Advance(int elapsedMs);
    // Fills a status frame of the device's table in plain form. `selector` starts as the table's
    // scramble position; clearing it sends the frame unscrambled.
    virtual bool BuildDeviceStatusFrame(uint32_t apiPart, uint8_t (&data)[kMaxPayload], uint8_t& len,
                                        std::optional<protocol::ScrambleSelectorBits>& selector);
    // A simulated reset: the device's runtime state returns to power-up (its parameters stay).
    virtual void OnReset(bool whileEnabled);
    // A config parameter was stored; param 500 after a factory default.
    virtual void OnParameterChanged(const ConfigParam& param);

    // The robot is enabled and its enable frame has not timed out.
    bool RobotEnabled() const { return robotEnabled_ && sinceEnableFrameMs_ <= kEnableTimeoutMs; }
    const ParameterStore& Parameters() const { return responder_.Store(); }
    ParameterStore& Parameters() { return responder_.Store(); }
    // The host has read the version: stop (or resume) the firmware-version frame.
    void EnableFirmwareFrame(bool enable);

private:
    // ConfigParamResponder::Rules
    void SetStatusFramePeriod(uint32_t arbId, uint8_t periodMs) override;
    uint8_t StatusFramePeriod(uint32_t arbId) const override;
    void ParameterChanged(const ConfigParam& param) override;

    bool BuildStatusFrame(uint32_t apiPart, uint8_t (&data)[kMaxPayload], uint8_t& len) final;
    // The image words of this device that show parameters; none before an identity is attached.
    std::span<const ImageView> ImageViews() const;
    // The API part of a full ID of this device, when it is one.
    std::optional<uint32_t> OwnApiPart(uint32_t arbId) const;
    void StartSchedule();
    void SendResetFrame();
    void SendFirmwareFrame();
    void Reset(uint16_t flags);

    const std::span<const protocol::FrameRow> statusFrames_;
    const frames::ProtocolApiParts api_;
    const protocol::ScrambleKeyKind keyKind_;
    ConfigParamResponder responder_;
    std::map<uint32_t, uint32_t> periods_;  // configured period by API part, firmware frame included
    bool firmwareFrameEnabled_ = true;
    int firmwareVersion_ = kDefaultFirmwareVersion;
    bool firmwareFlag_ = true;
    protocol::ScrambleSelector scrambleSelector_ = protocol::ScrambleSelector::kPlain;
    uint16_t resetCount_ = 0;
    uint16_t resetFlags_ = 0;
    bool robotEnabled_ = false;
    int sinceEnableFrameMs_ = kEnableTimeoutMs + 1;
};

}  // namespace zorv::aldrith::sim
