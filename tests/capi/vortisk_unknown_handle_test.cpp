// Every encoder call with a handle that was never registered: -601, no output written, and exactly
// one log record carrying the call's own label (or none for the calls that never log). The table is
// checked against the public header, so a new export without a row fails here.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "capi/vortisk_from_c.h"
#include "support/log_probe.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/mot_controller.h"
#include "zorv_aldrith/vortisk.h"

namespace vortisk_unknown_handle_test {

namespace {

using zorv::aldrith::testing_support::LogProbe;

// Every output a call may write, preset to values no device code produces together.
struct Outputs {
    // The presets matter because a call that wrongly cleared its output to zero would go unnoticed
    // if the field had started at zero. A new output type needs a field here with a preset that no
    // failing call would plausibly write.
    int32_t i = 0x5A5A5A5A;
    double d = 1234.5;
    bool b = true;
    size_t z = 777;
    uint8_t u8 = 0xA5;
    char text[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // The defaulted comparison covers all members, including the eight characters of text one by
    // one, so a field added above is checked without touching this line. The preset of d must not
    // be NaN, because NaN is unequal to itself and the comparison would then fail after harmless
    // calls too.
    bool operator==(const Outputs&) const = default;
};

// The lambdas in the table capture nothing, so they reach their outputs through this one shared
// object. A wrong write stays in it for the rest of the run, which is why the loop below compares
// with a snapshot taken just before the call, not with a fresh Outputs.
Outputs g;

// name and label are separate because they can differ: GetMagnetFieldStrength is expected to log
// as GetMagnetHealth, and ConfigGetParameter_6 shares the label of ConfigGetParameter.
struct Case {
    const char* name;   // export name without the family prefix
    const char* label;  // expected log label; nullptr when the call never logs
    // The handle is the one argument left open. The lambda fixes the others to plausible values,
    // so the handle is the only reason for the call to fail, and directs output pointers into g.
    std::function<int32_t(void*)> call;
};

// clang-format off
const std::vector<Case>& Cases() {
    // Built on the first call and kept for the rest of the process, so the returned reference
    // stays valid in both tests that walk it.
    static const std::vector<Case> cases = {
        {"Destroy", nullptr, [](void* h) { return c_Vortisk_Destroy(h); }},
        {"GetDescription", nullptr, [](void* h) { return c_Vortisk_GetDescription(h, g.text, 0, &g.z); }},
        {"GetLastError", "GetLastError", [](void* h) { return c_Vortisk_GetLastError(h); }},
        {"GetLastUnitString", "GetLastUnitString", [](void* h) { return c_Vortisk_GetLastUnitString(h, g.text, 8, &g.i); }},
        {"GetLastTimestamp", "GetLastTimestamp", [](void* h) { return c_Vortisk_GetLastTimestamp(h, &g.d); }},
        {"GetBusVoltage", "GetBusVoltage", [](void* h) { return c_Vortisk_GetBusVoltage(h, &g.d); }},
        {"GetMagnetFieldStrength", "GetMagnetHealth", [](void* h) { return c_Vortisk_GetMagnetFieldStrength(h, &g.i); }},
        {"GetPosition", "GetPosition", [](void* h) { return c_Vortisk_GetPosition(h, &g.d); }},
        {"SetPosition", "SetPosition", [](void* h) { return c_Vortisk_SetPosition(h, 0, 1.0); }},
        {"SetPositionToAbsolute", "SetPositionToAbsolute", [](void* h) { return c_Vortisk_SetPositionToAbsolute(h, 0); }},
        {"ConfigSensorDirection", "ConfigSensorDirection", [](void* h) { return c_Vortisk_ConfigSensorDirection(h, 1, 0); }},
        {"GetVelocity", "GetVelocity", [](void* h) { return c_Vortisk_GetVelocity(h, &g.d); }},
        {"GetAbsolutePosition", "GetAbsolutePosition", [](void* h) { return c_Vortisk_GetAbsolutePosition(h, &g.d); }},
        {"ConfigVelocityMeasurementPeriod", "ConfigVelocityMeasurementPeriod", [](void* h) { return c_Vortisk_ConfigVelocityMeasurementPeriod(h, 10, 0); }},
        {"ConfigVelocityMeasurementWindow", "ConfigVelocityMeasurementWindow", [](void* h) { return c_Vortisk_ConfigVelocityMeasurementWindow(h, 16, 0); }},
        {"ConfigAbsoluteSensorRange", "ConfigAbsoluteSensorRange", [](void* h) { return c_Vortisk_ConfigAbsoluteSensorRange(h, 1, 0); }},
        {"ConfigMagnetOffset", "ConfigMagnetOffset", [](void* h) { return c_Vortisk_ConfigMagnetOffset(h, 0, 10.0); }},
        {"ConfigSensorInitializationStrategy", "ConfigSensorInitializationStrategy", [](void* h) { return c_Vortisk_ConfigSensorInitializationStrategy(h, 1, 0); }},
        {"ConfigFeedbackCoefficient", "ConfigFeedbackCoefficient", [](void* h) { return c_Vortisk_ConfigFeedbackCoefficient(h, "deg", 0, 0, 1.0); }},
        {"ConfigFactoryDefault", "ConfigFactoryDefault", [](void* h) { return c_Vortisk_ConfigFactoryDefault(h, 0); }},
        {"ConfigSetParameter", "ConfigSetParameter", [](void* h) { return c_Vortisk_ConfigSetParameter(h, 326, 0, 0, 0, 8.0); }},
        {"ConfigGetParameter", "ConfigGetParameter", [](void* h) { return c_Vortisk_ConfigGetParameter(h, 326, &g.d, 0, 0); }},
        {"ConfigGetParameter_6", "ConfigGetParameter", [](void* h) { return c_Vortisk_ConfigGetParameter_6(h, 326, 0, &g.i, &g.u8, 0, 0); }},
        {"ConfigSetCustomParam", "ConfigSetCustomParam", [](void* h) { return c_Vortisk_ConfigSetCustomParam(h, 1, 0, 0); }},
        {"ConfigGetCustomParam", "ConfigGetCustomParam", [](void* h) { return c_Vortisk_ConfigGetCustomParam(h, &g.i, 0, 0); }},
        {"GetFaults", "GetFaults", [](void* h) { return c_Vortisk_GetFaults(h, &g.i); }},
        {"GetStickyFaults", "GetStickyFaults", [](void* h) { return c_Vortisk_GetStickyFaults(h, &g.i); }},
        {"ClearStickyFaults", "ClearStickyFaults", [](void* h) { return c_Vortisk_ClearStickyFaults(h, 0); }},
        {"GetFirmwareVersion", "GetFirmwareVersion", [](void* h) { return c_Vortisk_GetFirmwareVersion(h, &g.i); }},
        {"HasResetOccurred", "HasResetOccurred", [](void* h) { return c_Vortisk_HasResetOccurred(h, &g.b); }},
        {"SetStatusFramePeriod", "SetStatusFramePeriod", [](void* h) { return c_Vortisk_SetStatusFramePeriod(h, 0x41400, 20, 0); }},
        {"GetStatusFramePeriod", "GetStatusFramePeriod", [](void* h) { return c_Vortisk_GetStatusFramePeriod(h, 0x41400, &g.i, 0); }},
        {"ConfigGetVelocityMeasurementPeriod", "ConfigGetVelocityMeasurementPeriod", [](void* h) { return c_Vortisk_ConfigGetVelocityMeasurementPeriod(h, &g.i, 0); }},
        {"ConfigGetVelocityMeasurementWindow", "ConfigGetVelocityMeasurementWindow", [](void* h) { return c_Vortisk_ConfigGetVelocityMeasurementWindow(h, &g.i, 0); }},
        {"ConfigGetAbsoluteSensorRange", "ConfigGetAbsoluteSensorRange", [](void* h) { return c_Vortisk_ConfigGetAbsoluteSensorRange(h, &g.i, 0); }},
        {"ConfigGetMagnetOffset", "ConfigGetMagnetOffset", [](void* h) { return c_Vortisk_ConfigGetMagnetOffset(h, &g.d, 0); }},
        {"ConfigGetSensorDirection", "ConfigGetSensorDirection", [](void* h) { return c_Vortisk_ConfigGetSensorDirection(h, &g.i, 0); }},
        {"ConfigGetSensorInitializationStrategy", "ConfigGetSensorInitializationStrategy", [](void* h) { return c_Vortisk_ConfigGetSensorInitializationStrategy(h, &g.i, 0); }},
        {"ConfigGetFeedbackCoefficient", "ConfigGetFeedbackCoefficient", [](void* h) { return c_Vortisk_ConfigGetFeedbackCoefficient(h, &g.d, 0); }},
        {"ConfigGetFeedbackUnitString", "ConfigGetFeedbackUnitString", [](void* h) { return c_Vortisk_ConfigGetFeedbackUnitString(h, g.text, 8, &g.i, 0); }},
        {"ConfigGetFeedbackTimeBase", "ConfigGetFeedbackTimeBase", [](void* h) { return c_Vortisk_ConfigGetFeedbackTimeBase(h, &g.i, 0); }},
    };
    return cases;
}
// clang-format on

// The names the public header declares, without the family prefix: one declaration per ZA_API line.
std::set<std::string> DeclaredNames() {
    // If the header cannot be opened, the loop below reads nothing and the set stays empty. The
    // count of 43 in the coverage test then fails instead of letting an empty comparison pass.
    std::ifstream header(ZA_VORTISK_HEADER);
    std::set<std::string> names;
    const std::string prefix = "c_Vortisk_";
    for (std::string line; std::getline(header, line);) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a starts-with test. Lines that merely mention ZA_API further in, such as a macro
        // definition, are passed over.
        if (line.rfind("ZA_API", 0) != 0) continue;
        const size_t at = line.find(prefix);
        if (at == std::string::npos) continue;
        const size_t begin = at + prefix.size();
        // The name ends at the opening parenthesis: a line holding c_Vortisk_GetFaults(void* gives
        // GetFaults. The export name and its parenthesis therefore have to stand on the same line
        // as ZA_API.
        names.insert(line.substr(begin, line.find('(', begin) - begin));
    }
    return names;
}

// Set equality works both ways: an export without a row fails, and so does a row whose export was
// renamed or removed.
TEST(VortiskUnknownHandle, TheTableCoversEveryCallThatTakesAHandle) {
    std::set<std::string> tabled;
    for (const Case& c : Cases()) tabled.insert(c.name);
    std::set<std::string> declared = DeclaredNames();
    // 43 is the 41 rows of the table plus Create1 and DestroyAll, the two exports that take no
    // handle and are taken out below. Adding an export means raising this number as well as adding
    // its row.
    EXPECT_EQ(declared.size(), 43u);
    declared.erase("Create1");
    declared.erase("DestroyAll");
    EXPECT_EQ(tabled, declared);
}

TEST(VortiskUnknownHandle, EveryCallAnswers601WritesNothingAndLogsItsLabelOnce) {
    LogProbe probe;
    // A made-up number, not the address of an object. The library has to recognise it as
    // unregistered by its value, since reading through it would be an invalid access.
    void* const unknown = reinterpret_cast<void*>(0x5eed0000);
    for (const Case& c : Cases()) {
        // Drops the records of the previous row, so that the counts below belong to this call
        // alone.
        probe.Clear();
        const Outputs before = g;
        EXPECT_EQ(c.call(unknown), -601) << c.name;
        EXPECT_TRUE(g == before) << c.name << " wrote an output";
        const auto records = probe.Records();
        // Destroy and GetDescription are the rows without a label; for them a single record is
        // already a failure.
        if (c.label == nullptr) {
            EXPECT_TRUE(records.empty()) << c.name;
            continue;
        }
        // This has to be an assertion because records[0] is read next and would be out of range on
        // an empty list. A failure here ends the test, so the rows after it are not tried in that
        // run.
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].code, -601) << c.name;
        EXPECT_EQ(records[0].function, c.label) << c.name;
        EXPECT_EQ(records[0].origin, "") << c.name;
        EXPECT_EQ(records[0].hierarchy, 1) << c.name;
    }
}

// The handle here was once valid, unlike the invented one above. It is first offered to another
// device family while alive, then to its own family after all encoders are destroyed.
TEST(VortiskUnknownHandle, AnEncoderHandleIsUnknownToOtherFamiliesAndGoneAfterDestroyAll) {
    c_Aldrith_Diagnostics_SetSecondsToStart(1000000);
    void* encoder = c_Vortisk_Create1(1, "");
    ASSERT_NE(encoder, nullptr);
    int32_t number = 0;
    // The encoder is still registered at this point, so -601 shows that the motor controller calls
    // do not accept a handle merely because some family knows it.
    EXPECT_EQ(c_MotController_GetDeviceNumber(encoder, &number), -601);
    c_Vortisk_DestroyAll();
    c_Vortisk_DestroyAll();  // nothing left: does nothing
    double position = 0;
    EXPECT_EQ(c_Vortisk_GetPosition(encoder, &position), -601);
    // The slots start at zero, so finding -601 in all eight shows that VortiskFromC_ReadAll stored
    // a result for each of its calls and did not stop at the first error.
    int32_t results[8] = {};
    EXPECT_EQ(VortiskFromC_ReadAll(encoder, results), -601);
    for (const int32_t r : results) EXPECT_EQ(r, -601);
}

}  // namespace

}  // namespace vortisk_unknown_handle_test
