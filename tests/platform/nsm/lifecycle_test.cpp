// The process-wide manager: one instance, one worker, the diagnostics server started with it, the
// enable frame on the simulated bus, and a dispose that stops the worker without a deadlock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "diagnostics/http/aldrith_diagnostics_server.h"
#include "platform/can/network_state_manager.h"
#include "platform/nsm/fake_bus.h"
#include "platform/sim/sim_platform.h"
#include "platform/unmanaged.h"
#include "support/network_state_manager_test_peer.h"
#include "support/sim_test_util.h"
#include "zorv_aldrith/diagnostics.h"

namespace platform = zorv::aldrith::platform;
using platform::DeviceType;
using platform::Unmanaged;
using platform::can::NetworkStateManager;
using platform::can::NetworkStateManagerTestPeer;
using zorv::aldrith::diagnostics::AldrithDiagnosticsServer;
using zorv::aldrith::sim::RecordedEvent;
using zorv::aldrith::testing_support::EventsOfKind;
using zorv::aldrith::testing_support::FakeBus;
using zorv::aldrith::testing_support::HooksOf;
using zorv::aldrith::testing_support::WaitUntil;

namespace {

// The server the manager creates must not take the real port: a free port and no start.
void KeepDiagnosticsFromListening() {
    c_Aldrith_Diagnostics_Create1(0);
    c_Aldrith_Diagnostics_SetSecondsToStart(3600);
}

std::vector<uint8_t> EnableFramePayloads() {
    std::vector<uint8_t> out;
    for (const RecordedEvent& e : EventsOfKind(HooksOf(DeviceType::Vortisk), RecordedEvent::Kind::FrameFromRobot)) {
        if (e.arbId == NetworkStateManager::kEnableFrameId && e.data.size() == 8) out.push_back(e.data[0]);
    }
    return out;
}

}  // namespace

TEST(ManagerLifecycle, ConcurrentFirstCallsBuildOneManagerWithOneWorkerAndTheServer) {
    EXPECT_EQ(NetworkStateManager::ExistingInstance(), nullptr);
    EXPECT_EQ(AldrithDiagnosticsServer::ExistingInstance(), nullptr);

    std::vector<std::thread> threads;
    std::vector<NetworkStateManager*> seen(8, nullptr);
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &NetworkStateManager::GetInstance(); });
    }
    for (auto& t : threads) t.join();
    // Stop the server before its start delay could open the real port.
    ASSERT_NE(AldrithDiagnosticsServer::ExistingInstance(), nullptr) << "the manager creates the server";
    c_Aldrith_Diagnostics_SetSecondsToStart(-1);

    EXPECT_EQ(std::set<NetworkStateManager*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(NetworkStateManager::ExistingInstance(), seen[0]);
    EXPECT_EQ(Unmanaged::LoadAldrith(), seen[0]);
    EXPECT_TRUE(NetworkStateManagerTestPeer::WorkerRunning(*seen[0]));
}

TEST(ManagerLifecycle, DisposeStopsTheWorkerCleanlyWhileCallersKeepWorking) {
    KeepDiagnosticsFromListening();
    NetworkStateManager& nsm = NetworkStateManager::GetInstance();
    const uint8_t data[8] = {1, 2, 3};
    ASSERT_EQ(nsm.SetControlFrame("", 0x04041401, 100, 8, data), 0);

    // Callers take the manager's mutex all the time, as device getters do; the worker takes it on
    // every tick. Dispose must stop the worker without holding that mutex.
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (uint32_t i = 0; i < 3; ++i) {
        callers.emplace_back([&nsm, &stop, i] {
            while (!stop.load()) {
                uint64_t d = 0;
                uint8_t len = 0;
                uint32_t ts = 0;
                nsm.GetRxFrame("", 0x02041440 + i, d, len, 100, true, ts);
                nsm.GetControlFrame("", 0x04041401, d);
            }
        });
    }
    // The worker runs a few passes among the callers.
    const uint64_t ticksBefore = NetworkStateManagerTestPeer::TicksDone(nsm);
    EXPECT_TRUE(WaitUntil([&] { return NetworkStateManagerTestPeer::TicksDone(nsm) >= ticksBefore + 5; }));

    ::testing::internal::CaptureStdout();
    nsm.Dispose();
    const std::string first = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(first, ::testing::HasSubstr("[aldrith] Library shutdown cleanly\n"));
    EXPECT_THAT(first, ::testing::Not(::testing::HasSubstr("NOT")));
    EXPECT_FALSE(NetworkStateManagerTestPeer::WorkerRunning(nsm));
    EXPECT_EQ(AldrithDiagnosticsServer::ExistingInstance()->State(), AldrithDiagnosticsServer::kStateStopped);

    ::testing::internal::CaptureStdout();
    nsm.Dispose();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "a second dispose has nothing to stop";

    stop = true;
    for (auto& t : callers) t.join();

    // The bus table was dropped; the manager keeps serving and builds records again on demand.
    uint64_t stored = 0;
    EXPECT_EQ(nsm.GetControlFrame("", 0x04041401, stored), -1);
    EXPECT_EQ(nsm.SetControlFrame("", 0x04041401, 100, 8, data), 0);
    EXPECT_EQ(nsm.GetControlFrame("", 0x04041401, stored), 0);
    EXPECT_EQ(&NetworkStateManager::GetInstance(), &nsm);
    EXPECT_FALSE(NetworkStateManagerTestPeer::WorkerRunning(nsm)) << "the worker is not started again";
    nsm.SetControlFrame("", 0x04041401, -2, 8, nullptr);
}

TEST(ManagerLifecycle, TheEnableFrameFollowsTheFeedOnTheSimulatedBus) {
    KeepDiagnosticsFromListening();
    auto& hooks = HooksOf(DeviceType::Vortisk);
    hooks.StartRecording();
    ASSERT_EQ(platform::SimCreate(DeviceType::Vortisk, 1), 0);
    NetworkStateManager::GetInstance();

    ASSERT_TRUE(WaitUntil([] { return !EnableFramePayloads().empty(); })) << "disabled frames while not fed";
    EXPECT_EQ(EnableFramePayloads().front(), 0);

    Unmanaged::FeedEnable(600'000);
    ASSERT_TRUE(WaitUntil([] { return EnableFramePayloads().back() == 1; }));
    Unmanaged::FeedEnable(0);
    ASSERT_TRUE(WaitUntil([] { return EnableFramePayloads().back() == 0; }));

    // With transmit off the frames stop. A pass that began before the switch may still send one;
    // the pass after it began after the switch. Ten more passes would have sent several.
    NetworkStateManager& nsm = NetworkStateManager::GetInstance();
    Unmanaged::SetTransmitEnable(false);
    const uint64_t atSwitch = NetworkStateManagerTestPeer::TicksDone(nsm);
    ASSERT_TRUE(WaitUntil([&] { return NetworkStateManagerTestPeer::TicksDone(nsm) >= atSwitch + 2; }));
    hooks.ClearEvents();
    const uint64_t cleared = NetworkStateManagerTestPeer::TicksDone(nsm);
    ASSERT_TRUE(WaitUntil([&] { return NetworkStateManagerTestPeer::TicksDone(nsm) >= cleared + 10; }));
    EXPECT_TRUE(EnableFramePayloads().empty());
    Unmanaged::SetTransmitEnable(true);
}

TEST(ManagerLifecycle, DisposeDoesNotWaitForTheWorkerWhileHoldingWhatTheWorkerNeeds) {
    // The worker is held in the middle of a pass, before the steps of the pass that take the
    // manager's mutex. A dispose that took the mutex before waiting for the worker would never end.
    FakeBus bus;
    auto nsm = NetworkStateManagerTestPeer::Make(bus);
    const uint8_t data[8] = {1};
    ASSERT_EQ(nsm->SetControlFrame("", 0x04041401, 10, 8, data), 0);
    bus.HoldBusListCalls();
    NetworkStateManagerTestPeer::StartWorker(*nsm);
    ASSERT_TRUE(WaitUntil([&] { return bus.BusListCallsWaiting() == 1; }));

    std::atomic<bool> disposed{false};
    std::thread disposer([&] {
        nsm->Dispose();
        disposed = true;
    });
    // The dispose has reached its wait for the worker before the worker may go on.
    EXPECT_TRUE(WaitUntil([&] { return NetworkStateManagerTestPeer::StopRequested(*nsm); }));
    bus.ReleaseBusListCalls();
    EXPECT_TRUE(WaitUntil([&] { return disposed.load(); }));
    disposer.join();
    EXPECT_FALSE(NetworkStateManagerTestPeer::WorkerRunning(*nsm));
    uint64_t stored = 0;
    EXPECT_EQ(nsm->GetControlFrame("", 0x04041401, stored), -1);
}
