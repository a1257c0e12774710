#include "platform/can/expected_status_periods.h"

#include <algorithm>

#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"
#include "protocol/expected_status_periods.h"

namespace zorv::aldrith::platform::can {
namespace {

namespace periods = protocol::expected_periods;
using periods::ExpectedPeriod;
using periods::kExpectedPeriods;

// Under which ID a family's status frames are listed in the table.
enum class PeriodKey : uint8_t {
    kNotListed,        // no frame of the family has an expectation
    kOwnId,            // its own IDs
    kMotorController,  // the device type cleared, the frames of an IMU on its data port folded into the IMU's
};

struct PeriodBinding {
    protocol::DeviceFamilyId family;
    PeriodKey key;
};

constexpr PeriodBinding kPeriodBindings[] = {
    {protocol::DeviceFamilyId::kMorvoQrk, PeriodKey::kMotorController},
    {protocol::DeviceFamilyId::kMorvoZd, PeriodKey::kMotorController},
    {protocol::DeviceFamilyId::kPellanTvk, PeriodKey::kMotorController},
    {protocol::DeviceFamilyId::kVortisk, PeriodKey::kNotListed},
    {protocol::DeviceFamilyId::kTirrelImu, PeriodKey::kOwnId},
    {protocol::DeviceFamilyId::kLumetta, PeriodKey::kNotListed},
    {protocol::DeviceFamilyId::kGantrel, PeriodKey::kOwnId},
    {protocol::DeviceFamilyId::kPowerPanel, PeriodKey::kNotListed},
    {protocol::DeviceFamilyId::kPneumatics, PeriodKey::kNotListed},
};
static_assert(protocol::EveryFamilyBoundOnce(kPeriodBindings),
              "each family of the families table says whether and how its status periods are listed");
static_assert(protocol::BoundAlikePerDeviceType(kPeriodBindings,
                                                [](const PeriodBinding& a, const PeriodBinding& b) {
                                                    return a.key == b.key;
                                                }),
              "an ID tells its device type only: families that share one are listed alike");

namespace arbid = protocol::arbid;

constexpr PeriodKey PeriodKeyOf(uint32_t arbId) {
    const protocol::DeviceFamily* family = protocol::FindFamilyByDeviceType(protocol::arbid::DeviceTypeField(arbId));
    return family == nullptr ? PeriodKey::kNotListed : protocol::FindBinding(kPeriodBindings, family->id)->key;
}

bool IsMotorControllerType(uint32_t arbId) { return PeriodKeyOf(arbId) == PeriodKey::kMotorController; }

// Each family whose frames are listed has rows, under its own device type or (motor controllers)
// none, and no other family has any: the rows and the bindings agree.
constexpr bool RowsAgreeWithBindings() {
    for (const PeriodBinding& binding : kPeriodBindings) {
        const protocol::DeviceFamily& family = protocol::FamilyRow(binding.family);
        const uint32_t listedType = binding.key == PeriodKey::kMotorController ? 0 : family.deviceType;
        bool listed = false;
        for (const ExpectedPeriod& row : kExpectedPeriods) {
            listed = listed || protocol::arbid::DeviceTypeField(row.canonicalId) == listedType;
        }
        if (listed != (binding.key != PeriodKey::kNotListed)) return false;
    }
    return true;
}
static_assert(RowsAgreeWithBindings(), "a family has expected periods exactly when it is bound to them");

}  // namespace

uint32_t CanonicalStatusFrameId(uint32_t arbId) {
    if (!IsMotorControllerType(arbId)) return arbId & periods::kCanonicalMask;
    uint32_t canonical = arbId & periods::kMotorControllerCanonicalMask;
    if (periods::IsImuThroughControllerClass(arbid::ApiClass(arbId))) canonical |= periods::kImuFoldedTypeBits;
    return canonical;
}

uint8_t ExpectedStatusFramePeriodMs(uint32_t arbId) {
    const uint32_t canonical = CanonicalStatusFrameId(arbId);
    const auto it = std::lower_bound(kExpectedPeriods.begin(), kExpectedPeriods.end(), canonical,
                                     [](const ExpectedPeriod& row, uint32_t id) { return row.canonicalId < id; });
    return (it != kExpectedPeriods.end() && it->canonicalId == canonical) ? it->periodMs : 0;
}

}  // namespace zorv::aldrith::platform::can
