#pragma once

// The diagnostic transport's pauses in lockstep with the simulated bus. The transport waits a fixed
// time for a reply (100 ms and more) on the steady clock; on a loaded machine the threads that
// carry the reply (the simulation's engine, the bus's receive thread) can be held back longer than
// that, and a device that did answer reads as one that did not. With this in place each transport
// pause moves a manual clock instead, and returns only once the simulation has run to the new time
// and every frame the devices sent by then has reached the host's sessions. A wait of the transport
// then spans that much simulated time on any machine, however the threads are scheduled.
//
// Time moves only while a transport operation pauses; the caller's transport operations must be
// the only thing that advances it (one at a time, as the device list's commands and refreshes are).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

#include "diagnostics/transport/transport_sleep.h"
#include "platform/canutil/bus_mgr.h"
#include "platform/sim/sim_engine.h"
#include "support/sim_test_util.h"
#include "support/wait_until.h"

namespace zorv::aldrith::testing_support {

class TransportLockstep {
public:
    TransportLockstep() {
        InstallManualClock();
        diagnostics::SetTransportSleepForTesting(&Pause);
    }
    ~TransportLockstep() { diagnostics::SetTransportSleepForTesting(nullptr); }
    TransportLockstep(const TransportLockstep&) = delete;
    TransportLockstep& operator=(const TransportLockstep&) = delete;

private:
    static void Pause(std::chrono::nanoseconds duration) {
        // The manual clock moves in whole milliseconds; a shorter pause still moves it by one, so
        // that a polling loop makes progress.
        const int64_t ms = std::max<int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(duration).count());
        platform::SimEngine& engine = platform::SimEngine::Instance();
        const uint32_t simulatedBefore = engine.SimulatedTimeMs();
        InstallManualClock().AdvanceMs(ms);
        // The timeouts only bound a test that fails; a test that waits this long has failed anyway.
        WaitUntil([&] { return engine.SimulatedTimeMs() - simulatedBefore >= static_cast<uint32_t>(ms); });
        WaitUntil([&] { return engine.QueuedDeviceFrames() == 0; });
        const std::shared_ptr<platform::canutil::BusMgr> bus = engine.GetBusMgr("");
        const uint64_t passes = bus->ReceivePasses();
        WaitUntil([&] { return bus->ReceivePasses() >= passes + 2; });
    }
};

}  // namespace zorv::aldrith::testing_support
