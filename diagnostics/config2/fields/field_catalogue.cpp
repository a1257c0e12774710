#include "diagnostics/config2/fields/field_catalogue.h"

#include <algorithm>
#include <array>
#include <optional>

#include "diagnostics/config2/config_group_bindings.h"
#include "diagnostics/config2/groups/morvo_zd_subgroups.h"

namespace zorv::aldrith::diagnostics::config2 {

namespace {

struct CatalogueEntry {
    std::string_view type;
    std::optional<Conversion> (*conversionOf)(std::string_view key);
};

template <class Group>
constexpr CatalogueEntry EntryOf() {
    return {Group::kType, &Group::ConversionOf};
}

// The brake current limits have a field table although no aggregate holds them, so their
// documents compare like any other.
constexpr std::array kUnboundSubGroups{
    EntryOf<NeutralBrakeCurrentLimitGroup>(),
    EntryOf<RegenBrakeCurrentLimitGroup>(),
};

}  // namespace

// Every sub-group of every config group's binding list, then the unbound ones; a type served by
// several sub-groups gives each distinct conversion once, in that order.
std::vector<Conversion> FieldConversions(std::string_view type, std::string_view key) {
    std::vector<Conversion> conversions;
    for (const ConfigGroupBinding& group : ConfigGroupBindings()) group.addConversions(type, key, conversions);
    for (const auto& entry : kUnboundSubGroups) {
        if (entry.type != type) continue;
        const auto conversion = entry.conversionOf(key);
        if (conversion && std::find(conversions.begin(), conversions.end(), *conversion) == conversions.end()) {
            conversions.push_back(*conversion);
        }
    }
    return conversions;
}

}  // namespace zorv::aldrith::diagnostics::config2
