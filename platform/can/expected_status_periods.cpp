#include "platform/can/expected_status_periods.h"

#include <algorithm>
#include <array>

#include "protocol/arbitration_id.h"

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

namespace arbid = protocol::arbid;

constexpr uint32_t kDeviceNumberDropped = arbid::kIdMask & ~arbid::kDeviceNumberMask;
constexpr uint32_t kDeviceTypeAndNumberDropped = arbid::kManufacturerApiMask;
constexpr uint32_t kImuFamily = 0x15000000;

bool IsMotorControllerType(uint32_t arbId) {
    const uint32_t type = arbid::DeviceTypeField(arbId);
    return type == 1 || type == 2;
}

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
