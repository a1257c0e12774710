// The library stop across the C families: the families it stops answer -601 and their devices go
// quiet on the bus; the others keep working. One row per C family with handles, named as its exports
// are; a family added to the library fails here until it has its row.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/handle_families.h"
#include "support/sim_test_util.h"
#include "sim/sim_test_hooks.h"
#include "zorv_aldrith/buff_traj_point_stream.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/gantrel.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/lumetta.h"
#include "zorv_aldrith/mot_controller.h"
#include "zorv_aldrith/orchestra.h"
#include "zorv_aldrith/sim.h"
#include "zorv_aldrith/tirrel_imu.h"
#include "zorv_aldrith/vortisk.h"

namespace destroy_all_families_test {

namespace {

constexpr int32_t kMotorNumber = 12;

struct FamilyRow {
    const char* family;  // as its exports name it: c_<family>_
    std::function<void*()> create;
    // A call that works on a live handle: 0, or -601 once the handle is gone.
    std::function<int32_t(void*)> use;
    bool stoppedByDestroyAll;
    // Destroys a handle the stop left registered.
    std::function<int32_t(void*)> destroy;
};

using DescribeFunction = int32_t (*)(void* handle, char* buffer, int32_t capacity, size_t* length);

// A family's description call as its use: 0 for a live handle, -601 for a destroyed one.
std::function<int32_t(void*)> Describing(DescribeFunction describe) {
    return [describe](void* h) {
        char buffer[80] = {};
        size_t length = 0;
        return describe(h, buffer, sizeof buffer, &length);
    };
}

std::vector<FamilyRow> Families() {
    return {
        {"MotController", [] { return c_MotController_Create2(kMotorNumber, "Morvo ZD", ""); },
         [](void* h) {
             int32_t id = 0;
             return c_MotController_GetBaseID(h, &id);
         },
         true, nullptr},
        {"BuffTrajPointStream", [] { return c_BuffTrajPointStream_Create1(); },
         [](void* h) { return c_BuffTrajPointStream_Write(h, 0, 0, false, false, 10, false, 1, 0, 0, 0, 0, 0); }, false,
         c_BuffTrajPointStream_Destroy},
        {"Orchestra", [] { return c_Orchestra_Create0(); }, [](void* h) { return c_Orchestra_AddInstrument(h, h); },
         false, c_Orchestra_Destroy},
        {"Gantrel", [] { return c_Gantrel_Create1(3); }, Describing(c_Gantrel_GetDescription), true, nullptr},
        {"TirrelIMU", [] { return c_TirrelIMU_Create1(4, "v2", ""); }, Describing(c_TirrelIMU_GetDescription), true, nullptr},
        {"Vortisk", [] { return c_Vortisk_Create1(5, ""); }, Describing(c_Vortisk_GetDescription), false,
         c_Vortisk_Destroy},
        {"Lumetta", [] { return c_Lumetta_Create1(6, ""); }, Describing(c_Lumetta_GetDescription), false,
         c_Lumetta_Destroy},
    };
}

TEST(DestroyAllFamilies, EveryCFamilyWithHandlesHasOneRow) {
    std::vector<std::string> rows;
    for (const FamilyRow& row : Families()) rows.emplace_back(row.family);
    zorv::aldrith::testing_support::ExpectOneRowPerHandleFamily(rows, ZA_DOCUMENTED_EXPORTS);
}

TEST(DestroyAllFamilies, StopsItsFamiliesAndLeavesTheOthersRegistered) {
    c_Aldrith_Diagnostics_Create1(0);
    c_Aldrith_Diagnostics_SetSecondsToStart(3600);
    ASSERT_EQ(c_SimCreate(ZA_SIM_MORVO_ZD, kMotorNumber), 0);
    const std::vector<FamilyRow> rows = Families();
    std::vector<void*> handles;
    for (const FamilyRow& row : rows) {
        handles.push_back(row.create());
        ASSERT_NE(handles.back(), nullptr) << row.family;
        ASSERT_EQ(row.use(handles.back()), 0) << row.family;
    }
    void* motor = handles[0];
    ASSERT_EQ(c_MotController_Set_4(motor, 0, 0, 0.2, 0.0), 0);  // a periodic control frame on the bus
    auto& hooks = *ZorvSimMorvoZD_TestHooks();
    hooks.StartRecording();
    auto framesFromRobot = [&] {
        int n = 0;
        for (const auto& e : hooks.Events()) {
            if (e.kind == zorv::aldrith::sim::RecordedEvent::Kind::FrameFromRobot && (e.arbId & 0x3f) == kMotorNumber) {
                ++n;
            }
        }
        return n;
    };
    ASSERT_TRUE(zorv::aldrith::testing_support::WaitUntil([&] { return framesFromRobot() > 0; }));

    EXPECT_EQ(c_DestroyAll(), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].use(handles[i]), rows[i].stoppedByDestroyAll ? -601 : 0) << rows[i].family;
    }
    hooks.ClearEvents();
    // The simulation runs on: once the motor has lived through more than ten control periods of
    // its own time, a control frame still being sent would have shown.
    ASSERT_TRUE(zorv::aldrith::testing_support::AwaitSimulatedMs(hooks, kMotorNumber, 150));
    EXPECT_EQ(framesFromRobot(), 0) << "the stopped devices send nothing";

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(c_DestroyAll(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "a second stop finds nothing to do";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].stoppedByDestroyAll) {
            EXPECT_EQ(rows[i].use(handles[i]), 0) << rows[i].family;
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].stoppedByDestroyAll) {
            EXPECT_EQ(rows[i].destroy(handles[i]), 0) << rows[i].family;
        }
    }
    c_SimDestroyAll();
}

}  // namespace

}  // namespace destroy_all_families_test
