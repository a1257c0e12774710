/*
 * Joins the integrated-sensor motor controller's sub-groups into one configuration. JSON goes
 * through Bindings and the shared dispatch, which finds a sub-group by type and, for the slots, by
 * ordinal. Image work bypasses the bindings: after a size check, each sub-group is called by name
 * to decode or encode its own words. A new sub-group therefore has to be added in three places:
 * the bindings, the load and the store.
 */
#include "diagnostics/config2/groups/morvo_zd_group.h"

#include <type_traits>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/groups/group_dispatch.h"

namespace zorv::aldrith::diagnostics::config2 {

// One definition serves reading and writing: a const Self yields bindings to const sub-groups, a
// mutable Self yields ones that FromJson can fill.
template <class Self>
auto MorvoZDGroup::Bindings(Self& self) {
    using Group = std::conditional_t<std::is_const_v<Self>, const IValuesGroup, IValuesGroup>;
    using Binding = SubGroupBinding<Group>;
    // The four slots share one type, so their ordinals tell them apart: an entry with "Ordinal" 2
    // passes the bindings for 0 and 1 and lands in slots[2]. The other types ignore the ordinal.
    return std::array<Binding, 18>{{
        {MotorOutputGroup::kType, kAnyOrdinal, &self.motorOutput},
        {SupplyCurrentLimitGroup::kType, kAnyOrdinal, &self.supplyCurrentLimit},
        {StatorCurrentLimitGroup::kType, kAnyOrdinal, &self.statorCurrentLimit},
        {VoltageCompGroup::kType, kAnyOrdinal, &self.voltageComp},
        {HardLimitSwitchGroup::kType, kAnyOrdinal, &self.hardLimitSwitch},
        {SoftLimitSwitchGroup::kType, kAnyOrdinal, &self.softLimitSwitch},
        {MotionGlideGroup::kType, kAnyOrdinal, &self.motionGlide},
        {MotionProfileGroup::kType, kAnyOrdinal, &self.motionProfile},
        {ClosedLoopGroup::kType, kAnyOrdinal, &self.closedLoop},
        {SlotGroup::kType, 0, &self.slots[0]},
        {SlotGroup::kType, 1, &self.slots[1]},
        {SlotGroup::kType, 2, &self.slots[2]},
        {SlotGroup::kType, 3, &self.slots[3]},
        {RemoteSensorGroup::kType, kAnyOrdinal, &self.remoteSensor},
        {HomeSensorGroup::kType, kAnyOrdinal, &self.homeSensor},
        {AdvancedSensorMeas::kType, kAnyOrdinal, &self.advancedSensorMeas},
        {CustomParams::kType, kAnyOrdinal, &self.customParams},
        {MorvoZD_IntegratedSensor_Group::kType, kAnyOrdinal, &self.integratedSensor},
    }};
}

// A sub-group that no entry names keeps its present values. If a type occurs twice, both entries
// are read in turn, the later one over the earlier.
int MorvoZDGroup::FromJson(const nlohmann::json& document) {
    const auto bindings = Bindings(*this);
    return FromJsonBySubGroups(document, bindings);
}

int MorvoZDGroup::ToJson(const std::string& model, nlohmann::json& out) const {
    const auto bindings = Bindings(*this);
    return ToJsonBySubGroups(model, bindings, out);
}

int MorvoZDGroup::LoadFromImage(const DeviceConfigImage& image) {
    // Returns before the first sub-group is touched, so a refused image cannot leave a half-loaded
    // configuration.
    if (const int result = CheckLoad(image, kMorvoZDImage); result != ZORV_DI_OKAY) return result;
    motorOutput.LoadFromImage(image);
    // Takes words 28 to 30 and 89, while the stator limit has 90 to 93 to itself.
    supplyCurrentLimit.LoadFromImage(image);
    statorCurrentLimit.LoadFromImage(image);
    voltageComp.LoadFromImage(image);
    hardLimitSwitch.LoadFromImage(image);
    softLimitSwitch.LoadFromImage(image);
    motionGlide.LoadFromImage(image);
    motionProfile.LoadFromImage(image);
    closedLoop.LoadFromImage(image);
    // The slot number tells the shared SlotGroup code which instance it is handling. The bindings
    // spell out ordinals 0 to 3, so a change to kSlots has to be made there too.
    for (int slot = 0; slot < SlotGroup::kSlots; ++slot) slots[slot].LoadFromImage(image, slot);
    remoteSensor.LoadFromImage(image);
    homeSensor.LoadFromImage(image);
    advancedSensorMeas.LoadFromImage(image);
    customParams.LoadFromImage(image);
    integratedSensor.LoadFromImage(image);
    return ZORV_DI_OKAY;
}

int MorvoZDGroup::StoreToImage(DeviceConfigImage& image) const {
    // Has to come before the sub-groups write, since it refuses an image whose capacity is too
    // small.
    if (const int result = BeginStore(image, kMorvoZDImage); result != ZORV_DI_OKAY) return result;
    motorOutput.StoreToImage(image);
    supplyCurrentLimit.StoreToImage(image);
    statorCurrentLimit.StoreToImage(image);
    voltageComp.StoreToImage(image);
    hardLimitSwitch.StoreToImage(image);
    softLimitSwitch.StoreToImage(image);
    motionGlide.StoreToImage(image);
    motionProfile.StoreToImage(image);
    closedLoop.StoreToImage(image);
    for (int slot = 0; slot < SlotGroup::kSlots; ++slot) slots[slot].StoreToImage(image, slot);
    remoteSensor.StoreToImage(image);
    homeSensor.StoreToImage(image);
    advancedSensorMeas.StoreToImage(image);
    // Custom parameters start at word 98. Words 94 to 97 belong to the brake limits, which are not
    // members of this group.
    customParams.StoreToImage(image);
    // Ends at word 102, the last of the 103 four-byte words in the 412-byte image.
    integratedSensor.StoreToImage(image);
    return ZORV_DI_OKAY;
}

}  // namespace zorv::aldrith::diagnostics::config2
