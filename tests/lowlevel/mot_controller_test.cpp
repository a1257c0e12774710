// The motor controller's construction and main control frame, against the real network state
// manager and the simulated bus.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lowlevel/mot_controller_factory.h"
#include "lowlevel/mot_controller_lowlevel.h"
#include "support/sim_bus_fixture.h"
#include "platform/can/network_state_manager.h"
#include "zorv_aldrith/sim.h"

namespace {

using zorv::aldrith::ErrorCode;
using zorv::aldrith::motorcontrol::lowlevel::CreateMotControllerLowLevel;
using zorv::aldrith::motorcontrol::lowlevel::CreateMotControllerLowLevelFromArbId;
using zorv::aldrith::motorcontrol::lowlevel::MotController_LowLevel;
using zorv::aldrith::platform::DeviceType;
using zorv::aldrith::platform::can::NetworkStateManager;
using zorv::aldrith::sim::TestHooks;
using zorv::aldrith::testing_support::AwaitFrame;
using zorv::aldrith::testing_support::FramesSentTo;
using zorv::aldrith::testing_support::HooksOf;
using zorv::aldrith::testing_support::KeepDiagnosticsServerQuiet;
using zorv::aldrith::testing_support::Payload;
using zorv::aldrith::testing_support::WaitUntil;

// Frame IDs are built by OR, not by addition: bit 0x40000 is set both here and in kMainControl, so
// 0x02040000 | 0x40080 | 3 is 0x02040083. The low six bits carry the device number.
constexpr uint32_t kQrkBase = 0x02040000;
constexpr uint32_t kMainControl = 0x40080;
constexpr uint8_t kCheckBit = 0x10;  // byte 6 bit 4 belongs to the network state manager

// The stored main control frame, or nothing when none is stored.
std::optional<Payload> StoredFrame(uint32_t id, const std::string& bus = "") {
    // The word is copied in memory order, so its first byte in memory becomes byte 0 of the
    // payload. The check bit is masked out afterwards so that expected frames can be written down
    // without computing it.
    uint64_t word = 0;
    if (NetworkStateManager::GetInstance().GetControlFrame(bus, id, word) != 0) return std::nullopt;
    Payload p;
    std::memcpy(p.data(), &word, 8);
    p[6] &= static_cast<uint8_t>(~kCheckBit);
    return p;
}

// Looks on the default bus only. A missing frame is reported as a failure and replaced by zeros,
// so the caller can go on and still print its comparison.
Payload MainFrameOf(const MotController_LowLevel& mc) {
    const auto frame = StoredFrame(mc.GetBaseID() | kMainControl);
    EXPECT_TRUE(frame.has_value());
    return frame.value_or(Payload{});
}

std::string Hex(const Payload& p) {
    std::string out;
    // Two hex digits, a space and the terminating zero fill the four characters exactly.
    char buf[4];
    for (const uint8_t b : p) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    return out;
}

// Gives each test recording hooks with an empty event list, so frames recorded before it cannot
// satisfy a wait. The hooks belong to the Morvo QRK device type; tests of other models call the
// factory directly instead of Create.
class MotControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeepDiagnosticsServerQuiet();
        hooks_.StartRecording();
        hooks_.ClearEvents();
    }

    // The simulated device reports its firmware (22.0 unless told otherwise) from power-up on. Waiting
    // for that report lets the object learn the version while it is constructed, so no later call
    // flips the frame's firmware-frame bit behind a test's back.
    std::unique_ptr<MotController_LowLevel> Create(int number) {
        // The device must exist before its report can be awaited, and the report must arrive
        // before the controller is constructed. Both checks are non-fatal, so an object is
        // returned even when one fails.
        EXPECT_EQ(c_SimCreate(ZA_SIM_MORVO_QRK, number), 0);
        EXPECT_TRUE(AwaitFrame(hooks_, kQrkBase | 0x41780 | static_cast<uint32_t>(number)));
        return CreateMotControllerLowLevel(number, "Morvo QRK", "");
    }

    // The inputs are stored under the device number and must be set before Create brings the
    // device up. The version holds the major number in the high byte and the minor in the low
    // byte: 0x1402 is 20.2.
    std::unique_ptr<MotController_LowLevel> CreateWithFirmware(int number, int version, bool flag) {
        hooks_.SetCreationInput(static_cast<uint32_t>(number), "FirmwareVersion", version);
        hooks_.SetCreationInput(static_cast<uint32_t>(number), "FirmwareFlag", flag ? 1.0 : 0.0);
        return Create(number);
    }

    TestHooks& hooks_ = HooksOf(DeviceType::MorvoQRK);
};

// One Set call with its return code, the whole resulting frame and the applied mode. An error code
// does not imply an untouched frame: some refused modes are still written.
struct SetCase {
    const char* name;
    int mode;
    int demand1Type;
    double demand0;
    double demand1;
    ErrorCode result;
    Payload frame;  // byte 6 without the check bit
    int appliedMode;
};

// The parameter comes in through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would add a second Test base.
class MotControllerSetTest : public MotControllerTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(MotControllerSetTest, WritesModeDemandsAndDemandTypeExactly) {
    const SetCase& c = GetParam();
    auto mc = Create(1);
    EXPECT_EQ(mc->Set(c.mode, c.demand1Type, c.demand0, c.demand1), c.result);
    EXPECT_EQ(mc->GetLastError(), c.result);
    // Comparing the hex text makes a failure print both frames in full.
    EXPECT_EQ(Hex(MainFrameOf(*mc)), Hex(c.frame));
    EXPECT_EQ(mc->GetAppliedMode(), c.appliedMode);
}

// Demand1Raw, traced: -1 fills bytes 0-2 with ones. 7.9 truncates to 7, binary 111, so byte 4 gets
// 1 and the last two bits give 0xC0, which with mode 5 makes byte 5 0xC5. Type 1 sits at bit 5 of
// byte 6, giving 0x20. In Demand1PercentScaled type 2 gives 0x40, and 0.5 becomes 511. Only mode 0
// scales demand 0 by 1023; mode 1 writes 100 as 0x64. Modes 4 and 13 return an error although
// their demands and mode are written.
INSTANTIATE_TEST_SUITE_P(
    Modes, MotControllerSetTest,
    ::testing::Values(
        SetCase{"HalfPercentOutput", 0, 0, 0.5, 0, 0, {0x00, 0x01, 0xFF, 0, 0, 0x00, 0, 0}, 0},
        SetCase{"PercentOutputClamped", 0, 0, -2.0, 0, 0, {0xFF, 0xFC, 0x01, 0, 0, 0x00, 0, 0}, 0},
        SetCase{"Demand1PercentScaled", 1, 2, 100, 0.5, 0, {0x00, 0x00, 0x64, 0x00, 0x7F, 0xC1, 0x40, 0}, 1},
        SetCase{"Demand1PercentClamped", 1, 2, 100, -3.0, 0, {0x00, 0x00, 0x64, 0xFF, 0x00, 0x41, 0x40, 0}, 1},
        SetCase{"Demand1Raw", 5, 1, -1, 7.9, 0, {0xFF, 0xFF, 0xFF, 0x00, 0x01, 0xC5, 0x20, 0}, 5},
        SetCase{"Demand1TypeUnknownLeavesTypeBits", 2, 7, 5, 9, 0, {0x00, 0x00, 0x05, 0x00, 0x02, 0x42, 0x00, 0}, 2},
        SetCase{"UnsupportedModeInFieldWrittenAsGiven", 4, 0, 3, 0, 101, {0, 0, 0x03, 0, 0, 0x04, 0, 0}, 4},
        // A mode beyond the 4-bit field would alias another mode (16 -> percent output): neutral.
        SetCase{"ModeBeyondFieldDrivesNeutral", 16, 0, 0.9, 5, 101, {0, 0, 0, 0, 0, 0x0F, 0, 0}, 15},
        SetCase{"NegativeModeDrivesNeutral", -1, 0, 100, 5, 101, {0, 0, 0, 0, 0, 0x0F, 0, 0}, 15},
        SetCase{"MusicToneNotOnThisModel", 13, 0, 440, 0, -907, {0x00, 0x01, 0xB8, 0, 0, 0x0D, 0, 0}, 13},
        // Demands beyond their fields saturate instead of wrapping to the other sign.
        SetCase{"Demand0Saturates", 1, 0, 1e9, 0, 0, {0x7F, 0xFF, 0xFF, 0, 0, 0x01, 0, 0}, 1},
        SetCase{"Demand0SaturatesNegative", 1, 0, -8388609.0, 0, 0, {0x80, 0x00, 0x00, 0, 0, 0x01, 0, 0}, 1},
        SetCase{"Demand1Saturates", 1, 1, 0, 1e6, 0, {0, 0, 0, 0x7F, 0xFF, 0xC1, 0x20, 0}, 1}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

TEST_F(MotControllerTest, SetDemandClampsPercentOutputAndClearsTheDemandType) {
    auto mc = Create(2);
    // Sets bit 6 of byte 6 first, so that the zero in byte 6 of the next frame shows SetDemand
    // clearing the demand type.
    mc->SelectDemandType(true);
    // The integer form clamps percent output to 1023 (0x03FF) without scaling. -3 in 18 bits is
    // 0x3FFFD: bytes 3 and 4 are 0xFF and the last two bits, 01, give 0x40 in byte 5.
    EXPECT_EQ(mc->SetDemand(0, 5000, -3), 0);
    EXPECT_EQ(Hex(MainFrameOf(*mc)), Hex({0x00, 0x03, 0xFF, 0xFF, 0xFF, 0x40, 0x00, 0}));
    EXPECT_EQ(mc->SetDemand(13, 440, 0), 0) << "no model check on the integer form";
    EXPECT_EQ(mc->SetDemand(16, 1, 1), 101);
    EXPECT_EQ(Hex(MainFrameOf(*mc)), Hex({0, 0, 0, 0, 0, 0x0F, 0, 0}));
    EXPECT_EQ(mc->GetAppliedMode(), 15);
    // A valid call leaves the forced neutral again. Outside percent output only the field ends
    // limit the demands, here 0x7FFFFF and -0x20000.
    EXPECT_EQ(mc->SetDemand(1, 0x7FFFFFFF, -0x7FFFFFFF), 0);
    EXPECT_EQ(Hex(MainFrameOf(*mc)), Hex({0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x01, 0, 0}));
}

TEST_F(MotControllerTest, TheCommandReachesTheBusWithTheCheckBitApplied) {
    auto mc = Create(3);
    ASSERT_EQ(mc->Set(0, 0, 0.5, 0), 0);
    const uint32_t id = kQrkBase | kMainControl | 3;
    // The controller already has a frame stored from its construction, so frames without the
    // demand may be sent first. The wait therefore looks for the three bytes of 511 and not just
    // for any frame with this ID.
    ASSERT_TRUE(WaitUntil([&] {
        for (const Payload& p : FramesSentTo(hooks_, id)) {
            if (p[0] == 0x00 && p[1] == 0x01 && p[2] == 0xFF) return true;
        }
        return false;
    }));
    // Unlike StoredFrame, the recorded frames keep the check bit. The expected one is therefore
    // built with the manager's own function from the same ID and payload. The last frame exists,
    // since the wait has found at least one.
    uint8_t expected[8] = {0x00, 0x01, 0xFF, 0, 0, 0, 0, 0};
    NetworkStateManager::ApplyCheckBit(id, expected);
    const std::vector<Payload> sent = FramesSentTo(hooks_, id);
    EXPECT_EQ(Hex(sent.back()), Hex({expected[0], expected[1], expected[2], expected[3], expected[4], expected[5],
                                     expected[6], expected[7]}));
}

TEST_F(MotControllerTest, MusicToneIsAcceptedOnTheBrushlessModel) {
    // Create would simulate a Morvo QRK, which refuses mode 13 with -907, so the factory is called
    // directly here.
    auto mc = CreateMotControllerLowLevel(4, "Morvo ZD", "");
    EXPECT_EQ(mc->Set(13, 0, 440, 0), 0);
    EXPECT_EQ(mc->GetAppliedMode(), 13);
}

// An edit applied to a newly constructed controller, whose frame is all zero apart from the check
// bit. The expected payload therefore lists each bit the edit may leave set.
struct EditCase {
    const char* name;
    std::function<void(MotController_LowLevel&)> edit;
    Payload frame;
};

class MotControllerEditTest : public MotControllerTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MotControllerEditTest, EachEditorChangesOnlyItsBits) {
    auto mc = Create(5);
    GetParam().edit(*mc);
    EXPECT_EQ(Hex(MainFrameOf(*mc)), Hex(GetParam().frame));
}

using Mc = MotController_LowLevel;
// The inversion type is split over two bytes: its low bit is 0x40 in byte 7, its high bit is 0x04
// in byte 6, so type 3 sets both. The Override and EnableFirmStatusFrame editors work in reverse:
// passing false sets the bit. NeutralModeMasked keeps the low two bits of 6 (binary 110), which
// leaves 2.
INSTANTIATE_TEST_SUITE_P(
    Editors, MotControllerEditTest,
    ::testing::Values(
        EditCase{"SelectDemandType", [](Mc& m) { m.SelectDemandType(true); }, {0, 0, 0, 0, 0, 0, 0x40, 0}},
        EditCase{"NeutralModeMasked", [](Mc& m) { m.SetNeutralMode(6); }, {0, 0, 0, 0, 0, 0, 0x02, 0}},
        EditCase{"SensorPhase", [](Mc& m) { m.SetSensorPhase(true); }, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        EditCase{"InvertedClearsInversionType",
                 [](Mc& m) {
                     // Starting from type 3 puts 0x04 into byte 6, so the case shows that the
                     // plain SetInverted clears it and does not merely set its own bit.
                     m.SetInverted_2(3);
                     m.SetInverted(true);
                 },
                 {0, 0, 0, 0, 0, 0, 0x00, 0x40}},
        EditCase{"InvertType1", [](Mc& m) { m.SetInverted_2(1); }, {0, 0, 0, 0, 0, 0, 0x00, 0x40}},
        EditCase{"InvertType2", [](Mc& m) { m.SetInverted_2(2); }, {0, 0, 0, 0, 0, 0, 0x04, 0x00}},
        EditCase{"InvertType3", [](Mc& m) { m.SetInverted_2(3); }, {0, 0, 0, 0, 0, 0, 0x04, 0x40}},
        EditCase{"InvertType0ClearsBoth",
                 [](Mc& m) {
                     m.SetInverted_2(3);
                     m.SetInverted_2(0);
                 },
                 {0, 0, 0, 0, 0, 0, 0, 0}},
        EditCase{"InvertTypeUnknownUnchanged",
                 [](Mc& m) {
                     m.SetInverted_2(3);
                     // An unknown type leaves both inversion bits as type 3 set them.
                     m.SetInverted_2(7);
                 },
                 {0, 0, 0, 0, 0, 0, 0x04, 0x40}},
        EditCase{"VoltageCompensation", [](Mc& m) { m.EnableVoltageCompensation(true); }, {0, 0, 0, 0, 0, 0x10, 0, 0}},
        EditCase{"LimitSwitchesOff", [](Mc& m) { m.OverrideLimitSwitchesEnable(false); }, {0, 0, 0, 0, 0, 0, 0x80, 0}},
        EditCase{"SoftLimitsOff", [](Mc& m) { m.OverrideSoftLimitsEnable(false); }, {0, 0, 0, 0, 0, 0x20, 0, 0}},
        EditCase{"CurrentLimit", [](Mc& m) { m.EnableCurrentLimit(true); }, {0, 0, 0, 0, 0, 0, 0, 0x10}},
        EditCase{"FirmStatusFrameOff", [](Mc& m) { m.EnableFirmStatusFrame(false); }, {0, 0, 0, 0, 0, 0, 0, 0x20}},
        EditCase{"SetKeepsVoltageCompAndSoftLimitBits",
                 [](Mc& m) {
                     m.EnableVoltageCompensation(true);
                     m.OverrideSoftLimitsEnable(false);
                     // Byte 5 must come out as 0x20 | 0x10 | 3 = 0x33: Set replaces the mode bits
                     // and keeps the two flags that share the byte.
                     m.Set(3, 0, 100, 0);
                 },
                 {0, 0, 0x64, 0, 0, 0x33, 0, 0}},
        EditCase{"ProfileSlotsClamped",
                 [](Mc& m) {
                     // The first argument is the slot, the second the loop index, 0 or 1. Slots
                     // out of range are clamped and still return 0.
                     EXPECT_EQ(m.SelectProfileSlot(5, 1), 0);
                     EXPECT_EQ(m.SelectProfileSlot(2, 0), 0);
                     // The negative slot becomes 0 and so overwrites what the first call stored
                     // for loop 1. Only slot 2 of loop 0 remains, which is the 0x02 in byte 7.
                     EXPECT_EQ(m.SelectProfileSlot(-4, 1), 0);
                     // A loop index of 2 is not clamped but refused with -2, and the frame stays
                     // as it was.
                     EXPECT_EQ(m.SelectProfileSlot(1, 2), -2);
                     EXPECT_EQ(m.GetLastError(), -2);
                 },
                 {0, 0, 0, 0, 0, 0, 0, 0x02}}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(MotControllerTest, OldFirmwareTakesNoControlFrameAndEveryEditSaysSo) {
    // 0x0414 is version 4.20. With it the constructor stores no main control frame, and the later
    // calls must not create one either.
    auto mc = CreateWithFirmware(6, 0x0414, false);
    EXPECT_EQ(mc->GetFirmVers(), 0x0414);
    EXPECT_FALSE(StoredFrame(mc->GetBaseID() | kMainControl).has_value());
    // Nothing was sent, so success would be a lie.
    EXPECT_EQ(mc->Set(0, 0, 0.5, 0), -5);
    EXPECT_EQ(mc->GetLastError(), -5);
    EXPECT_EQ(mc->SetDemand(0, 100, 0), -5);
    // This editor returns nothing, so the check that still no frame is stored is what shows the
    // refusal.
    mc->SetNeutralMode(1);
    EXPECT_FALSE(StoredFrame(mc->GetBaseID() | kMainControl).has_value());
    // The code depends on the call: -5 from Set and SetDemand, -1 from SelectProfileSlot, and -9
    // from SetControlFramePeriod, which finds no frame being sent.
    EXPECT_EQ(mc->SelectProfileSlot(1, 0), -1);
    EXPECT_EQ(mc->SetControlFramePeriod(kMainControl, 20), -9);
    // Device bits in an API part would reach another device's frame.
    auto other = Create(12);
    EXPECT_EQ(mc->SetControlFramePeriod(kMainControl | 12, 20), -9);
}

TEST_F(MotControllerTest, FirmwareBelow20Point3WithTheFlagIsForcedNeutral) {
    // 0x1402 is 20.2, just under the limit, and the flag is set. Both conditions are needed for
    // the refusal, as the two controllers at the end show.
    auto mc = CreateWithFirmware(7, 0x1402, true);
    EXPECT_TRUE(mc->HasFirmVersFlag());
    EXPECT_EQ(mc->Set(0, 0, 0.5, 0), -704);
    EXPECT_EQ(mc->GetLastError(), -704);
    // The refused command leaves no demand behind: mode 15 is in the low bits of byte 5 and
    // neutral mode 1 in byte 6.
    EXPECT_EQ(Hex(MainFrameOf(*mc)), Hex({0, 0, 0, 0, 0, 0x0F, 0x01, 0}));
    EXPECT_EQ(mc->GetAppliedMode(), 15);
    // An accepted edit would set 0x80 in byte 7.
    mc->SetSensorPhase(true);
    EXPECT_EQ(Hex(MainFrameOf(*mc)), Hex({0, 0, 0, 0, 0, 0x0F, 0x01, 0})) << "editors are refused too";

    // Exactly 20.3 with the flag is accepted, and so is 20.2 without it.
    auto current = CreateWithFirmware(8, 0x1403, true);
    EXPECT_EQ(current->Set(0, 0, 0.5, 0), 0);
    auto unflagged = CreateWithFirmware(9, 0x1402, false);
    EXPECT_EQ(unflagged->Set(0, 0, 0.5, 0), 0);
}

TEST_F(MotControllerTest, FramePeriodsAndWithdrawalOnDestruction) {
    auto mc = Create(10);
    // Copied now because the object is gone by the time the last lookup needs the ID.
    const uint32_t base = mc->GetBaseID();
    // The period call takes the API part of the ID without the device number.
    EXPECT_EQ(mc->SetControlFramePeriod(kMainControl, 20), 0);
    EXPECT_EQ(mc->SetControlFramePeriod(0x40140, 20), -9) << "not being sent";
    EXPECT_EQ(mc->GetLastError(), -9);
    // Shows the frame present right before the reset, so its absence afterwards is due to the
    // destructor.
    ASSERT_TRUE(StoredFrame(base | kMainControl).has_value());
    mc.reset();
    EXPECT_FALSE(StoredFrame(base | kMainControl).has_value());
}

// What a model name, device number and bus must lead to. baseArbId already includes the device
// number in its low six bits, and the test derives the expected number from there, since
// deviceNumber may lie outside 0-63.
struct FactoryCase {
    const char* name;
    int deviceNumber;
    const char* model;
    const char* bus;
    uint32_t baseArbId;
    bool zdKind;
    const char* description;
    int simKind;
};

class MotControllerFactoryTest : public MotControllerTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(MotControllerFactoryTest, ModelNameSelectsFamilyKindAndSimulatedDevice) {
    const FactoryCase& c = GetParam();
    auto mc = CreateMotControllerLowLevel(c.deviceNumber, c.model, c.bus);
    EXPECT_EQ(mc->GetBaseID(), c.baseArbId);
    EXPECT_EQ(mc->DeviceNumber(), c.baseArbId & 63);
    EXPECT_EQ(mc->IsZdKind(), c.zdKind);
    EXPECT_EQ(mc->DescriptionString(), c.description);
    // The test itself does not create a simulated device; 200 is the error expected for a missing
    // one. The lookup uses the masked number, as the ID does.
    EXPECT_NE(c_SimGetLastError(c.simKind, static_cast<int32_t>(c.baseArbId & 63)), 200) << "simulated device exists";
    EXPECT_TRUE(StoredFrame(c.baseArbId | kMainControl, c.bus).has_value()) << "registered on the device's bus";
}

// Names are matched without regard to case, but the description keeps the caller's spelling. The
// model family and the ZD kind are decided separately: "PELLAN zd" gets the Pellan base ID and
// simulation, yet counts as ZD. 70 & 63 is 6 and -1 & 63 is 63 (0x3F). In LongModelCut the "zd"
// stands at characters 30 and 31, so the cut removes it and the controller is not of the ZD kind.
INSTANTIATE_TEST_SUITE_P(
    Models, MotControllerFactoryTest,
    ::testing::Values(
        FactoryCase{"Brushed", 3, "Morvo QRK", "", 0x02040003, false, "Morvo QRK 3", ZA_SIM_MORVO_QRK},
        FactoryCase{"BrushedOnNamedBus", 3, "Morvo QRK", "bus2", 0x02040003, false, "Morvo QRK 3 (bus2)",
                    ZA_SIM_MORVO_QRK},
        FactoryCase{"ZdAnyCase", 11, "mOrVo zD", "", 0x0204000B, true, "mOrVo zD 11", ZA_SIM_MORVO_ZD},
        FactoryCase{"Pellan", 12, "Pellan TVK", "", 0x0104000C, false, "Pellan TVK 12", ZA_SIM_PELLAN_TVK},
        FactoryCase{"PellanWinsOverZd", 13, "PELLAN zd", "", 0x0104000D, true, "PELLAN zd 13", ZA_SIM_PELLAN_TVK},
        // Numbers beyond 63 stay out of the API bits of every ID.
        FactoryCase{"NumberAbove63Masked", 70, "Morvo QRK", "", 0x02040006, false, "Morvo QRK 6", ZA_SIM_MORVO_QRK},
        FactoryCase{"NegativeNumberMasked", -1, "Morvo QRK", "", 0x0204003F, false, "Morvo QRK 63", ZA_SIM_MORVO_QRK},
        // Only the first 29 characters of a model count.
        FactoryCase{"LongModelCut", 14, "Morvo QRK with a long name...zd", "", 0x0204000E, false,
                    "Morvo QRK with a long name... 14", ZA_SIM_MORVO_QRK}),
    [](const ::testing::TestParamInfo<FactoryCase>& info) { return std::string(info.param.name); });

TEST_F(MotControllerTest, FromArbIdPicksTheModelByFamilyAndKeepsTheNumber) {
    // The argument is a full frame ID. Its family bits choose the model, the low six bits give the
    // number, and the API bits are dropped: 0x01041409 becomes base 0x01040009.
    auto pellan = CreateMotControllerLowLevelFromArbId(0x01040000 | 0x41400 | 9);
    EXPECT_EQ(pellan->GetBaseID(), 0x01040009u);
    EXPECT_EQ(pellan->DescriptionString(), "Pellan TVK 9");
    auto brushed = CreateMotControllerLowLevelFromArbId(0x02040000 | 0x41400 | 10);
    EXPECT_EQ(brushed->GetBaseID(), 0x0204000Au);
    EXPECT_EQ(brushed->DescriptionString(), "Morvo QRK 10");
}

}  // namespace
