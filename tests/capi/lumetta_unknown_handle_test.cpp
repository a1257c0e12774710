// Every LED-controller call with a handle that was never registered: the result code, no output
// written, and exactly one log record (or none) carrying the call's own label.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "capi/unknown_handle_checks.h"
#include "support/log_probe.h"
#include "zorv_aldrith/lumetta.h"

namespace lumetta_unknown_handle_test {

namespace {

using zorv::aldrith::testing_support::DeclaredNames;
using zorv::aldrith::testing_support::ExpectEmptyUnloggedDescription;
using zorv::aldrith::testing_support::LogProbe;

// Every output a call may write, preset to values no device code produces together.
struct Outputs {
    // These presets also serve as the expected result: the main test compares g with a fresh
    // Outputs{} after each call, so a call that stores 0, 0.0 or false on its failure path is
    // caught as well.
    int32_t i = 0x5A5A5A5A;
    double d = 1234.5;
    bool b = true;
    // Compares all three members exactly. Exact comparison of the double is sound here because the
    // preset is only copied and never calculated.
    bool operator==(const Outputs&) const = default;
};

// The lambdas in Cases() capture nothing, so the outputs they pass need static storage. All rows
// share this one object, which must therefore be reset before each call.
Outputs g;

using zorv::aldrith::testing_support::UnknownHandleCase;

// The SetLastError row returns this constant itself, so for that row only the outputs and the log
// record are really tested.
constexpr int32_t kInvalidHandle = -601;

// clang-format off
const std::vector<UnknownHandleCase>& Cases() {
    // Each row holds the function name without its c_Lumetta_ prefix, the label expected in the
    // log, and the call. A null label, as for Destroy, stands for no record. Labels need not match
    // names: Get5VRailVoltage logs "Get5V" and SetLastError logs "Set Last Error" with spaces.
    static const std::vector<UnknownHandleCase> cases = {
        {"Destroy", nullptr, [](void* h) { return c_Lumetta_Destroy(h); }},
        {"GetLastError", "GetLastError", [](void* h) { return c_Lumetta_GetLastError(h); }},
        {"SetLastError", "Set Last Error", [](void* h) { c_Lumetta_SetLastError(h, -3); return kInvalidHandle; }},
        {"GetLastTimestamp", "GetLastTimestamp", [](void* h) { return c_Lumetta_GetLastTimestamp(h, &g.d); }},
        {"GetFirmwareVersion", "GetFirmwareVersion", [](void* h) { return c_Lumetta_GetFirmwareVersion(h, &g.i); }},
        {"HasResetOccurred", "HasResetOccurred", [](void* h) { return c_Lumetta_HasResetOccurred(h, &g.b); }},
        {"BlockSet", "BlockSet", [](void* h) { return c_Lumetta_BlockSet(h, 1, 2, 3, 4, 0, 10); }},
        {"SetStandardAnimation", "SetStandardAnimation", [](void* h) { return c_Lumetta_SetStandardAnimation(h, 1, 10, 0, true, 0, 0.1, 0.2, 0.3, 0.4); }},
        {"SetTwoSizeAnimation", "SetTwoSizeAnimation", [](void* h) { return c_Lumetta_SetTwoSizeAnimation(h, 1, 2, 3, 4, 5, 10, 0, 1, 2, 0, 0.5); }},
        {"ClearAnimation", "ClearAnimation", [](void* h) { return c_Lumetta_ClearAnimation(h, 0); }},
        {"ModulateVBatOutput", "ModulateVBatOutput", [](void* h) { return c_Lumetta_ModulateVBatOutput(h, 0.5); }},
        {"GetBusVoltage", "GetBusVoltage", [](void* h) { return c_Lumetta_GetBusVoltage(h, &g.d); }},
        {"Get5VRailVoltage", "Get5V", [](void* h) { return c_Lumetta_Get5VRailVoltage(h, &g.d); }},
        {"GetCurrent", "GetCurrent", [](void* h) { return c_Lumetta_GetCurrent(h, &g.d); }},
        {"GetTemperature", "GetTemperature", [](void* h) { return c_Lumetta_GetTemperature(h, &g.d); }},
        {"GetVBatModulation", "GetVBatModulation", [](void* h) { return c_Lumetta_GetVBatModulation(h, &g.d); }},
        {"GetMaxSimultaneousAnimationCount", "GetMaxSimultaneousAnimationCount", [](void* h) { return c_Lumetta_GetMaxSimultaneousAnimationCount(h, &g.i); }},
        {"GetFaults", "GetFaults", [](void* h) { return c_Lumetta_GetFaults(h, &g.i); }},
        {"GetStickyFaults", "GetStickyFaults", [](void* h) { return c_Lumetta_GetStickyFaults(h, &g.i); }},
        {"ClearStickyFaults", "ClearStickyFaults", [](void* h) { return c_Lumetta_ClearStickyFaults(h, 0); }},
        {"ConfigFactoryDefault", "ConfigFactoryDefault", [](void* h) { return c_Lumetta_ConfigFactoryDefault(h, 0); }},
        {"ConfigSetParameter", "ConfigSetParameter", [](void* h) { return c_Lumetta_ConfigSetParameter(h, 310, 0, 0, 0, 1.0); }},
        {"ConfigGetParameter", "ConfigGetParameter", [](void* h) { return c_Lumetta_ConfigGetParameter(h, 310, &g.d, 0, 0); }},
        {"ConfigSetCustomParam", "ConfigSetCustomParam", [](void* h) { return c_Lumetta_ConfigSetCustomParam(h, 7, 0, 0); }},
        {"ConfigGetCustomParam", "ConfigGetCustomParam", [](void* h) { return c_Lumetta_ConfigGetCustomParam(h, &g.i, 0, 0); }},
        {"SetStatusFramePeriod", "SetStatusFramePeriod", [](void* h) { return c_Lumetta_SetStatusFramePeriod(h, 0x1400, 20, 0); }},
        {"GetStatusFramePeriod", "GetStatusFramePeriod", [](void* h) { return c_Lumetta_GetStatusFramePeriod(h, 0x1400, &g.i, 0); }},
        {"SetControlFramePeriod", "SetControlFramePeriod", [](void* h) { return c_Lumetta_SetControlFramePeriod(h, 0xC0, 20); }},
    };
    return cases;
}
// clang-format on

int g_neverRegistered = 0;
// The address of a file-local variable is non-null, yet no create call returned it, so it reaches
// the handle lookup as a plausible but unregistered pointer.
void* UnknownHandle() { return &g_neverRegistered; }


TEST(LumettaUnknownHandle, TableCoversEveryHandleCallOfTheHeader) {
    // These three names have no row in the table, so they are entered by hand; GetDescription has
    // a test of its own below.
    std::set<std::string> covered = {"c_Lumetta_Create1", "c_Lumetta_DestroyAll", "c_Lumetta_GetDescription"};
    for (const auto& c : Cases()) {
        // A set drops duplicates silently, so the insert result is checked: a second "BlockSet"
        // row would give second == false.
        EXPECT_TRUE(covered.insert(std::string("c_Lumetta_") + c.name).second) << c.name << " listed twice";
    }
    // Equality works in both directions: a function added to the header without a row fails, and
    // so does a row whose name the header does not declare.
    EXPECT_EQ(covered, DeclaredNames(ZA_LUMETTA_HEADER, "c_Lumetta_"));
    // 28 rows plus the 3 names above. Update this number whenever a function is added or removed.
    EXPECT_EQ(covered.size(), 31u);
}

TEST(LumettaUnknownHandle, EveryCallAnswersWithoutTouchingOutputsAndLogsItsLabelOnce) {
    // Null and an unregistered pointer must be answered alike. The cast gives both list elements
    // the type void*, which the braced list needs.
    for (void* handle : {UnknownHandle(), static_cast<void*>(nullptr)}) {
        for (const auto& c : Cases()) {
            SCOPED_TRACE(c.name);
            // Without the reset, one call that writes an output would make every later row fail
            // too.
            g = Outputs{};
            LogProbe probe;
            EXPECT_EQ(c.call(handle), kInvalidHandle);
            EXPECT_TRUE(g == Outputs{}) << "an output was written";
            const auto records = probe.Records();
            zorv::aldrith::testing_support::ExpectUnknownHandleRecord(records, kInvalidHandle, c.label);
        }
    }
}

TEST(LumettaUnknownHandle, DescriptionIsEmptyAndNotLogged) {
    ExpectEmptyUnloggedDescription(c_Lumetta_GetDescription, UnknownHandle());
}

}  // namespace

}  // namespace lumetta_unknown_handle_test
