#include "platform/can/expected_status_periods.h"

#include <algorithm>
#include <array>

#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"

namespace zorv::aldrith::platform::can {
namespace {

struct ExpectedPeriod {
    uint32_t canonicalId;
    uint8_t periodMs;  // 0: no expectation
};

// Sorted by ID for the binary search below.
constexpr std::array<ExpectedPeriod, 42> kExpectedPeriods = {{
    // Motor controllers.
    {0x000401C0, 10},
    {0x00041440, 20},
    {0x00041480, 160},
    {0x000414C0, 160},
    {0x00041540, 0},
    {0x00041580, 0},
    {0x000415C0, 160},
    {0x00041600, 0},
    {0x00041640, 160},
    {0x00041680, 250},
    {0x000416C0, 250},
    {0x00041700, 160},
    {0x00041740, 250},
    {0x00041780, 160},
    {0x00041800, 0},
    {0x00041C00, 160},
    // IO boards.
    {0x03041400, 100},
    {0x03041440, 10},
    {0x03041480, 100},
    {0x030414C0, 100},
    {0x03041500, 100},
    {0x03041540, 100},
    {0x03041580, 0},
    {0x030415C0, 0},
    {0x03041600, 0},
    // IMUs.
    {0x15040C40, 0},
    {0x15040CC0, 20},
    {0x15040D40, 0},
    {0x15041C40, 100},
    {0x15041CC0, 100},
    {0x15041D40, 100},
    {0x15042000, 100},
    {0x15042040, 100},
    {0x15042080, 100},
    {0x150420C0, 0},
    {0x15042100, 0},
    {0x15042140, 10},
    {0x15042180, 0},
    {0x150421C0, 0},
    {0x15042200, 10},
    {0x15042240, 100},
    {0x15042280, 20},
}};

static_assert(std::is_sorted(kExpectedPeriods.begin(), kExpectedPeriods.end(),
                             [](const ExpectedPeriod& a, const ExpectedPeriod& b) {
                                 return a.canonicalId < b.canonicalId;
                             }),
              "the expected-period table must be sorted by ID");

// Under which ID a family's status frames are listed above.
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

constexpr uint32_t kDeviceNumberDropped = arbid::kIdMask & ~arbid::kDeviceNumberMask;
constexpr uint32_t kDeviceTypeAndNumberDropped = arbid::kManufacturerApiMask;
constexpr uint32_t kImuFamily = 0x15000000;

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
    if (!IsMotorControllerType(arbId)) return arbId & kDeviceNumberDropped;
    uint32_t canonical = arbId & kDeviceTypeAndNumberDropped;
    // API classes 3, 7 and 8 of a motor controller carry the frames of an IMU on its data port.
    const uint32_t apiClass = arbid::ApiClass(arbId);
    if (apiClass == 3 || apiClass == 7 || apiClass == 8) canonical |= kImuFamily;
    return canonical;
}

uint8_t ExpectedStatusFramePeriodMs(uint32_t arbId) {
    const uint32_t canonical = CanonicalStatusFrameId(arbId);
    const auto it = std::lower_bound(kExpectedPeriods.begin(), kExpectedPeriods.end(), canonical,
                                     [](const ExpectedPeriod& row, uint32_t id) { return row.canonicalId < id; });
    return (it != kExpectedPeriods.end() && it->canonicalId == canonical) ? it->periodMs : 0;
}

}  // namespace zorv::aldrith::platform::can
