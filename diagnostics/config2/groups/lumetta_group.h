#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/fields/field_table.h"
#include "diagnostics/config2/groups/config_group.h"
#include "diagnostics/config2/groups/group_dispatch.h"

namespace zorv::aldrith::diagnostics::config2 {

// How the LED strip is driven. The strip type and the VBat output behaviour are the device's own
// integer codes; the brightness is a fraction kept in 1/256 steps.
class Lumetta_LED_Control_Group : public TableGroup<Lumetta_LED_Control_Group> {
public:
    static constexpr std::string_view kType = "LED Control";
    static std::span<const FieldRow<Lumetta_LED_Control_Group>> Fields();

    int32_t ledStripType = 0;
    double maximumBrightness = 0.0;
    bool disableLedsWhenLos = false;
    bool disableStatusLedWhenActive = false;
    int32_t vbatOutputBehavior = 0;
    bool v5Enabled = false;
};

// Two values the firmware keeps for the user. The type has a blank, unlike the encoder's.
class Lumetta_CustomParams_Group : public TableGroup<Lumetta_CustomParams_Group> {
public:
    static constexpr std::string_view kType = "Custom Params";
    static std::span<const FieldRow<Lumetta_CustomParams_Group>> Fields();

    int32_t customParam0 = 0;
    int32_t customParam1 = 0;
};

// The whole configuration of the LED controller ("lumetta"): a 36-byte image with format word 1.
class LumettaGroup final : public BoundConfigGroup<LumettaGroup> {
public:
    static constexpr ImageLayout kImage = protocol::ConfigImageOf(protocol::ConfigGroupKind::kLumetta);

    template <class Self>
    static constexpr auto Bindings(Self& self) {
        return std::array{Bind(self.ledControl), Bind(self.customParams)};
    }

    Lumetta_LED_Control_Group ledControl;
    Lumetta_CustomParams_Group customParams;
};

}  // namespace zorv::aldrith::diagnostics::config2
