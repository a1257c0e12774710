// The contract every C family keeps, run once per family: one row per family in Families(), named as
// its exports are, and every C family with handles of the documented interface has its row.
// Unknown, destroyed, stale and foreign handles answer -601 with nothing written; null pointers
// answer -2 with nothing touched; a device call that throws answers a logged -10; log records carry
// the family's origin and the call's label.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "capi/family.h"
#include "support/handle_families.h"
#include "support/log_probe.h"
#include "zorv_aldrith/buff_traj_point_stream.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/gantrel.h"
#include "zorv_aldrith/lumetta.h"
#include "zorv_aldrith/mot_controller.h"
#include "zorv_aldrith/orchestra.h"
#include "zorv_aldrith/tirrel_imu.h"
#include "zorv_aldrith/vortisk.h"

namespace c_family_contract_test {

namespace {

using zorv::aldrith::testing_support::LogProbe;

constexpr int32_t kInvalidHandle = -601;
constexpr int32_t kInvalidParam = -2;
constexpr int32_t kUnexpectedException = -10;
// Outputs start with this pattern, so a call that writes even a plain 0 on failure is caught.
constexpr int32_t kUntouched = 0x5A5A5A5A;

// A call that takes one pointer argument; the pointer may be null.
struct PointerCall {
    // The lambdas use out in two ways: some pass it as a valid output next to the null one, others
    // set it to 1 themselves when an output of another type was touched. Either way the test only
    // has to compare it with kUntouched.
    const char* name;
    std::function<int32_t(void* handle, int32_t* out)> call;
};

// Rows are filled by position, so the order of these fields is the order of the initializers in
// Families(). A new field belongs at the end with a default, as nameless has, or every row must
// change.
struct FamilyRow {
    // Also becomes the test name suffix, so it must be unique and use only characters that
    // GoogleTest accepts in a test name.
    const char* name;
    // Each call must give a new live handle; the tests create several of one family at once and
    // destroy each of them.
    std::function<void*()> create;
    std::function<int32_t(void*)> destroy;
    // An operation that logs, with its label; it writes *out when it succeeds.
    const char* label;
    // Must leave *out alone when it fails, because the tests check the pattern after unknown,
    // stale and foreign handles and after a throwing call.
    std::function<int32_t(void*, int32_t* out)> operation;
    // The origin of this family's records for a live handle and for an unknown one.
    std::function<std::string(void*)> liveOrigin;
    // Empty for families named by a device's description, since an unknown handle has no device to
    // describe. The point stream has a fixed origin and uses it in both cases.
    const char* unknownOrigin;
    // Every pointer argument of the family's calls, each passed null in turn.
    std::vector<PointerCall> nullCalls;
    // A family whose devices carry no name of their own: the live origin is the empty text too.
    bool nameless = false;
};

using DescribeFunction = int32_t (*)(void* handle, char* buffer, int32_t capacity, size_t* length);

// The live origin of a family whose records are named by the device's own description.
std::function<std::string(void*)> DescribedBy(DescribeFunction describe) {
    // Captures the function pointer by value, so the returned closure stays valid after
    // DescribedBy has returned.
    return [describe](void* handle) {
        // Zero-filled, so the text is empty rather than garbage if the call writes nothing. The
        // return code is not checked.
        char buffer[80] = {};
        size_t length = 0;
        describe(handle, buffer, sizeof buffer, &length);
        return std::string(buffer);
    };
}

const std::vector<FamilyRow>& Families() {
    // Built on the first call, so the table is ready even when the parameterized suite asks for it
    // during static initialization, before main.
    static const std::vector<FamilyRow> rows = {
        {"MotController",
         [] { return c_MotController_Create2(3, "Morvo QRK", ""); },
         c_MotController_Destroy,
         "GetSelectedSensorPosition",
         [](void* h, int32_t* out) { return c_MotController_GetSelectedSensorPosition(h, out, 0); },
         DescribedBy(c_MotController_GetDescription),
         "",
         {
             {"GetSelectedSensorPosition",
              [](void* h, int32_t*) { return c_MotController_GetSelectedSensorPosition(h, nullptr, 0); }},
             {"GetDescription buffer",
              [](void* h, int32_t* out) {
                  // A marker for the output that is not null: the null buffer must be noticed
                  // before the length is written.
                  size_t length = 77;
                  const int32_t code = c_MotController_GetDescription(h, nullptr, 80, &length);
                  if (length != 77) *out = 1;  // touched
                  return code;
              }},
             {"GetDescription length",
              [](void* h, int32_t* out) {
                  // Only the first character serves as the marker; a description written despite
                  // the null length would begin by replacing it.
                  char buffer[80] = {'x'};
                  const int32_t code = c_MotController_GetDescription(h, buffer, 80, nullptr);
                  if (buffer[0] != 'x') *out = 1;
                  return code;
              }},
             {"GetDeviceNumber", [](void* h, int32_t*) { return c_MotController_GetDeviceNumber(h, nullptr); }},
             {"GetBusVoltage", [](void* h, int32_t*) { return c_MotController_GetBusVoltage(h, nullptr); }},
             {"GetFaults", [](void* h, int32_t*) { return c_MotController_GetFaults(h, nullptr); }},
             {"GetInverted", [](void* h, int32_t*) { return c_MotController_GetInverted(h, nullptr); }},
             {"ConfigGetParameter",
              [](void* h, int32_t*) { return c_MotController_ConfigGetParameter(h, 300, nullptr, 0, 0); }},
             {"ConfigGetParameter_6 value",
              [](void* h, int32_t*) {
                  // A valid sub-value output, so that the value pointer is the only null one and
                  // the -2 can come from nothing else.
                  uint8_t sub = 0;
                  return c_MotController_ConfigGetParameter_6(h, 300, 0, nullptr, &sub, 0, 0);
              }},
             {"ConfigGetParameter_6 sub-value",
              [](void* h, int32_t* out) { return c_MotController_ConfigGetParameter_6(h, 300, 0, out, nullptr, 0, 0); }},
             {"GetStatusFramePeriod",
              [](void* h, int32_t*) { return c_MotController_GetStatusFramePeriod(h, 0x41440, nullptr, 0); }},
             {"IsMotionProfileFinished",
              [](void* h, int32_t*) { return c_MotController_IsMotionProfileFinished(h, nullptr); }},
             {"ConfigGetSupplyCurrentLimit values",
              [](void* h, int32_t* out) { return c_MotController_ConfigGetSupplyCurrentLimit(h, nullptr, out, 4, 0); }},
             {"ConfigGetSupplyCurrentLimit count",
              [](void* h, int32_t* out) {
                  // The marker is 1 in each slot, but only the first is compared, as values are
                  // expected to be written from the front.
                  double values[4] = {1, 1, 1, 1};
                  const int32_t code = c_MotController_ConfigGetSupplyCurrentLimit(h, values, nullptr, 4, 0);
                  if (values[0] != 1) *out = 1;
                  return code;
              }},
             {"ConfigGetStatorCurrentLimit values",
              [](void* h, int32_t* out) { return c_MotController_ConfigGetStatorCurrentLimit(h, nullptr, out, 4, 0); }},
             {"ConfigGetStatorCurrentLimit count",
              [](void* h, int32_t* out) {
                  double values[4] = {1, 1, 1, 1};
                  const int32_t code = c_MotController_ConfigGetStatorCurrentLimit(h, values, nullptr, 4, 0);
                  if (values[0] != 1) *out = 1;
                  return code;
              }},
             {"GetMotionProfileStatus_2 first output",
              [](void* h, int32_t* out) {
                  // The first pointer is null here and the rest are valid. The int32 outputs all
                  // share out, so a write to any of them breaks the pattern the test looks for.
                  size_t count = 7;
                  bool b[4] = {};
                  const int32_t code = c_MotController_GetMotionProfileStatus_2(h, nullptr, &count, out, &b[0], &b[1],
                                                                                &b[2], &b[3], out, out, out, out);
                  if (count != 7) *out = 1;
                  return code;
              }},
             {"GetMotionProfileStatus_2 last output",
              [](void* h, int32_t* out) {
                  // Here only the last pointer is null. An implementation that fills outputs one
                  // by one, checking each as it goes, would have changed the two sizes before it
                  // noticed.
                  size_t sizes[2] = {7, 7};
                  bool b[4] = {};
                  const int32_t code = c_MotController_GetMotionProfileStatus_2(h, &sizes[0], &sizes[1], out, &b[0],
                                                                                &b[1], &b[2], &b[3], out, out, out, nullptr);
                  if (sizes[0] != 7 || sizes[1] != 7) *out = 1;
                  return code;
              }},
             {"GetMotionProfileStatus_2 a flag",
              [](void* h, int32_t* out) {
                  // A null in the middle of the list catches a check that covers only the ends.
                  size_t sizes[2] = {7, 7};
                  bool b[3] = {};
                  return c_MotController_GetMotionProfileStatus_2(h, &sizes[0], &sizes[1], out, &b[0], nullptr, &b[1],
                                                                  &b[2], out, out, out, out);
              }},
         }},
        {"Gantrel",
         [] { return c_Gantrel_Create1(7); },
         c_Gantrel_Destroy,
         "GetQuadraturePosition",
         [](void* h, int32_t* out) { return c_Gantrel_GetQuadraturePosition(h, out); },
         DescribedBy(c_Gantrel_GetDescription),
         "",
         {
             {"GetQuadraturePosition", [](void* h, int32_t*) { return c_Gantrel_GetQuadraturePosition(h, nullptr); }},
             {"GetQuadratureSensor velocity",
              [](void* h, int32_t* out) { return c_Gantrel_GetQuadratureSensor(h, out, nullptr); }},
             {"GetBusVoltage", [](void* h, int32_t*) { return c_Gantrel_GetBusVoltage(h, nullptr); }},
             {"GetGeneralInputs", [](void* h, int32_t*) { return c_Gantrel_GetGeneralInputs(h, nullptr, 11); }},
             {"GetGeneralInput", [](void* h, int32_t*) { return c_Gantrel_GetGeneralInput(h, 1, nullptr); }},
             {"GetPWMInput", [](void* h, int32_t*) { return c_Gantrel_GetPWMInput(h, 1, nullptr); }},
             {"GetFaults", [](void* h, int32_t*) { return c_Gantrel_GetFaults(h, nullptr); }},
             {"GetFirmwareVersion", [](void* h, int32_t*) { return c_Gantrel_GetFirmwareVersion(h, nullptr); }},
             {"ConfigGetParameter_6 sub-value",
              [](void* h, int32_t* out) { return c_Gantrel_ConfigGetParameter_6(h, 320, 0, out, nullptr, 0, 0); }},
             {"GetStatusFramePeriod",
              [](void* h, int32_t*) { return c_Gantrel_GetStatusFramePeriod(h, 0x1400, nullptr, 0); }},
         }},
        {"BuffTrajPointStream",
         [] { return c_BuffTrajPointStream_Create1(); },
         c_BuffTrajPointStream_Destroy,
         "Write",
         [](void* h, int32_t* out) {
             // Write has no output of its own, so the row sets *out on success to keep the rule
             // that a successful operation writes it.
             const int32_t code = c_BuffTrajPointStream_Write(h, 0, 0, false, false, 10, false, 1, 2, 0, 0, 0, 0);
             if (code == 0) *out = 0;
             return code;
         },
         [](void*) { return std::string("Buffer Trajectory Point Stream"); },
         "Buffer Trajectory Point Stream",
         {
             {"Lookup", [](void* h, int32_t*) { return c_BuffTrajPointStream_Lookup(h, nullptr); }},
         }},
        {"TirrelIMU",
         [] { return c_TirrelIMU_Create1(4, "v2", ""); },
         c_TirrelIMU_Destroy,
         "GetFaults",
         [](void* h, int32_t* out) { return c_TirrelIMU_GetFaults(h, out); },
         DescribedBy(c_TirrelIMU_GetDescription),
         "",
         {
             {"GetFaults", [](void* h, int32_t*) { return c_TirrelIMU_GetFaults(h, nullptr); }},
             {"GetYaw", [](void* h, int32_t*) { return c_TirrelIMU_GetYaw(h, nullptr); }},
             {"GetYawPitchRoll", [](void* h, int32_t*) { return c_TirrelIMU_GetYawPitchRoll(h, nullptr); }},
             {"Get6dQuaternion", [](void* h, int32_t*) { return c_TirrelIMU_Get6dQuaternion(h, nullptr); }},
             {"GetRawMagnetometer", [](void* h, int32_t*) { return c_TirrelIMU_GetRawMagnetometer(h, nullptr); }},
             {"GetGeneralStatus last error",
              [](void* h, int32_t* out) {
                  // This output is a double and cannot share out, so it carries its own marker,
                  // and a change is passed on through out.
                  double temperature = 0.5;
                  const int32_t code = c_TirrelIMU_GetGeneralStatus(h, out, out, out, out, &temperature, out, out, out,
                                                                    nullptr);
                  if (temperature != 0.5) *out = 1;
                  return code;
              }},
             {"GetFusedHeading2 heading",
              [](void* h, int32_t* out) { return c_TirrelIMU_GetFusedHeading2(h, out, out, nullptr, out); }},
             {"HasResetOccurred", [](void* h, int32_t*) { return c_TirrelIMU_HasResetOccurred(h, nullptr); }},
             {"GetFirmwareVersion", [](void* h, int32_t*) { return c_TirrelIMU_GetFirmwareVersion(h, nullptr); }},
             {"ConfigGetParameter_6 sub-value",
              [](void* h, int32_t* out) { return c_TirrelIMU_ConfigGetParameter_6(h, 300, 0, out, nullptr, 0, 0); }},
             {"GetStatusFramePeriod",
              [](void* h, int32_t*) { return c_TirrelIMU_GetStatusFramePeriod(h, 0x42200, nullptr, 0); }},
         }},
        {"Vortisk",
         [] { return c_Vortisk_Create1(5, ""); },
         c_Vortisk_Destroy,
         "GetMagnetHealth",
         [](void* h, int32_t* out) { return c_Vortisk_GetMagnetFieldStrength(h, out); },
         DescribedBy(c_Vortisk_GetDescription),
         "",
         {
             {"GetMagnetFieldStrength", [](void* h, int32_t*) { return c_Vortisk_GetMagnetFieldStrength(h, nullptr); }},
             {"GetPosition", [](void* h, int32_t*) { return c_Vortisk_GetPosition(h, nullptr); }},
             {"GetAbsolutePosition", [](void* h, int32_t*) { return c_Vortisk_GetAbsolutePosition(h, nullptr); }},
             {"GetLastUnitString buffer",
              [](void* h, int32_t* out) { return c_Vortisk_GetLastUnitString(h, nullptr, 8, out); }},
             {"GetLastUnitString length",
              [](void* h, int32_t* out) {
                  // The same arrangement as for a description: the buffer is valid and marked, and
                  // the null length must stop the call before the text is copied.
                  char buffer[8] = {'x'};
                  const int32_t code = c_Vortisk_GetLastUnitString(h, buffer, 8, nullptr);
                  if (buffer[0] != 'x') *out = 1;
                  return code;
              }},
             {"ConfigGetFeedbackUnitString buffer",
              [](void* h, int32_t* out) { return c_Vortisk_ConfigGetFeedbackUnitString(h, nullptr, 8, out, 0); }},
             {"HasResetOccurred", [](void* h, int32_t*) { return c_Vortisk_HasResetOccurred(h, nullptr); }},
             {"ConfigGetParameter_6 sub-value",
              [](void* h, int32_t* out) { return c_Vortisk_ConfigGetParameter_6(h, 326, 0, out, nullptr, 0, 0); }},
             {"ConfigGetMagnetOffset", [](void* h, int32_t*) { return c_Vortisk_ConfigGetMagnetOffset(h, nullptr, 0); }},
             {"GetStatusFramePeriod",
              [](void* h, int32_t*) { return c_Vortisk_GetStatusFramePeriod(h, 0x41400, nullptr, 0); }},
         }},
        {"Lumetta",
         [] { return c_Lumetta_Create1(6, ""); },
         c_Lumetta_Destroy,
         "GetFaults",
         [](void* h, int32_t* out) { return c_Lumetta_GetFaults(h, out); },
         DescribedBy(c_Lumetta_GetDescription),
         "",
         {
             {"GetFaults", [](void* h, int32_t*) { return c_Lumetta_GetFaults(h, nullptr); }},
             {"GetBusVoltage", [](void* h, int32_t*) { return c_Lumetta_GetBusVoltage(h, nullptr); }},
             {"GetVBatModulation", [](void* h, int32_t*) { return c_Lumetta_GetVBatModulation(h, nullptr); }},
             {"GetMaxSimultaneousAnimationCount",
              [](void* h, int32_t*) { return c_Lumetta_GetMaxSimultaneousAnimationCount(h, nullptr); }},
             {"GetLastTimestamp", [](void* h, int32_t*) { return c_Lumetta_GetLastTimestamp(h, nullptr); }},
             {"HasResetOccurred", [](void* h, int32_t*) { return c_Lumetta_HasResetOccurred(h, nullptr); }},
             {"ConfigGetCustomParam", [](void* h, int32_t*) { return c_Lumetta_ConfigGetCustomParam(h, nullptr, 0, 0); }},
             {"GetStatusFramePeriod",
              [](void* h, int32_t*) { return c_Lumetta_GetStatusFramePeriod(h, 0x1400, nullptr, 0); }},
         }},
        {"Orchestra",
         [] { return c_Orchestra_Create0(); },
         c_Orchestra_Destroy,
         "CurrentTime",
         [](void* h, int32_t* out) { return c_Orchestra_GetCurrentTime(h, out); },
         DescribedBy(c_Orchestra_GetDescription),
         "",
         {
             {"GetCurrentTime", [](void* h, int32_t*) { return c_Orchestra_GetCurrentTime(h, nullptr); }},
             {"IsPlaying", [](void* h, int32_t*) { return c_Orchestra_IsPlaying(h, nullptr); }},
             {"LoadMusic", [](void* h, int32_t*) { return c_Orchestra_LoadMusic(h, nullptr); }},
             {"GetDescription buffer",
              [](void* h, int32_t* out) {
                  // As in the motor controller row, the length keeps 77 unless the call writes it
                  // before checking the buffer.
                  size_t length = 77;
                  const int32_t code = c_Orchestra_GetDescription(h, nullptr, 80, &length);
                  if (length != 77) *out = 1;
                  return code;
              }},
         },
         true},
    };
    return rows;
}

TEST(CFamilyContractRows, EveryCFamilyWithHandlesHasOneRow) {
    // A list rather than a set, so a name entered twice still reaches the check as two entries.
    std::vector<std::string> rows;
    for (const FamilyRow& row : Families()) rows.emplace_back(row.name);
    zorv::aldrith::testing_support::ExpectOneRowPerHandleFamily(rows, ZA_DOCUMENTED_EXPORTS);
}

class CFamilyContract : public testing::TestWithParam<FamilyRow> {
protected:
    // Runs once, before the first test of the suite. The rows create devices, so the diagnostics
    // calls have to come before any of them.
    static void SetUpTestSuite() {
        c_Aldrith_Diagnostics_Create1(0);  // never the real port
        c_Aldrith_Diagnostics_SetSecondsToStart(3600);
    }
    // The hook is global to the process. Cleared after each test, so one that ended with it still
    // set cannot make the next family's calls throw.
    void TearDown() override { zorv::aldrith::capi::SetDeviceCallHookForTesting(nullptr); }
};

// Its address is a real, non-null pointer that no create call can return, because the variable
// occupies that storage for the whole run.
int g_neverRegistered = 0;

TEST_P(CFamilyContract, UnknownHandleAnswersMinus601WritesNothingAndLogsItsLabel) {
    const FamilyRow& f = GetParam();
    LogProbe probe;
    int32_t out = kUntouched;
    EXPECT_EQ(f.operation(&g_neverRegistered, &out), kInvalidHandle);
    // Null takes the same path as an unknown address: it answers -601 and not the -2 of a null
    // argument, and it is logged too.
    EXPECT_EQ(f.operation(nullptr, &out), kInvalidHandle);
    EXPECT_EQ(out, kUntouched);
    const auto records = probe.Records();
    ASSERT_EQ(records.size(), 2u);
    // The label is not always the export's name: the Vortisk row calls
    // c_Vortisk_GetMagnetFieldStrength but its record says GetMagnetHealth, and Orchestra's says
    // CurrentTime.
    EXPECT_EQ(records[0].function, f.label);
    EXPECT_EQ(records[0].origin, f.unknownOrigin);
    EXPECT_EQ(records[0].hierarchy, 1);
}

TEST_P(CFamilyContract, NullPointerArgumentsAnswerMinus2AndTouchNothing) {
    const FamilyRow& f = GetParam();
    // The handle stays alive for all the calls, so an answer of -2 is about the null pointer; a
    // dead handle would answer -601.
    void* handle = f.create();
    ASSERT_NE(handle, nullptr);
    for (const PointerCall& c : f.nullCalls) {
        SCOPED_TRACE(c.name);
        // Fresh for each call, so one that writes an output does not make the following ones fail
        // as well.
        int32_t out = kUntouched;
        EXPECT_EQ(c.call(handle, &out), kInvalidParam);
        EXPECT_EQ(out, kUntouched) << "an output was written";
    }
    EXPECT_EQ(f.destroy(handle), 0);
}

TEST_P(CFamilyContract, DestroyTwiceAnswersZeroThenMinus601WithoutLogging) {
    const FamilyRow& f = GetParam();
    void* handle = f.create();
    // Starts after create, so the check covers only records made by the two destroy calls.
    LogProbe probe;
    EXPECT_EQ(f.destroy(handle), 0);
    EXPECT_EQ(f.destroy(handle), kInvalidHandle);
    EXPECT_TRUE(probe.Records().empty());
}

TEST_P(CFamilyContract, DestroyedHandleStaysDeadAfterLaterCreatesReuseMemory) {
    const FamilyRow& f = GetParam();
    void* stale = f.create();
    ASSERT_EQ(f.destroy(stale), 0);
    // Several creates, so the allocator hands the freed device memory out again.
    std::vector<void*> fresh;
    for (int i = 0; i < 4; ++i) fresh.push_back(f.create());
    // Compares the handle values themselves: even if a new device occupies the old memory, its
    // handle must differ, or a stale handle would reach the wrong device.
    for (void* h : fresh) EXPECT_NE(h, stale) << "a handle is never handed out twice";
    int32_t out = kUntouched;
    EXPECT_EQ(f.operation(stale, &out), kInvalidHandle);
    EXPECT_EQ(f.destroy(stale), kInvalidHandle);
    EXPECT_EQ(out, kUntouched);
    // Answers 0 for each, which also shows that destroying the stale handle a second time removed
    // none of the new ones.
    for (void* h : fresh) EXPECT_EQ(f.destroy(h), 0);
}

TEST_P(CFamilyContract, HandleOfAnotherFamilyIsUnknown) {
    const FamilyRow& f = GetParam();
    for (const FamilyRow& other : Families()) {
        // Compares the text, as one side is a std::string; two const char pointers would compare
        // addresses.
        if (std::string(other.name) == f.name) continue;
        SCOPED_TRACE(other.name);
        void* foreign = other.create();
        int32_t out = kUntouched;
        EXPECT_EQ(f.operation(foreign, &out), kInvalidHandle);
        // Refusing is not enough: the call must also leave the foreign object registered, which
        // the destroy through its own family confirms below.
        EXPECT_EQ(f.destroy(foreign), kInvalidHandle);
        EXPECT_EQ(out, kUntouched);
        EXPECT_EQ(other.destroy(foreign), 0) << "still alive in its own family";
    }
}

// Stands in for a failing device call. It must be a plain function, because its address is what
// the hook is given.
void Throw() { throw std::runtime_error("device failure"); }

TEST_P(CFamilyContract, ThrowingDeviceCallAnswersALoggedMinus10WithOriginAndLabel) {
    const FamilyRow& f = GetParam();
    void* handle = f.create();
    // Read before the hook is set, so the description comes from an undisturbed call.
    const std::string origin = f.liveOrigin(handle);
    // Also placed after the description call, so that anything it logs does not count toward the
    // single record expected below.
    LogProbe probe;
    zorv::aldrith::capi::SetDeviceCallHookForTesting(&Throw);
    int32_t out = kUntouched;
    EXPECT_EQ(f.operation(handle, &out), kUnexpectedException);
    // Removed before the last calls, which must run normally. They rule out only -10, since the
    // test does not fix which other code the operation answers.
    zorv::aldrith::capi::SetDeviceCallHookForTesting(nullptr);
    EXPECT_EQ(out, kUntouched);
    const auto records = probe.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, kUnexpectedException);
    EXPECT_EQ(records[0].function, f.label);
    EXPECT_EQ(records[0].origin, origin);
    // Guards the comparison above: if a description failed and came back empty, two empty texts
    // would match and the origin check would prove nothing. Only Orchestra is marked as having
    // none.
    EXPECT_EQ(origin.empty(), f.nameless) << "the origin is the device's own description";
    // The device lock was released: the handle works on, and is destroyed normally.
    EXPECT_NE(f.operation(handle, &out), kUnexpectedException);
    EXPECT_EQ(f.destroy(handle), 0);
}

// Runs every TEST_P above once per row and ends each test's name with the row's name, so a failure
// points at its family.
INSTANTIATE_TEST_SUITE_P(EveryFamily, CFamilyContract, testing::ValuesIn(Families()),
                         [](const testing::TestParamInfo<FamilyRow>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace c_family_contract_test
