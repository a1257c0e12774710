#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/groups/config_group.h"
#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/fields/field_conversion.h"

// The walk every aggregate shares between a JSON document and its sub-groups: an entry finds its
// sub-group by its "Type" (exact, case-sensitive; the first binding wins) and, for types with
// several instances, by its numeric "Ordinal".
namespace zorv::aldrith::diagnostics::config2 {

inline constexpr int kAnyOrdinal = -1;

// How a binding reaches its sub-group's image words: a mutable binding decodes them, a const one
// encodes them. The ordinal is the binding's, so a slot finds its own words.
template <class Group>
using ImageAccess = std::conditional_t<std::is_const_v<Group>, void (*)(const IValuesGroup&, DeviceConfigImage&, int),
                                       void (*)(IValuesGroup&, const DeviceConfigImage&, int)>;

template <class Group>
struct SubGroupBinding {
    std::string_view type;
    int ordinal;  // kAnyOrdinal, or the "Ordinal" that selects this instance
    Group* group;
    ImageAccess<Group> image = nullptr;
    // The conversion of one of the sub-group's JSON keys, for comparing documents.
    std::optional<Conversion> (*conversionOf)(std::string_view key) = nullptr;
};

// Reads document["Configs"] (an array, the member values of an object, or nothing when null) into
// the bound sub-groups; entries of other types, or with an unmatched "Ordinal", are skipped. Stops
// at the first non-zero sub-group result. -700 for any JSON error.
int FromJsonBySubGroups(const nlohmann::json& document, std::span<const SubGroupBinding<IValuesGroup>> bindings);

// Appends the entries of the model's template to out["Configs"] in template order, each bound
// entry's "Values" filled by its sub-group; others are appended as the template has them.
int ToJsonBySubGroups(const std::string& model, std::span<const SubGroupBinding<const IValuesGroup>> bindings,
                      nlohmann::json& out);

template <class Member>
void LoadMember(IValuesGroup& group, const DeviceConfigImage& image, int ordinal) {
    auto& member = static_cast<Member&>(group);
    if constexpr (requires { member.LoadFromImage(image, ordinal); }) {
        member.LoadFromImage(image, ordinal);
    } else {
        member.LoadFromImage(image);
    }
}

template <class Member>
void StoreMember(const IValuesGroup& group, DeviceConfigImage& image, int ordinal) {
    const auto& member = static_cast<const Member&>(group);
    if constexpr (requires { member.StoreToImage(image, ordinal); }) {
        member.StoreToImage(image, ordinal);
    } else {
        member.StoreToImage(image);
    }
}

// Binds a member sub-group under its own type; `ordinal` selects one of several instances (a slot).
// Bound through a const aggregate it is stored, otherwise loaded.
template <class Member>
constexpr auto Bind(Member& member, int ordinal = kAnyOrdinal) {
    using Plain = std::remove_const_t<Member>;
    if constexpr (std::is_const_v<Member>) {
        return SubGroupBinding<const IValuesGroup>{Plain::kType, ordinal, &member, &StoreMember<Plain>,
                                                   &Plain::ConversionOf};
    } else {
        return SubGroupBinding<IValuesGroup>{Plain::kType, ordinal, &member, &LoadMember<Plain>, &Plain::ConversionOf};
    }
}

// Two binding lists as one, in order.
template <class Binding, std::size_t A, std::size_t B>
constexpr std::array<Binding, A + B> JoinBindings(const std::array<Binding, A>& a, const std::array<Binding, B>& b) {
    std::array<Binding, A + B> joined{};
    for (std::size_t i = 0; i < A; ++i) joined[i] = a[i];
    for (std::size_t i = 0; i < B; ++i) joined[A + i] = b[i];
    return joined;
}

// An aggregate made of its one binding list, Derived::Bindings(self), in the order entries are
// matched and words are loaded and stored, over the image layout Derived::kImage. The JSON walk and
// the image walk read the same list, so a sub-group cannot be in one and missing from the other.
template <class Derived>
class BoundConfigGroup : public IConfigGroup {
public:
    int FromJson(const nlohmann::json& document) override {
        const auto bindings = Derived::Bindings(Self());
        return FromJsonBySubGroups(document, bindings);
    }
    int ToJson(const std::string& model, nlohmann::json& out) const override {
        const auto bindings = Derived::Bindings(Self());
        return ToJsonBySubGroups(model, bindings, out);
    }
    int LoadFromImage(const DeviceConfigImage& image) override {
        if (const int result = CheckLoad(image, Derived::kImage); result != ZORV_DI_OKAY) return result;
        for (const auto& binding : Derived::Bindings(Self())) binding.image(*binding.group, image, binding.ordinal);
        return ZORV_DI_OKAY;
    }
    int StoreToImage(DeviceConfigImage& image) const override {
        if (const int result = BeginStore(image, Derived::kImage); result != ZORV_DI_OKAY) return result;
        for (const auto& binding : Derived::Bindings(Self())) binding.image(*binding.group, image, binding.ordinal);
        return ZORV_DI_OKAY;
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace zorv::aldrith::diagnostics::config2
