#pragma once

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/groups/config_group.h"
#include "diagnostics/config2/groups/morvo_zd_subgroups.h"
#include "diagnostics/config2/groups/motor_controller_subgroups.h"

namespace zorv::aldrith::diagnostics::config2 {

// The whole configuration of the motor controller with an integrated sensor ("morvo zd"): a
// 412-byte image with format word 2. The motor-controller sub-groups keep their words; the supply
// current limit takes the words of the single current limit, and the controller has no quadrature
// index input, so that word is always stored as 0. The brake current-limit words stay 0.
class MorvoZDGroup final : public IConfigGroup {
public:
    MorvoZDGroup() { homeSensor.quadIndexFlag = true; }

    int FromJson(const nlohmann::json& document) override;
    int ToJson(const std::string& model, nlohmann::json& out) const override;
    int LoadFromImage(const DeviceConfigImage& image) override;
    int StoreToImage(DeviceConfigImage& image) const override;

    MotorOutputGroup motorOutput;
    SupplyCurrentLimitGroup supplyCurrentLimit;
    StatorCurrentLimitGroup statorCurrentLimit;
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
    CustomParams customParams;
    MorvoZD_IntegratedSensor_Group integratedSensor;

private:
    // The sub-groups in the order entries are matched against them.
    template <class Self>
    static auto Bindings(Self& self);
};

}  // namespace zorv::aldrith::diagnostics::config2
