#include "protocol/device_families.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "protocol/gantrel_frames.h"
#include "protocol/lumetta_frames.h"
#include "protocol/mot_controller_frames.h"
#include "protocol/power_panel_frames.h"
#include "protocol/tirrel_imu_frames.h"
#include "protocol/vortisk_frames.h"

namespace protocol = zorv::aldrith::protocol;
using protocol::DeviceFamilyId;
using protocol::FamilyRow;

namespace {

// The families table and the frame tables name the same IDs: a device type typed twice differently
// would send the simulated device and the device layer to different frames.
TEST(DeviceFamilies, FamilyBasesAreTheFrameTablesBases) {
    struct Case {
        DeviceFamilyId family;
        uint32_t frameTableBase;
    };
    const Case cases[] = {
        {DeviceFamilyId::kMorvoQrk, protocol::mot_controller::kFamilyBase},
        {DeviceFamilyId::kMorvoZd, protocol::mot_controller::kFamilyBase},
        {DeviceFamilyId::kPellanTvk, protocol::mot_controller::kPellanFamilyBase},
        {DeviceFamilyId::kVortisk, protocol::vortisk::kFamilyBase},
        {DeviceFamilyId::kLumetta, protocol::lumetta::kFamilyBase},
        {DeviceFamilyId::kTirrelImu, protocol::tirrel_imu::kOnBusFamilyBase | (protocol::arbid::kManufacturer << 16)},
        {DeviceFamilyId::kGantrel, protocol::gantrel::kBaseId},
        {DeviceFamilyId::kPowerPanel, protocol::kmb::kBaseId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FamilyRow(c.family).name));
        EXPECT_EQ(FamilyRow(c.family).FamilyBase(), c.frameTableBase);
    }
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
