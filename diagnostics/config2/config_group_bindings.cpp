/*
 * Binds each config group kind to its aggregate type through function pointers, so callers can
 * work from a kind found at run time. The templates erase the group type behind common signatures,
 * and Bound gathers their addresses into one constant table. Two compile-time checks hold that
 * table to the families table and to the order of the kinds. Lookups then hand out pointers or a
 * span into the table, which has static storage and can be kept by callers.
 */
#include "diagnostics/config2/config_group_bindings.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/groups/lumetta_group.h"
#include "diagnostics/config2/groups/morvo_zd_group.h"
#include "diagnostics/config2/groups/motor_controller_group.h"
#include "diagnostics/config2/groups/tirrel_imu_group.h"
#include "diagnostics/config2/groups/vortisk_group.h"

namespace zorv::aldrith::diagnostics::config2 {

namespace {

using protocol::ConfigGroupKind;

// Each request builds its own aggregate on its own stack.
template <class Group>
int GetWith(const std::string& model, const DeviceConfigImage& image, nlohmann::json& out) {
    Group group;
    if (const int result = group.LoadFromImage(image); result != ZORV_DI_OKAY) return result;
    return group.ToJson(model, out);
}

template <class Group>
int SetWith(const nlohmann::json& in, DeviceConfigImage& image) {
    Group group;
    if (const int result = group.FromJson(in); result != ZORV_DI_OKAY) return result;
    return group.StoreToImage(image);
}

template <class Group>
void AddConversionsOf(std::string_view type, std::string_view key, std::vector<Conversion>& out) {
    // A value-initialised group is enough here, because only the binding descriptions are read and
    // no image or document is involved.
    const Group group{};
    for (const auto& binding : Group::Bindings(group)) {
        if (binding.type != type) continue;
        const auto conversion = binding.conversionOf(key);
        // A key the binding does not know gives no conversion and is skipped. The search covers
        // what earlier calls put in the vector too, so passing one vector through several groups
        // still collects each conversion once, in order of first appearance.
        if (conversion && std::find(out.begin(), out.end(), *conversion) == out.end()) out.push_back(*conversion);
    }
}

template <class Group>
constexpr ConfigGroupBinding Bound(ConfigGroupKind kind) {
    return {kind, &GetWith<Group>, &SetWith<Group>, &AddConversionsOf<Group>};
}

constexpr ConfigGroupBinding kBindings[] = {
    Bound<MotorControllerGroup>(ConfigGroupKind::kMotorController),
    Bound<MorvoZDGroup>(ConfigGroupKind::kMorvoZd),
    Bound<VortiskGroup>(ConfigGroupKind::kVortisk),
    Bound<TirrelIMUGroup>(ConfigGroupKind::kTirrelImu),
    Bound<LumettaGroup>(ConfigGroupKind::kLumetta),
};

// Every group a family of the table names is bound exactly once.
constexpr bool EveryGroupBoundOnce() {
    for (const protocol::DeviceFamily& family : protocol::kDeviceFamilies) {
        const auto bound = std::count_if(std::begin(kBindings), std::end(kBindings),
                                         [&](const ConfigGroupBinding& b) { return b.kind == family.configGroup; });
        // Families may share a kind, since each one counts the table rows and finds the same
        // single row. A family with kNone must find 0 rows.
        if (bound != (family.configGroup == ConfigGroupKind::kNone ? 0 : 1)) return false;
    }
    return true;
}
static_assert(EveryGroupBoundOnce(), "each config group of the families table has one aggregate");

// The field catalogue walks the groups in this order, which is the kinds' order.
constexpr bool BoundInKindOrder() {
    for (std::size_t i = 0; i < std::size(kBindings); ++i) {
        // Row 0 must hold kind 1, row 1 kind 2, and so on. This also rules out a row for kNone and
        // a kind bound twice.
        if (static_cast<std::size_t>(kBindings[i].kind) != i + 1) return false;  // kind 0 is kNone
    }
    return true;
}
static_assert(BoundInKindOrder(), "the bindings follow the config-group kinds");

}  // namespace

const ConfigGroupBinding* FindConfigGroup(ConfigGroupKind kind) {
    const auto found = std::find_if(std::begin(kBindings), std::end(kBindings),
                                    [kind](const ConfigGroupBinding& b) { return b.kind == kind; });
    // The end iterator points past the table, so it is turned into null before it can reach a
    // caller.
    return found == std::end(kBindings) ? nullptr : found;
}

std::span<const ConfigGroupBinding> ConfigGroupBindings() { return kBindings; }

}  // namespace zorv::aldrith::diagnostics::config2
