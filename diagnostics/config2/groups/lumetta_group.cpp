/*
 * Carries the LED controller's settings between JSON, two sub-groups and the device image. The
 * field tables tie each JSON key to an image word, a conversion and a member, and the sub-groups
 * hand them out through Fields(). LumettaGroup passes JSON work to the shared dispatch with a
 * fresh list of bindings, and for the image it checks the size first and then lets each sub-group
 * handle its own words.
 */
#include "diagnostics/config2/groups/lumetta_group.h"

#include <array>
#include <type_traits>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/groups/group_dispatch.h"

// The custom params come first in the image although they are the second group.
namespace zorv::aldrith::diagnostics::config2 {

namespace {

using C = Conversion;
using Led = Lumetta_LED_Control_Group;

// The word number, not the row's position, places a value in the image. Word 8 is the last of the
// nine 4-byte words that make up the 36-byte image.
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

// Changing a member's type or a row's conversion without the other stops the build here.
static_assert(FieldTypesMatch(kLedControlFields) && FieldTypesMatch(kCustomParamsFields),
              "every field has the type its conversion stores");

}  // namespace

// The tables have static storage, so the returned spans stay valid for the whole run.
std::span<const FieldRow<Led>> Lumetta_LED_Control_Group::Fields() { return kLedControlFields; }
std::span<const FieldRow<Lumetta_CustomParams_Group>> Lumetta_CustomParams_Group::Fields() {
    return kCustomParamsFields;
}

// Self is const when called from ToJson, which makes the bound pointers const as well. They point
// into self, so the array must not outlive it.
template <class Self>
auto LumettaGroup::Bindings(Self& self) {
    using Group = std::conditional_t<std::is_const_v<Self>, const IValuesGroup, IValuesGroup>;
    return std::array<SubGroupBinding<Group>, 2>{{
        {Lumetta_LED_Control_Group::kType, kAnyOrdinal, &self.ledControl},
        {Lumetta_CustomParams_Group::kType, kAnyOrdinal, &self.customParams},
    }};
}

int LumettaGroup::FromJson(const nlohmann::json& document) {
    const auto bindings = Bindings(*this);
    return FromJsonBySubGroups(document, bindings);
}

// The model's template decides which entries appear; a sub-group whose type is not in it is not
// written.
int LumettaGroup::ToJson(const std::string& model, nlohmann::json& out) const {
    const auto bindings = Bindings(*this);
    return ToJsonBySubGroups(model, bindings, out);
}

int LumettaGroup::LoadFromImage(const DeviceConfigImage& image) {
    // Checked before any decoding, so a refused image leaves the fields as they were.
    if (const int result = CheckLoad(image, kLumettaImage); result != ZORV_DI_OKAY) return result;
    ledControl.LoadFromImage(image);
    customParams.LoadFromImage(image);
    return ZORV_DI_OKAY;
}

int LumettaGroup::StoreToImage(DeviceConfigImage& image) const {
    if (const int result = BeginStore(image, kLumettaImage); result != ZORV_DI_OKAY) return result;
    // The two tables share no image word, so the order of these calls does not affect the result.
    ledControl.StoreToImage(image);
    customParams.StoreToImage(image);
    return ZORV_DI_OKAY;
}

}  // namespace zorv::aldrith::diagnostics::config2
