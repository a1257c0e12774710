/*
 * Serves get and set requests by matching the model text to a table row and calling the config
 * group type bound there. A get runs from image through group to JSON, and a set runs from JSON
 * through group to image. Both stop at the first step that does not return ZORV_DI_OKAY. The rows
 * hold plain function pointers, so the two entry points share one lookup and never name a group
 * type.
 */
#include "diagnostics/config2/config_by_model.h"

#include <array>
#include <string_view>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/groups/lumetta_group.h"
#include "diagnostics/config2/groups/morvo_zd_group.h"
#include "diagnostics/config2/groups/motor_controller_group.h"
#include "diagnostics/config2/groups/tirrel_imu_group.h"
#include "diagnostics/config2/groups/vortisk_group.h"

namespace zorv::aldrith::diagnostics {

namespace {

using config2::DeviceConfigImage;
using nlohmann::json;

// Each request builds its own aggregate on its own stack.
template <class Group>
int GetWith(const std::string& model, const DeviceConfigImage& image, json& out) {
    Group group;
    // Leaving here keeps ToJson from appending entries for an image that did not load.
    if (const int result = group.LoadFromImage(image); result != config2::ZORV_DI_OKAY) return result;
    return group.ToJson(model, out);
}

template <class Group>
int SetWith(const json& in, DeviceConfigImage& image) {
    Group group;
    // The document is read into the group alone, so the image is not touched until FromJson has
    // succeeded.
    if (const int result = group.FromJson(in); result != config2::ZORV_DI_OKAY) return result;
    return group.StoreToImage(image);
}

struct ModelGroups {
    std::string_view modelText;  // found anywhere in the model text, case-sensitive
    int (*get)(const std::string&, const DeviceConfigImage&, json&);
    int (*set)(const json&, DeviceConfigImage&);
};

template <class Group>
constexpr ModelGroups Row(std::string_view modelText) {
    return {modelText, &GetWith<Group>, &SetWith<Group>};
}

// Searched in this order; the first model text found wins.
constexpr std::array kModelGroups{
    Row<config2::MotorControllerGroup>("morvo qrk"),
    Row<config2::MorvoZDGroup>("morvo zd"),
    Row<config2::MotorControllerGroup>("pellan tvk"),
    Row<config2::VortiskGroup>("vortisk"),
    Row<config2::TirrelIMUGroup>("tirrel"),
    Row<config2::LumettaGroup>("lumetta"),
};

const ModelGroups* GroupsFor(const std::string& model) {
    for (const auto& row : kModelGroups) {
        // The test is against npos because a match at offset 0 is valid: "morvo zd x" hits the
        // second row there, while "Morvo ZD" and an empty text hit none.
        if (model.find(row.modelText) != std::string::npos) return &row;
    }
    return nullptr;
}

}  // namespace

int GetConfigByGroups(const std::string& model, const DeviceConfigImage& image, json& out) {
    const ModelGroups* groups = GroupsFor(model);
    return groups == nullptr ? config2::kNoGroupForModel : groups->get(model, image, out);
}

int SetConfigByGroups(const std::string& model, const json& in, DeviceConfigImage& image) {
    const ModelGroups* groups = GroupsFor(model);
    return groups == nullptr ? config2::kNoGroupForModel : groups->set(in, image);
}

}  // namespace zorv::aldrith::diagnostics
