#pragma once

// Test access to the network state manager: managers of their own on a fake bus, without a worker
// or a diagnostics server, whose worker passes the test runs one at a time.

#include <memory>
#include <mutex>
#include <string>

#include "platform/can/network_state_manager.h"

namespace zorv::aldrith::platform::can {

class NetworkStateManagerTestPeer {
public:
    using Owned = std::unique_ptr<NetworkStateManager, void (*)(NetworkStateManager*)>;

    static Owned Make(BaseCANbusDispatcher& bus) { return Owned(new NetworkStateManager(bus), &Destroy); }

    static void Tick(NetworkStateManager& manager, int passes = 1) {
        for (int i = 0; i < passes; ++i) manager.Tick();
    }

    static void StartWorker(NetworkStateManager& manager) { manager.StartWorker(); }

    static int32_t AutocacheLevel(NetworkStateManager& manager) {
        std::lock_guard<std::mutex> lock(manager.mutex_);
        return manager.autocacheLevel_;
    }

    static bool WorkerRunning(NetworkStateManager& manager) { return manager.worker_.IsRunning(); }

    // The manager-wide mutex, held by the caller (as a control-frame call holds it).
    static std::unique_lock<std::mutex> HoldManagerMutex(NetworkStateManager& manager) {
        return std::unique_lock<std::mutex>(manager.mutex_);
    }

    // True once a stop of the worker was asked for (a dispose has reached its wait).
    static bool StopRequested(NetworkStateManager& manager) { return manager.worker_.StopRequested(); }

    // Worker passes completed so far.
    static uint64_t TicksDone(NetworkStateManager& manager) {
        return manager.ticksDone_.load(std::memory_order_acquire);
    }

    // The lock of one receive slot, held by the caller (as a writer of that slot holds it).
    static std::unique_lock<std::mutex> HoldSlotMutex(NetworkStateManager& manager, const std::string& bus,
                                                      uint32_t arbId) {
        return std::unique_lock<std::mutex>(manager.FindRxSlot(bus, arbId).mutex);
    }

private:
    static void Destroy(NetworkStateManager* manager) { delete manager; }
};

}  // namespace zorv::aldrith::platform::can
