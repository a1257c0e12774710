// The global, simulation and stop exports, called as a robot program calls them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "capi/destroy_all.h"
#include "capi/global_from_c.h"
#include "diagnostics/http/aldrith_diagnostics_server.h"
#include "platform/can/network_state_manager.h"
#include "support/network_state_manager_test_peer.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/sim.h"

namespace capi = zorv::aldrith::capi;
using zorv::aldrith::diagnostics::AldrithDiagnosticsServer;
using zorv::aldrith::platform::can::NetworkStateManager;
using zorv::aldrith::platform::can::NetworkStateManagerTestPeer;

namespace {

// The server the manager creates must not take the real port: a free port and no start.
void KeepDiagnosticsFromListening() {
    c_Aldrith_Diagnostics_Create1(0);
    c_Aldrith_Diagnostics_SetSecondsToStart(3600);
}

}  // namespace

TEST(GlobalFunctions, VersionAndIoControlLimitsFromC) {
    EXPECT_EQ(FromC_Version(), 333059);
    EXPECT_EQ(FromC_Version(), 0x00051503);
    struct Case {
        int32_t op;
        int64_t value;
        int32_t result;
    };
    const Case cases[] = {
        {4, 10000, 0},
        {4, 10001, -2},
        {4, -1, -2},
        {4, std::numeric_limits<int64_t>::min(), -2},
        {4, std::numeric_limits<int64_t>::max(), -2},
        {4, 0, 0},
        {3, 0, -1},
        {0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "op " << c.op << " value " << c.value);
        EXPECT_EQ(FromC_IoControl(c.op, c.value), c.result);
    }
}

TEST(GlobalFunctions, FeedAndTransmitEnableFromC) {
    EXPECT_FALSE(c_GetEnableState());
    EXPECT_TRUE(FromC_FeedThenEnableState(60'000));
    EXPECT_FALSE(FromC_FeedThenEnableState(0));
    EXPECT_TRUE(c_GetTransmitEnable());
    EXPECT_FALSE(FromC_SetThenGetTransmitEnable(false));
    EXPECT_TRUE(FromC_SetThenGetTransmitEnable(true));
}

TEST(GlobalFunctions, LoadStartBusesAndAutocache) {
    KeepDiagnosticsFromListening();
    EXPECT_EQ(c_StartAll(), 0);
    EXPECT_EQ(c_RegisterCANbus("can1"), 102) << "the simulated platform has one bus";
    EXPECT_EQ(c_RegisterCANbus(nullptr), 102);

    EXPECT_EQ(NetworkStateManager::ExistingInstance(), nullptr);
    EXPECT_EQ(c_Autocache_SetAutocacheLevel(0), 0);
    NetworkStateManager* nsm = NetworkStateManager::ExistingInstance();
    ASSERT_NE(nsm, nullptr) << "the manager is created for the setting";
    EXPECT_EQ(NetworkStateManagerTestPeer::AutocacheLevel(*nsm), 0);
    EXPECT_EQ(c_Autocache_SetAutocacheLevel(1), 0);
    EXPECT_EQ(NetworkStateManagerTestPeer::AutocacheLevel(*nsm), 1);
    EXPECT_EQ(c_LoadAldrith(), nsm);
    EXPECT_EQ(c_LoadAldrith(), nsm);
}

TEST(SimFunctions, AgainstTheSimulationEngine) {
    KeepDiagnosticsFromListening();
    EXPECT_EQ(NetworkStateManager::ExistingInstance(), nullptr);
    double value = 0;
    ASSERT_EQ(FromC_SimCreate(2), 0);
    ASSERT_EQ(c_SimSetPhysicsInput(ZA_SIM_VORTISK, 2, "Velocity", 12.5), 0);
    EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_VORTISK, 2, "Velocity", value), 0);
    EXPECT_EQ(value, 12.5);
    EXPECT_NE(NetworkStateManager::ExistingInstance(), nullptr) << "c_SimCreate starts the library first";

    // Unknown name: the library's code, which its last error then holds.
    EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_VORTISK, 2, "no such input", value), -2);
    EXPECT_EQ(c_SimGetLastError(ZA_SIM_VORTISK, 2), -2);
    // Callers holding a C string and an output pointer: bad pointers are refused before they reach
    // the simulation.
    EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_VORTISK, 2, static_cast<const char*>(nullptr), &value), -2);
    EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_VORTISK, 2, "Velocity", static_cast<double*>(nullptr)), -2);
    EXPECT_EQ(value, 12.5);

    // C++ callers may name the input with a std::string and read the value by reference.
    const std::string name = "Velocity";
    EXPECT_EQ(c_SimSetPhysicsInput(ZA_SIM_VORTISK, 2, name, -3.25), 0);
    double byReference = 0;
    EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_VORTISK, 2, name, byReference), 0);
    EXPECT_EQ(byReference, -3.25);
    EXPECT_EQ(c_SimSetPhysicsInput(ZA_SIM_VORTISK, 2, name, 12.5), 0);

    // Unknown kinds and devices.
    EXPECT_EQ(c_SimCreate(42, 1), 101);
    EXPECT_EQ(c_SimCreate(-1, 1), 101);
    EXPECT_EQ(c_SimSetPhysicsInput(ZA_SIM_VORTISK, 9, "Velocity", 1.0), 200);
    EXPECT_EQ(c_SimGetLastError(ZA_SIM_MORVO_QRK, 2), 200);

    EXPECT_EQ(c_SimDestroy(ZA_SIM_VORTISK, 2), 0);
    EXPECT_EQ(c_SimDestroy(ZA_SIM_VORTISK, 2), 200);
    EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_VORTISK, 2, "Velocity", value), 200);
    EXPECT_EQ(c_SimCreate(ZA_SIM_MORVO_QRK, 3), 0);
    EXPECT_EQ(c_SimDestroyAll(), 0);
}

namespace {

std::vector<std::string>& DestroyedFamilies() {
    static std::vector<std::string> families;
    return families;
}

}  // namespace

TEST(DestroyAll, WithoutAManagerCreatesThenDisposesIt) {
    c_Aldrith_Diagnostics_Create1(0);  // created by the stop too; never opens the real port
    ASSERT_EQ(NetworkStateManager::ExistingInstance(), nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(FromC_DestroyAll(), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    NetworkStateManager* nsm = NetworkStateManager::ExistingInstance();
    ASSERT_NE(nsm, nullptr);
    EXPECT_FALSE(NetworkStateManagerTestPeer::WorkerRunning(*nsm));
    EXPECT_THAT(out, ::testing::HasSubstr("[aldrith] Library shutdown cleanly"));
    EXPECT_EQ(AldrithDiagnosticsServer::ExistingInstance()->State(), AldrithDiagnosticsServer::kStateStopped);
}

TEST(DestroyAll, StopsTheManagerThenTheRegisteredFamiliesInOrderEveryTime) {
    KeepDiagnosticsFromListening();
    // Registered out of order on purpose: the stop's order is the family order.
    capi::RegisterFamilyDestroyAll(capi::DestroyAllFamily::Imus, [] { DestroyedFamilies().push_back("imus"); });
    capi::RegisterFamilyDestroyAll(capi::DestroyAllFamily::IoBoards, [] {
        // The manager is already stopped when a family's devices go: their withdrawals still work.
        EXPECT_FALSE(NetworkStateManagerTestPeer::WorkerRunning(NetworkStateManager::GetInstance()));
        DestroyedFamilies().push_back("io boards");
    });
    capi::RegisterFamilyDestroyAll(capi::DestroyAllFamily::MotorControllers,
                                   [] { DestroyedFamilies().push_back("motor controllers"); });

    NetworkStateManager& nsm = NetworkStateManager::GetInstance();
    const uint8_t data[8] = {1};
    ASSERT_EQ(nsm.SetControlFrame("", 0x04041401, 100, 8, data), 0);

    EXPECT_EQ(c_DestroyAll(), 0);
    EXPECT_EQ(DestroyedFamilies(), (std::vector<std::string>{"io boards", "motor controllers", "imus"}));
    uint64_t stored = 0;
    EXPECT_EQ(nsm.GetControlFrame("", 0x04041401, stored), -1) << "the bus table is emptied";

    // A second stop runs every step again; a family that withdrew its hook is skipped.
    capi::RegisterFamilyDestroyAll(capi::DestroyAllFamily::MotorControllers, nullptr);
    DestroyedFamilies().clear();
    EXPECT_EQ(c_DestroyAll(), 0);
    EXPECT_EQ(DestroyedFamilies(), (std::vector<std::string>{"io boards", "imus"}));
    EXPECT_EQ(&NetworkStateManager::GetInstance(), &nsm);
}
