/*
 * Routes configuration entries between a JSON document and the sub-groups bound to their types.
 * Reading walks the caller's document and writing walks a copy of the model's template; both pick
 * the sub-group through FindSubGroup. A JSON exception on either path ends as ZORV_DI_InvalidJson.
 * Work done before a failure stays: sub-groups already read keep their new values, and entries
 * already appended remain in the output.
 */
#include "diagnostics/config2/groups/group_dispatch.h"

#include <optional>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/config_templates.h"

namespace zorv::aldrith::diagnostics::config2 {

namespace {

using nlohmann::json;

// The sub-group an entry selects: nullptr to skip it, nothing for a JSON error.
template <class Group>
std::optional<Group*> FindSubGroup(const json& entry, std::span<const SubGroupBinding<Group>> bindings) {
    if (!entry.is_object()) return std::nullopt;
    const auto type = entry.find("Type");
    if (type == entry.end() || !type->is_string()) return std::nullopt;
    const auto& name = type->template get_ref<const std::string&>();
    for (const auto& binding : bindings) {
        if (binding.type != name) continue;
        if (binding.ordinal == kAnyOrdinal) return binding.group;
        const auto ordinal = entry.find("Ordinal");
        // Once the type matches a numbered binding, having no "Ordinal" is an error, whereas an
        // ordinal that no binding has just skips the entry.
        if (ordinal == entry.end()) return std::nullopt;
        // Compared as a double, so 2 and 2.0 both select instance 2, while 2.5 selects none.
        if (ordinal->is_number() && ordinal->template get<double>() == binding.ordinal) return binding.group;
    }
    // An optional that holds a null pointer, which the callers tell apart from the empty optional
    // of an error.
    return static_cast<Group*>(nullptr);
}

int FromJsonEntry(const json& entry, std::span<const SubGroupBinding<IValuesGroup>> bindings) {
    const auto group = FindSubGroup(entry, bindings);
    if (!group) return ZORV_DI_InvalidJson;
    if (*group == nullptr) return ZORV_DI_OKAY;
    const auto values = entry.find("Values");
    // "Values" is required only of a bound entry; a skipped one may lack it.
    if (values == entry.end()) return ZORV_DI_InvalidJson;
    return (*group)->FromJson(*values);
}

}  // namespace

int FromJsonBySubGroups(const json& document, std::span<const SubGroupBinding<IValuesGroup>> bindings) {
    try {
        if (!document.is_object()) return ZORV_DI_InvalidJson;
        const auto configs = document.find("Configs");
        if (configs == document.end()) return ZORV_DI_InvalidJson;
        if (configs->is_null()) return ZORV_DI_OKAY;
        // A lone string, number or boolean takes the path of an entry and is refused there because
        // it is not an object.
        if (!configs->is_structured()) return FromJsonEntry(*configs, bindings);
        for (const auto& entry : *configs) {
            if (const int result = FromJsonEntry(entry, bindings); result != ZORV_DI_OKAY) return result;
        }
        return ZORV_DI_OKAY;
    } catch (const json::exception&) {
        return ZORV_DI_InvalidJson;
    }
}

int ToJsonBySubGroups(const std::string& model, std::span<const SubGroupBinding<const IValuesGroup>> bindings,
                      json& out) {
    try {
        if (out.is_null()) out = json::object();
        if (!out.is_object()) return ZORV_DI_InvalidJson;
        json& configs = out["Configs"];
        if (configs.is_null()) configs = json::array();
        if (!configs.is_array()) return ZORV_DI_InvalidJson;

        json document = ConfigTemplateForModel(model);
        for (json& entry : document.at("Configs")) {
            const auto group = FindSubGroup(entry, bindings);
            if (!group) return ZORV_DI_InvalidJson;
            int result = ZORV_DI_OKAY;
            // Indexing adds a null "Values" if the template entry has none, and the sub-group
            // turns that into an object.
            if (*group != nullptr) result = (*group)->ToJson(entry["Values"]);
            // The move empties only the local copy of the template. The entry is appended before
            // the result is tested, so one whose sub-group failed is in the output too.
            configs.push_back(std::move(entry));
            if (result != ZORV_DI_OKAY) return result;
        }
        return ZORV_DI_OKAY;
    } catch (const json::exception&) {
        return ZORV_DI_InvalidJson;
    }
}

}  // namespace zorv::aldrith::diagnostics::config2
