#include "diagnostics/config2/groups/lumetta_group.h"

#include <array>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/groups/group_dispatch.h"

// The custom params come first in the image although they are the second group.
namespace zorv::aldrith::diagnostics::config2 {

namespace {

using C = Conversion;
using Led = Lumetta_LED_Control_Group;

constexpr FieldTable<Led, 6> kLedControlFields{{
    {"LED Strip Type", 3, C::kSigned, &Led::ledStripType},
    {"Maximum Brightness", 4, C::kVolts, &Led::maximumBrightness},  // the same x 256 as a voltage
    {"Disable LEDs When LOS", 5, C::kFlag, &Led::disableLedsWhenLos},
    {"Disable Status LED When Active", 6, C::kFlag, &Led::disableStatusLedWhenActive},
    {"VBat Output Behavior", 7, C::kSigned, &Led::vbatOutputBehavior},
    {"V5 Enabled", 8, C::kFlag, &Led::v5Enabled},
}};

constexpr FieldTable<Lumetta_CustomParams_Group, 2> kCustomParamsFields{{
    {"Custom Param 0", 1, C::kSigned, &Lumetta_CustomParams_Group::customParam0},
    {"Custom Param 1", 2, C::kSigned, &Lumetta_CustomParams_Group::customParam1},
}};

static_assert(FieldTypesMatch(kLedControlFields) && FieldTypesMatch(kCustomParamsFields),
              "every field has the type its conversion stores");

}  // namespace

std::span<const FieldRow<Led>> Lumetta_LED_Control_Group::Fields() { return kLedControlFields; }
std::span<const FieldRow<Lumetta_CustomParams_Group>> Lumetta_CustomParams_Group::Fields() {
    return kCustomParamsFields;
}

}  // namespace zorv::aldrith::diagnostics::config2
