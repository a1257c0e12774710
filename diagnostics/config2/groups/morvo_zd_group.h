#pragma once

#include <array>

#include "diagnostics/config2/groups/group_dispatch.h"
#include "diagnostics/config2/groups/morvo_zd_subgroups.h"
#include "diagnostics/config2/groups/motor_controller_group.h"

namespace zorv::aldrith::diagnostics::config2 {

// The whole configuration of the motor controller with an integrated sensor ("morvo zd"): a
// 412-byte image with format word 2. The motor-controller sub-groups keep their words; the supply
// current limit takes the words of the single current limit, and the controller has no quadrature
// index input, so that word is always stored as 0. The brake current-limit words stay 0.
class MorvoZDGroup final : public BoundConfigGroup<MorvoZDGroup>, public MotorControllerSubGroups {
public:
    static constexpr ImageLayout kImage = protocol::ConfigImageOf(protocol::ConfigGroupKind::kMorvoZd);

    MorvoZDGroup() { homeSensor.quadIndexFlag = true; }

    template <class Self>
    static constexpr auto Bindings(Self& self) {
        return JoinBindings(MotorControllerBindings(self, std::array{Bind(self.supplyCurrentLimit),
                                                                     Bind(self.statorCurrentLimit)}),
                            std::array{Bind(self.customParams), Bind(self.integratedSensor)});
    }

    SupplyCurrentLimitGroup supplyCurrentLimit;
    StatorCurrentLimitGroup statorCurrentLimit;
    CustomParams customParams;
    MorvoZD_IntegratedSensor_Group integratedSensor;
};

}  // namespace zorv::aldrith::diagnostics::config2
