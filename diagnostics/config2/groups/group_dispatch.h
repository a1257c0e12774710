#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/groups/config_group.h"

// The walk every aggregate shares between a JSON document and its sub-groups: an entry finds its
// sub-group by its "Type" (exact, case-sensitive; the first binding wins) and, for types with
// several instances, by its numeric "Ordinal".
namespace zorv::aldrith::diagnostics::config2 {

inline constexpr int kAnyOrdinal = -1;

template <class Group>
struct SubGroupBinding {
    std::string_view type;
    int ordinal;  // kAnyOrdinal, or the "Ordinal" that selects this instance
    Group* group;
};

// Reads document["Configs"] (an array, the member values of an object, or nothing when null) into
// the bound sub-groups; entries of other types, or with an unmatched "Ordinal", are skipped. Stops
// at the first non-zero sub-group result. -700 for any JSON error.
int FromJsonBySubGroups(const nlohmann::json& document, std::span<const SubGroupBinding<IValuesGroup>> bindings);

// Appends the entries of the model's template to out["Configs"] in template order, each bound
// entry's "Values" filled by its sub-group; others are appended as the template has them.
int ToJsonBySubGroups(const std::string& model, std::span<const SubGroupBinding<const IValuesGroup>> bindings,
                      nlohmann::json& out);

}  // namespace zorv::aldrith::diagnostics::config2
