#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/http/json_server.h"
#include "platform/worker.h"

namespace zorv::aldrith::diagnostics {

// The process-wide diagnostics server: waits a start delay, opens its TCP port (retrying every
// tick while it is taken), polls the device backend every 100 ms while running, and stops on a
// stop request, a dispose or process exit. One thread drives it through Tick.
class AldrithDiagnosticsServer {
public:
    static constexpr uint32_t kDefaultPort = 1250;
    static constexpr int32_t kDefaultStartDelayMs = 5000;
    static constexpr int32_t kTickPeriodMs = 10;
    static constexpr int kPollEveryTicks = 10;
    static constexpr uint32_t kDeviceCacheSize = 64;
    static constexpr int kShutdownPolls = 200;
    static constexpr int kShutdownPollMs = 10;
    static constexpr int kExitWaitMs = 200;
    static constexpr uint32_t kMaxOpenFailureCount = 65535;

    // Start-up states.
    static constexpr uint32_t kStateWaiting = 0;
    static constexpr uint32_t kStateStartRequested = 1;
    static constexpr uint32_t kStateOpening = 2;
    static constexpr uint32_t kStateRunning = 3;
    static constexpr uint32_t kStateStopping = 4;
    static constexpr uint32_t kStateStopped = 5;

    // Builds a server in state 0 without starting its thread (StartThread does that).
    explicit AldrithDiagnosticsServer(uint32_t port);
    ~AldrithDiagnosticsServer();
    AldrithDiagnosticsServer(const AldrithDiagnosticsServer&) = delete;
    AldrithDiagnosticsServer& operator=(const AldrithDiagnosticsServer&) = delete;

    // The singleton, created with the default port and its thread started on first use.
    static AldrithDiagnosticsServer* GetInstance();
    // The singleton when it exists, else nullptr; never creates it.
    static AldrithDiagnosticsServer* ExistingInstance();
    // Disposes the singleton once, if it exists.
    static void DisposeInstance();
    // The exit handler: DisposeInstance.
    static void AtExit() noexcept;

    // Starts the server thread unless one is held.
    void StartThread();
    // One step of the start-up state machine.
    void Tick(int32_t elapsedMs);
    // Sets the stop request; with wait, also waits for the thread, joins it and logs the outcome.
    void Shutdown(bool wait);
    // Stops the control and plot workers, then the TCP server, then Shutdown(true).
    void Dispose();

    // Sets the port while the server has not begun opening it. Returns the state before the call.
    uint32_t SetPortBeforeStart(uint32_t port);
    // The start delay in whole seconds, computed wide and clamped.
    void SetSecondsToStart(int32_t seconds);

    uint32_t State() const { return state_.load(); }
    int32_t StartDelayMs() const { return startDelayMs_.load(); }
    uint32_t Port() const { return port_.load(); }
    uint32_t OpenFailureCount() const { return openFailureCount_.load(); }
    JsonServer& Front() { return front_; }

private:
    void SetState(uint32_t newState);
    void OpenPort();
    void PollDevices();
    void StopBackendAndClose();

    std::atomic<int32_t> startDelayMs_{kDefaultStartDelayMs};
    std::atomic<uint32_t> openFailureCount_{0};
    std::atomic<uint32_t> state_{kStateWaiting};
    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> disposed_{false};
    std::atomic<uint32_t> port_;
    int pollTicks_ = 0;  // server thread only
    JsonServer front_;
    std::array<DeviceEntry, kDeviceCacheSize> deviceCache_{};
    platform::Worker worker_;  // last: the thread uses every member above
};

}  // namespace zorv::aldrith::diagnostics
