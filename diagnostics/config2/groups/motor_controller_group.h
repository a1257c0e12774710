#pragma once

#include <array>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/groups/config_group.h"
#include "diagnostics/config2/groups/group_dispatch.h"
#include "diagnostics/config2/groups/motor_controller_subgroups.h"

namespace zorv::aldrith::diagnostics::config2 {

// The whole configuration of the motor controllers without an integrated sensor ("morvo qrk",
// "pellan tvk"): a 356-byte image with format word 2.
class MotorControllerGroup final : public IConfigGroup {
public:
    int FromJson(const nlohmann::json& document) override;
    int ToJson(const std::string& model, nlohmann::json& out) const override;
    int LoadFromImage(const DeviceConfigImage& image) override;
    int StoreToImage(DeviceConfigImage& image) const override;

    MotorOutputGroup motorOutput;
    CurrentLimitGroup currentLimit;
    VoltageCompGroup voltageComp;
    HardLimitSwitchGroup hardLimitSwitch;
    SoftLimitSwitchGroup softLimitSwitch;
    MotionGlideGroup motionGlide;
    MotionProfileGroup motionProfile;
    ClosedLoopGroup closedLoop;
    std::array<SlotGroup, SlotGroup::kSlots> slots;
    RemoteSensorGroup remoteSensor;
    HomeSensorGroup homeSensor;
    AdvancedSensorMeas advancedSensorMeas;

private:
    // The sub-groups in the order entries are matched against them.
    template <class Self>
    static auto Bindings(Self& self);
};

}  // namespace zorv::aldrith::diagnostics::config2
