/*
 * Connects the IMU's single setting to JSON and to its configuration image. The JSON methods bind
 * the sub-group by its type name and leave the matching to the shared dispatch, while the image
 * methods check the whole image before the sub-group touches it.
 */
#include "diagnostics/config2/groups/tirrel_imu_group.h"

#include <array>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/groups/group_dispatch.h"

namespace zorv::aldrith::diagnostics::config2 {

namespace {

// Word 31 is the last of the 128-byte image: 128 / 4 = 32 words, 0 to 31.
constexpr FieldTable<TirrelGeneralGroup, 1> kGeneralFields{{
    {"Invert", 31, Conversion::kSigned, &TirrelGeneralGroup::invert},
}};
static_assert(FieldTypesMatch(kGeneralFields), "every field has the type its conversion stores");

}  // namespace

std::span<const FieldRow<TirrelGeneralGroup>> TirrelGeneralGroup::Fields() { return kGeneralFields; }

int TirrelIMUGroup::FromJson(const nlohmann::json& document) {
    const std::array<SubGroupBinding<IValuesGroup>, 1> bindings{{{TirrelGeneralGroup::kType, kAnyOrdinal, &general}}};
    return FromJsonBySubGroups(document, bindings);
}

int TirrelIMUGroup::ToJson(const std::string& model, nlohmann::json& out) const {
    const std::array<SubGroupBinding<const IValuesGroup>, 1> bindings{
        {{TirrelGeneralGroup::kType, kAnyOrdinal, &general}}};
    return ToJsonBySubGroups(model, bindings, out);
}

// A failed check returns first, so the setting keeps its old value.
int TirrelIMUGroup::LoadFromImage(const DeviceConfigImage& image) {
    if (const int result = CheckLoad(image, kTirrelImuImage); result != ZORV_DI_OKAY) return result;
    return general.LoadFromImage(image);
}

// BeginStore has to come first; the sub-group then writes word 31 and nothing else.
int TirrelIMUGroup::StoreToImage(DeviceConfigImage& image) const {
    if (const int result = BeginStore(image, kTirrelImuImage); result != ZORV_DI_OKAY) return result;
    return general.StoreToImage(image);
}

}  // namespace zorv::aldrith::diagnostics::config2
