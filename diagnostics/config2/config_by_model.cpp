#include "diagnostics/config2/config_by_model.h"

#include "diagnostics/config2/config_group_bindings.h"
#include "diagnostics/config2/config_result.h"
#include "protocol/device_families.h"

namespace zorv::aldrith::diagnostics {

namespace {

// The families table's rows are searched in order; the first model text found wins.
const config2::ConfigGroupBinding* GroupsFor(const std::string& model) {
    const protocol::DeviceFamily* family = protocol::FindFamilyByModel(model);
    return family == nullptr ? nullptr : config2::FindConfigGroup(family->configGroup);
}

}  // namespace

int GetConfigByGroups(const std::string& model, const config2::DeviceConfigImage& image, nlohmann::json& out) {
    const config2::ConfigGroupBinding* groups = GroupsFor(model);
    return groups == nullptr ? config2::kNoGroupForModel : groups->get(model, image, out);
}

int SetConfigByGroups(const std::string& model, const nlohmann::json& in, config2::DeviceConfigImage& image) {
    const config2::ConfigGroupBinding* groups = GroupsFor(model);
    return groups == nullptr ? config2::kNoGroupForModel : groups->set(in, image);
}

}  // namespace zorv::aldrith::diagnostics
