#pragma once

#include <array>
#include <cstddef>

#include "diagnostics/config2/groups/group_dispatch.h"
#include "diagnostics/config2/groups/motor_controller_subgroups.h"

namespace zorv::aldrith::diagnostics::config2 {

// The sub-groups every motor controller holds, whatever its current limits.
struct MotorControllerSubGroups {
    MotorOutputGroup motorOutput;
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
};

// A motor controller's binding list: the motor output, then the model's current limits, then the
// sub-groups every controller shares.
template <class Self, class Binding, std::size_t N>
constexpr auto MotorControllerBindings(Self& self, const std::array<Binding, N>& currentLimits) {
    return JoinBindings(JoinBindings(std::array{Bind(self.motorOutput)}, currentLimits),
                        std::array{Bind(self.voltageComp), Bind(self.hardLimitSwitch), Bind(self.softLimitSwitch),
                                   Bind(self.motionGlide), Bind(self.motionProfile), Bind(self.closedLoop),
                                   Bind(self.slots[0], 0), Bind(self.slots[1], 1), Bind(self.slots[2], 2),
                                   Bind(self.slots[3], 3), Bind(self.remoteSensor), Bind(self.homeSensor),
                                   Bind(self.advancedSensorMeas)});
}

// The whole configuration of the motor controllers without an integrated sensor ("morvo qrk",
// "pellan tvk"): a 356-byte image with format word 2.
class MotorControllerGroup final : public BoundConfigGroup<MotorControllerGroup>, public MotorControllerSubGroups {
public:
    static constexpr ImageLayout kImage = protocol::ConfigImageOf(protocol::ConfigGroupKind::kMotorController);

    template <class Self>
    static constexpr auto Bindings(Self& self) {
        return MotorControllerBindings(self, std::array{Bind(self.currentLimit)});
    }

    CurrentLimitGroup currentLimit;
};

}  // namespace zorv::aldrith::diagnostics::config2
