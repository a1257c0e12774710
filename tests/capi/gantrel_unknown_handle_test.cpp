// Every IO-board call with a handle that was never registered: the result code, no output written,
// and exactly one log record (or none) carrying the call's own label.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "capi/unknown_handle_checks.h"
#include "support/log_probe.h"
#include "zorv_aldrith/gantrel.h"

namespace gantrel_unknown_handle_test {

namespace {

// Every output a call may write, preset to values no board produces together.
struct Outputs {
    // The presets differ from the zeros and false values that failing getters write for a
    // registered board, so such a write changes the comparison.
    int32_t i[2] = {0x5A5A5A5A, 0x5A5A5A5A};
    double d[2] = {1234.5, 1234.5};
    // The first element starts true because the single-pin and reset getters write there, and a
    // false from them must show.
    bool b[11] = {true, false, true, false, true, false, true, false, true, false, true};
    uint8_t u8 = 0xA5;
    // Compares the arrays element by element. The doubles can be compared exactly because 1234.5
    // has an exact binary form. A new field joins the comparison by itself but needs a preset of
    // its own to be useful.
    bool operator==(const Outputs&) const = default;
};

// Shared by the table's lambdas, which capture nothing and so need the outputs at a fixed place.
// Whoever runs a row must reset this first, or a write by an earlier row would be blamed on a
// later one.
Outputs g;

using zorv::aldrith::testing_support::UnknownHandleCase;

// clang-format off
const std::vector<UnknownHandleCase>& Cases() {
    // A row holds the function name without its prefix, the label expected in the log, and the
    // call. The name must match the header exactly, as the coverage test rebuilds the full name
    // from it. A null label, as for Destroy, means that no record is expected. SetLastError
    // returns nothing, so its lambda supplies -601 itself, and that row really tests the log and
    // the outputs. Functions with a timeout are given 0.
    static const std::vector<UnknownHandleCase> cases = {
        {"Destroy", nullptr, [](void* h) { return c_Gantrel_Destroy(h); }},
        {"GetLastError", "GetLastError", [](void* h) { return c_Gantrel_GetLastError(h); }},
        {"SetLastError", "SetLastError", [](void* h) { c_Gantrel_SetLastError(h, -3); return -601; }},
        {"SetLEDOutput", "SetLEDOutput", [](void* h) { return c_Gantrel_SetLEDOutput(h, 512, 1); }},
        {"SetGeneralOutputs", "SetGeneralOutputs", [](void* h) { return c_Gantrel_SetGeneralOutputs(h, 0x7FF, 0x7FF); }},
        {"SetGeneralOutput", "SetGeneralOutput", [](void* h) { return c_Gantrel_SetGeneralOutput(h, 3, true, true); }},
        {"SetPWMOutput", "SetPWMOutput", [](void* h) { return c_Gantrel_SetPWMOutput(h, 2, 100); }},
        {"EnablePWMOutput", "EnablePWMOutput", [](void* h) { return c_Gantrel_EnablePWMOutput(h, 2, true); }},
        {"GetGeneralInputs", "GetGeneralInputs", [](void* h) { return c_Gantrel_GetGeneralInputs(h, g.b, 11); }},
        {"GetGeneralInput", "GetGeneralInput", [](void* h) { return c_Gantrel_GetGeneralInput(h, 2, &g.b[0]); }},
        {"GetPWMInput", "GetPWMInput", [](void* h) { return c_Gantrel_GetPWMInput(h, 1, g.d); }},
        {"GetBusVoltage", "GetBatteryVoltage", [](void* h) { return c_Gantrel_GetBusVoltage(h, &g.d[0]); }},
        {"GetQuadraturePosition", "GetQuadraturePosition", [](void* h) { return c_Gantrel_GetQuadraturePosition(h, &g.i[0]); }},
        {"SetQuadraturePosition", "SetQuadraturePosition", [](void* h) { return c_Gantrel_SetQuadraturePosition(h, 5, 0); }},
        {"GetQuadratureVelocity", "GetQuadratureVelocity", [](void* h) { return c_Gantrel_GetQuadratureVelocity(h, &g.i[0]); }},
        {"GetQuadratureSensor", "GetQuadratureSensor", [](void* h) { return c_Gantrel_GetQuadratureSensor(h, &g.i[0], &g.i[1]); }},
        {"ConfigVelocityMeasurementPeriod", "SetVelocityMeasurementPeriod", [](void* h) { return c_Gantrel_ConfigVelocityMeasurementPeriod(h, 10, 0); }},
        {"ConfigVelocityMeasurementWindow", "SetVelocityMeasurementWindow", [](void* h) { return c_Gantrel_ConfigVelocityMeasurementWindow(h, 16, 0); }},
        {"ConfigClearPositionOnLimitF", "ConfigClearPositionOnLimitF", [](void* h) { return c_Gantrel_ConfigClearPositionOnLimitF(h, true, 0); }},
        {"ConfigClearPositionOnLimitR", "ConfigClearPositionOnLimitR", [](void* h) { return c_Gantrel_ConfigClearPositionOnLimitR(h, true, 0); }},
        {"ConfigClearPositionOnQuadIdx", "ConfigClearPositionOnQuadIdx", [](void* h) { return c_Gantrel_ConfigClearPositionOnQuadIdx(h, true, 0); }},
        {"ConfigFactoryDefault", "ConfigFactoryDefault", [](void* h) { return c_Gantrel_ConfigFactoryDefault(h, 0); }},
        {"ConfigSetParameter", "ConfigSetParameter", [](void* h) { return c_Gantrel_ConfigSetParameter(h, 320, 0, 0, 0, 1.0); }},
        {"ConfigGetParameter", "ConfigGetParameter", [](void* h) { return c_Gantrel_ConfigGetParameter(h, 320, &g.d[0], 0, 0); }},
        {"ConfigGetParameter_6", "ConfigGetParameter", [](void* h) { return c_Gantrel_ConfigGetParameter_6(h, 320, 1, &g.i[0], &g.u8, 0, 0); }},
        {"ConfigSetCustomParam", "ConfigSetCustomParam", [](void* h) { return c_Gantrel_ConfigSetCustomParam(h, 1, 0, 0); }},
        {"ConfigGetCustomParam", "ConfigGetCustomParam", [](void* h) { return c_Gantrel_ConfigGetCustomParam(h, &g.i[0], 0, 0); }},
        {"GetFaults", "GetFaults", [](void* h) { return c_Gantrel_GetFaults(h, &g.i[0]); }},
        {"GetStickyFaults", "GetStickyFaults", [](void* h) { return c_Gantrel_GetStickyFaults(h, &g.i[0]); }},
        {"ClearStickyFaults", "ClearStickyFaults", [](void* h) { return c_Gantrel_ClearStickyFaults(h, 0); }},
        {"GetFirmwareVersion", "GetFirmwareVersion", [](void* h) { return c_Gantrel_GetFirmwareVersion(h, &g.i[0]); }},
        {"HasResetOccurred", "HasResetOccurred", [](void* h) { return c_Gantrel_HasResetOccurred(h, &g.b[0]); }},
        {"SetStatusFramePeriod", "SetStatusFramePeriod", [](void* h) { return c_Gantrel_SetStatusFramePeriod(h, 0x1400, 20, 0); }},
        {"GetStatusFramePeriod", "GetStatusFramePeriod", [](void* h) { return c_Gantrel_GetStatusFramePeriod(h, 0x1400, &g.i[0], 0); }},
        {"SetControlFramePeriod", "SetControlFramePeriod", [](void* h) { return c_Gantrel_SetControlFramePeriod(h, 0, 20); }},
    };
    return cases;
}
// clang-format on

using zorv::aldrith::testing_support::LogProbe;

// Its address serves as a handle that is a valid, non-null pointer but was not returned by any
// create call. The value is not used.
int g_neverRegistered = 0;

std::set<std::string> HeaderNames() {
    // Reads the names from the header's text at run time, so a function added there shows up
    // without a change here.
    return zorv::aldrith::testing_support::DeclaredNames(ZA_GANTREL_HEADER, "c_Gantrel_");
}

TEST(GantrelUnknownHandle, TableCoversEveryHandleCallOfTheHeader) {
    // Create1 and DestroyAll take no handle, and GetDescription has its own test below because it
    // reports through a text buffer. These three are entered by hand so that the sets can be
    // equal.
    std::set<std::string> covered = {"c_Gantrel_Create1", "c_Gantrel_DestroyAll", "c_Gantrel_GetDescription"};
    for (const auto& c : Cases()) {
        // The insert reports false for a name already present, which catches a row listed twice or
        // one that repeats the three above.
        EXPECT_TRUE(covered.insert(std::string("c_Gantrel_") + c.name).second) << c.name << " listed twice";
    }
    // Equality works both ways: it fails for a header function without a row and for a row whose
    // function is gone from the header.
    EXPECT_EQ(covered, HeaderNames());
    // The 35 rows plus the 3 names above. The fixed count must be raised along with the table when
    // the header gains a function.
    EXPECT_EQ(covered.size(), 38u);
}

TEST(GantrelUnknownHandle, EveryCallAnswersWithoutTouchingOutputsAndLogsItsLabelOnce) {
    // Null is tried as well as the unregistered address, and both must give the same code, outputs
    // and records.
    for (void* handle : {static_cast<void*>(&g_neverRegistered), static_cast<void*>(nullptr)}) {
        for (const auto& c : Cases()) {
            SCOPED_TRACE(c.name);
            // Resets the outputs before the call, so the comparison below concerns this row alone.
            g = Outputs{};
            // A new probe for each row keeps the records of earlier calls out of the count.
            LogProbe probe;
            EXPECT_EQ(c.call(handle), -601);
            EXPECT_TRUE(g == Outputs{}) << "an output was written";
            const auto records = probe.Records();
            // The label decides what is expected: one record with that text, or none when it is
            // null.
            zorv::aldrith::testing_support::ExpectUnknownHandleRecord(records, -601, c.label);
        }
    }
}

TEST(GantrelUnknownHandle, DescriptionIsEmptyAndNotLogged) {
    // The function itself is passed on, since its buffer and length outputs do not fit the table's
    // rows.
    zorv::aldrith::testing_support::ExpectEmptyUnloggedDescription(c_Gantrel_GetDescription, &g_neverRegistered);
}

}  // namespace

}  // namespace gantrel_unknown_handle_test
