// Encoder objects through the C API where the simulated counterpart matters: creation and names,
// the old-firmware warning, the scrambled position frame over every selector and many device
// numbers, and an encoder that never hears from its device.

#include <gtest/gtest.h>

#include <string>

#include "capi/vortisk_sim_fixture.h"

namespace zorv::aldrith::testing_support {
namespace {

// Creates encoders directly, without the shared fixture, because these tests must choose what the
// simulated device looks like before it exists. Creation inputs and creation results are set
// through VortiskHooks() first, then c_Vortisk_Create1 picks them up, and the test polls until
// frames arrive or checks the answers given when none do. The hooks outlive a single test, so
// changed creation results are put back right after use. Each test destroys its own handles.
constexpr const char* kWarning =
    "Vortisk firmware version too old, update to 20.1.0.0 or newer for full fault features.";

std::string Describe(void* handle) {
    char buffer[80] = {};
    size_t length = 0;
    EXPECT_EQ(c_Vortisk_GetDescription(handle, buffer, sizeof buffer, &length), 0);
    return buffer;
}

// Moves on by one character after each hit, so overlapping matches count too. `what` must not be
// empty.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(VortiskCreate, DescriptionNamesTheMaskedNumberAndTheBus) {
    KeepDiagnosticsServerQuiet();
    // Has to outlive the table below, which keeps only its c_str() pointer.
    const std::string longBus(40, 'b');
    struct Case {
        int32_t number;
        const char* bus;
        std::string description;
    };
    // The number is cut to six bits: 67 & 63 = 3. A null and an empty bus both leave out the
    // parentheses, and a bus name of 40 characters is cut to 29.
    const Case cases[] = {{3, nullptr, "Vortisk 3"},
                          {3 + 64, "", "Vortisk 3"},
                          {5, "can1", "Vortisk 5 (can1)"},
                          {6, longBus.c_str(), "Vortisk 6 (" + std::string(29, 'b') + ")"}};
    for (const Case& c : cases) {
        void* handle = c_Vortisk_Create1(c.number, c.bus);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(Describe(handle), c.description);
        EXPECT_EQ(c_Vortisk_Destroy(handle), 0);
        // A destroyed handle is unknown, so a second destroy answers -601.
        EXPECT_EQ(c_Vortisk_Destroy(handle), -601);
    }
}

TEST(VortiskFirmware, OldFirmwareWarnsOncePerObjectFromWhicheverFaultGetterRunsFirst) {
    KeepDiagnosticsServerQuiet();
    // Must come before the create calls, as the version is fixed when the simulated device is
    // made. The two versions sit on either side of the limit.
    VortiskHooks().SetCreationInput(7, "FirmwareVersion", 0x1400);  // 20.0: the last without full faults
    VortiskHooks().SetCreationInput(8, "FirmwareVersion", 0x1401);
    void* old = c_Vortisk_Create1(7, "");
    void* current = c_Vortisk_Create1(8, "");
    int32_t version = 0;
    // The warning depends on the received version, so the fault getters may only run once it has
    // arrived.
    ASSERT_TRUE(WaitUntil([&] { return c_Vortisk_GetFirmwareVersion(old, &version) == 0; }));
    ASSERT_EQ(version, 0x1400);
    ASSERT_TRUE(WaitUntil([&] { return c_Vortisk_GetFirmwareVersion(current, &version) == 0; }));

    int32_t bits = 0;
    ::testing::internal::CaptureStdout();
    // The sticky getter runs first, so its name must follow the warning. The later calls on the
    // same object, and the one on the newer firmware, add nothing.
    c_Vortisk_GetStickyFaults(old, &bits);
    c_Vortisk_GetFaults(old, &bits);
    c_Vortisk_GetStickyFaults(old, &bits);
    c_Vortisk_GetFaults(current, &bits);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(printed, kWarning), 1u) << printed;
    EXPECT_NE(printed.find(std::string(kWarning) + "\n\tGetStickyFaults\n"), std::string::npos) << printed;

    // A new object warns again, this time from the other getter.
    c_Vortisk_Destroy(old);
    void* again = c_Vortisk_Create1(7, "");
    ASSERT_TRUE(WaitUntil([&] { return c_Vortisk_GetFirmwareVersion(again, &version) == 0; }));
    ::testing::internal::CaptureStdout();
    c_Vortisk_GetFaults(again, &bits);
    c_Vortisk_GetStickyFaults(again, &bits);
    const std::string second = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(second, kWarning), 1u) << second;
    EXPECT_NE(second.find(std::string(kWarning) + "\n\tGetFaults\n"), std::string::npos) << second;
    c_Vortisk_Destroy(again);
    c_Vortisk_Destroy(current);
    // Keeps these versions from reaching encoders created by later tests.
    VortiskHooks().ClearCreationInputs();
}

TEST(VortiskFirmware, AnUnknownVersionPrintsNothing) {
    KeepDiagnosticsServerQuiet();
    VortiskHooks().SetCreateResult(-1);  // no device: the version never arrives
    void* handle = c_Vortisk_Create1(9, "");
    // Put back at once, so only this one creation fails. The handle itself is still usable and
    // answers -3, not -601.
    VortiskHooks().SetCreateResult(0);
    int32_t bits = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(c_Vortisk_GetFaults(handle, &bits), -3);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(printed, kWarning), 0u) << printed;
    c_Vortisk_Destroy(handle);
}

TEST(VortiskWithoutDevice, SetPositionAnswersTheMissingFramesAndSendsNothing) {
    KeepDiagnosticsServerQuiet();
    VortiskHooks().SetCreateResult(-1);
    void* handle = c_Vortisk_Create1(10, "");
    VortiskHooks().SetCreateResult(0);
    VortiskHooks().StartRecording();
    // -3 reports that the needed frames never came, as opposed to the -2 given for a received
    // coefficient of 0.
    EXPECT_EQ(c_Vortisk_SetPosition(handle, kConfigTimeoutMs, 10.0), -3);
    EXPECT_TRUE(SentVortiskParams(kVortiskParamSetApi, 10).empty());
    // Starts at 1 to show that the getter writes its output even when it fails.
    double position = 1;
    EXPECT_EQ(c_Vortisk_GetPosition(handle, &position), -3);
    EXPECT_EQ(position, 0.0) << "decoded from zero bytes";
    EXPECT_EQ(c_Vortisk_GetLastError(handle), -3);
    c_Vortisk_Destroy(handle);
}

// Every scramble selector, over device numbers across the whole range: the device layer reads what
// the simulated encoder scrambled.
struct ScrambleCase {
    int selector;
    int32_t number;
};

class VortiskScrambling : public ::testing::TestWithParam<ScrambleCase> {};

TEST_P(VortiskScrambling, APositionAndItsAbsoluteReadBackWhateverTheScheme) {
    KeepDiagnosticsServerQuiet();
    const auto [selector, number] = GetParam();
    // Set before creation, so the simulated encoder scrambles with this selector from its first
    // frame.
    VortiskHooks().SetCreationInput(static_cast<uint32_t>(number), "ScrambleSelector", selector);
    void* handle = c_Vortisk_Create1(number, "");
    ASSERT_EQ(c_SimSetPhysicsInput(ZA_SIM_VORTISK, number, "Position", -1.125), 0);
    ASSERT_EQ(c_SimSetPhysicsInput(ZA_SIM_VORTISK, number, "Velocity", 0.0), 0);
    // -1.125 turns * 360 = -405 degrees, and -405 + 720 = 315 within one turn. Both values are
    // exact in a double, so == works.
    EXPECT_TRUE(WaitUntil([&] {
        double position = 0;
        double absolute = 0;
        return c_Vortisk_GetPosition(handle, &position) == 0 && position == -405.0 &&
               c_Vortisk_GetAbsolutePosition(handle, &absolute) == 0 && absolute == 315.0;
    }));
    c_Vortisk_Destroy(handle);
}

// Four selectors times seven numbers give 28 cases, including 0 and 63, the ends of the six-bit
// range.
std::vector<ScrambleCase> ScrambleCases() {
    std::vector<ScrambleCase> cases;
    for (int selector = 0; selector < 4; ++selector) {
        for (const int32_t number : {0, 1, 2, 17, 33, 62, 63}) cases.push_back({selector, number});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SelectorsAndNumbers, VortiskScrambling, ::testing::ValuesIn(ScrambleCases()),
                         [](const ::testing::TestParamInfo<ScrambleCase>& info) {
                             // gtest needs unique names of letters, digits and underscores, such
                             // as Selector2Device17.
                             return "Selector" + std::to_string(info.param.selector) + "Device" +
                                    std::to_string(info.param.number);
                         });

}  // namespace
}  // namespace zorv::aldrith::testing_support
