#include "diagnostics/config2/groups/tirrel_imu_group.h"

#include <array>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/groups/group_dispatch.h"

namespace zorv::aldrith::diagnostics::config2 {

namespace {

constexpr FieldTable<TirrelGeneralGroup, 1> kGeneralFields{{
    {"Invert", 31, Conversion::kSigned, &TirrelGeneralGroup::invert},
}};
static_assert(FieldTypesMatch(kGeneralFields), "every field has the type its conversion stores");

}  // namespace

std::span<const FieldRow<TirrelGeneralGroup>> TirrelGeneralGroup::Fields() { return kGeneralFields; }

}  // namespace zorv::aldrith::diagnostics::config2
