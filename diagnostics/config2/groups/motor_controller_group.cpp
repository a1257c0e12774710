/*
 * Combines the motor controller's sub-groups into one configuration that can be read from and
 * written to JSON or a device image. The JSON methods build a binding list over this object and
 * leave the walk to the shared dispatch. The image methods check the image first and then call
 * each sub-group directly, giving the slots their index. Both routes work on the same members, so
 * loading an image and then writing JSON turns one form into the other.
 */
#include "diagnostics/config2/groups/motor_controller_group.h"

#include <type_traits>

#include "diagnostics/config2/config_result.h"

namespace zorv::aldrith::diagnostics::config2 {

// The pointers refer to self's own members, so a list is built for each call and not kept: after a
// copy of the group, a stored list would still point at the original.
template <class Self>
auto MotorControllerGroup::Bindings(Self& self) {
    using Group = std::conditional_t<std::is_const_v<Self>, const IValuesGroup, IValuesGroup>;
    using Binding = SubGroupBinding<Group>;
    // One CurrentLimitGroup is bound here, where the integrated-sensor controller binds separate
    // supply and stator limits. The array size counts each slot as its own binding: eleven single
    // groups and four slots make 15.
    return std::array<Binding, 15>{{
        {MotorOutputGroup::kType, kAnyOrdinal, &self.motorOutput},
        {CurrentLimitGroup::kType, kAnyOrdinal, &self.currentLimit},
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
    }};
}

// Stops at the first failing entry without undoing the earlier ones, so after an error the group
// may hold a mixture of old and new values.
int MotorControllerGroup::FromJson(const nlohmann::json& document) {
    const auto bindings = Bindings(*this);
    return FromJsonBySubGroups(document, bindings);
}

// The result is added to what is already in the output, so a second call appends a second set of
// entries.
int MotorControllerGroup::ToJson(const std::string& model, nlohmann::json& out) const {
    const auto bindings = Bindings(*this);
    return ToJsonBySubGroups(model, bindings, out);
}

int MotorControllerGroup::LoadFromImage(const DeviceConfigImage& image) {
    // An image that is too short is rejected here, before any member changes.
    if (const int result = CheckLoad(image, kMotorControllerImage); result != ZORV_DI_OKAY) return result;
    motorOutput.LoadFromImage(image);
    currentLimit.LoadFromImage(image);
    voltageComp.LoadFromImage(image);
    hardLimitSwitch.LoadFromImage(image);
    softLimitSwitch.LoadFromImage(image);
    motionGlide.LoadFromImage(image);
    motionProfile.LoadFromImage(image);
    closedLoop.LoadFromImage(image);
    // The slots are one class with four instances, so each call needs the index as well as the
    // image.
    for (int slot = 0; slot < SlotGroup::kSlots; ++slot) slots[slot].LoadFromImage(image, slot);
    remoteSensor.LoadFromImage(image);
    homeSensor.LoadFromImage(image);
    advancedSensorMeas.LoadFromImage(image);
    return ZORV_DI_OKAY;
}

int MotorControllerGroup::StoreToImage(DeviceConfigImage& image) const {
    // Prepares the image and sets its length, so it must precede the sub-group calls; on a refusal
    // none of them runs.
    if (const int result = BeginStore(image, kMotorControllerImage); result != ZORV_DI_OKAY) return result;
    motorOutput.StoreToImage(image);
    currentLimit.StoreToImage(image);
    voltageComp.StoreToImage(image);
    hardLimitSwitch.StoreToImage(image);
    softLimitSwitch.StoreToImage(image);
    motionGlide.StoreToImage(image);
    motionProfile.StoreToImage(image);
    closedLoop.StoreToImage(image);
    // Uses the same index as the load loop, so slots[2] is written to the words it would be read
    // from.
    for (int slot = 0; slot < SlotGroup::kSlots; ++slot) slots[slot].StoreToImage(image, slot);
    remoteSensor.StoreToImage(image);
    homeSensor.StoreToImage(image);
    advancedSensorMeas.StoreToImage(image);
    return ZORV_DI_OKAY;
}

}  // namespace zorv::aldrith::diagnostics::config2
