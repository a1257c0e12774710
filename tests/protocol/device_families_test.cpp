#include "protocol/device_families.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "protocol/gantrel_frames.h"
#include "protocol/lumetta_frames.h"
#include "protocol/mot_controller_frames.h"
#include "protocol/pneumatics_frames.h"
#include "protocol/power_panel_frames.h"
#include "protocol/tirrel_imu_frames.h"
#include "protocol/vortisk_frames.h"

namespace protocol = zorv::aldrith::protocol;
using protocol::DeviceFamilyId;
using protocol::FamilyRow;

namespace {

// Each family's base written out by hand: the row's device type and manufacturer 4 must give it, and
// the family's frame table reads its base from the row. A device type typed wrongly would send the
// simulated device and the device layer to other frames. These are the known answers that keep the
// table honest, so they are not derived from it: a family added to the table fails here until its
// base is written out too.
TEST(DeviceFamilies, FamilyBasesAreTheKnownBasesAndTheFrameTablesReadThem) {
    struct Case {
        DeviceFamilyId family;
        uint32_t knownBase;
        uint32_t frameTableBase;
    };
    const Case cases[] = {
        {DeviceFamilyId::kMorvoQrk, 0x02040000, protocol::mot_controller::kFamilyBase},
        {DeviceFamilyId::kMorvoZd, 0x02040000, protocol::mot_controller::kFamilyBase},
        {DeviceFamilyId::kPellanTvk, 0x01040000, protocol::mot_controller::kPellanFamilyBase},
        {DeviceFamilyId::kVortisk, 0x05040000, protocol::vortisk::kFamilyBase},
        {DeviceFamilyId::kTirrelImu, 0x15040000, protocol::tirrel_imu::kFamilyBase},
        {DeviceFamilyId::kLumetta, 0x16040000, protocol::lumetta::kFamilyBase},
        {DeviceFamilyId::kGantrel, 0x03040000, protocol::gantrel::kFamilyBase},
        {DeviceFamilyId::kPowerPanel, 0x08040000, protocol::kmb::kFamilyBase},
        {DeviceFamilyId::kPneumatics, 0x09040000, protocol::vxm::kFamilyBase},
    };
    ASSERT_EQ(std::size(cases), protocol::kDeviceFamilyCount) << "every family has its known base here";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FamilyRow(c.family).name));
        EXPECT_EQ(FamilyRow(c.family).FamilyBase(), c.knownBase);
        EXPECT_EQ(c.frameTableBase, c.knownBase);
    }
    // The IMU's base IDs are device-type bits alone: the API parts carry the manufacturer.
    EXPECT_EQ(protocol::tirrel_imu::kOnBusDeviceTypeBits, 0x15000000u);
    EXPECT_EQ(protocol::tirrel_imu::kThroughControllerDeviceTypeBits, 0x02000000u);
    EXPECT_EQ(protocol::tirrel_imu::kBelowDeviceTypeMask, 0x00FFFFFFu);
}

TEST(DeviceFamilies, LookupsFindTheirRowsAndNothingElse) {
    EXPECT_EQ(protocol::FindFamilyBySimKind(3)->id, DeviceFamilyId::kTirrelImu);
    EXPECT_EQ(protocol::FindFamilyBySimKind(protocol::SimKindCount()), nullptr);
    EXPECT_EQ(protocol::FindFamilyBySimKind(protocol::kNoSimKind), nullptr);
    // Two families share device type 2; the first row answers for it.
    EXPECT_EQ(protocol::FindFamilyByDeviceType(2)->id, DeviceFamilyId::kMorvoQrk);
    EXPECT_EQ(protocol::FindFamilyByDeviceType(0x1F), nullptr);
    // The model texts are searched in row order, and a row without one is never found by model.
    EXPECT_EQ(protocol::FindFamilyByModel("brushless morvo zd v2")->id, DeviceFamilyId::kMorvoZd);
    EXPECT_EQ(protocol::FindFamilyByModel("Morvo ZD"), nullptr);
    EXPECT_EQ(protocol::FindFamilyByModel(""), nullptr);
}

}  // namespace
