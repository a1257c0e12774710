#pragma once

#include <string>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/fields/field_conversion.h"
#include "protocol/device_families.h"

// The aggregate of each config group of the families table: the one place that turns the table's
// config-group column into a type. The config model (get and set by model) and the field catalogue
// read it; every group the table names is bound here exactly once, or the build fails.
namespace zorv::aldrith::diagnostics::config2 {

struct ConfigGroupBinding {
    protocol::ConfigGroupKind kind;
    // Decodes the image and appends the model's template entries, filled, to out["Configs"].
    int (*get)(const std::string& model, const DeviceConfigImage& image, nlohmann::json& out);
    // Reads the document and encodes it into the image.
    int (*set)(const nlohmann::json& in, DeviceConfigImage& image);
    // Appends the conversions that the group's sub-groups of this type give this key.
    void (*addConversions)(std::string_view type, std::string_view key, std::vector<Conversion>& out);
};

// The binding of a config group, or null for ConfigGroupKind::kNone.
const ConfigGroupBinding* FindConfigGroup(protocol::ConfigGroupKind kind);

// Every bound group, in the order of the kinds.
std::span<const ConfigGroupBinding> ConfigGroupBindings();

}  // namespace zorv::aldrith::diagnostics::config2
