/*
 * Runs the diagnostics server as a state machine on its own thread: wait out a start delay, open
 * the port, poll devices, then stop the backend and close. Other threads steer it through atomics
 * such as the stop flag, the delay and the port. Shutdown raises the flag, waits a bounded time
 * for the stopped state and then joins the thread. Disposal takes effect once, whether it comes
 * from a caller or from the exit handler.
 */
#include "diagnostics/http/aldrith_diagnostics_server.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>  // the standard streams are set up before the exit handler below is registered
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "diagnostics/backend/device_backend.h"
#include "diagnostics/backend/diag_log.h"
#include "diagnostics/backend/files/version_text.h"
#include "platform/clock.h"

namespace zorv::aldrith::diagnostics {
namespace {

// Plain texts: the exit handler may log after other statics of this unit are gone.
constexpr const char* kTagDiagnostics = "diagnostics";
constexpr const char* kTagBootstrap = "bootstrap";
constexpr double kBusUtilisationUnknown = -1.0;

// Lets a dispose find the server without creating one, which going through GetInstance would do.
std::atomic<AldrithDiagnosticsServer*> g_instance{nullptr};

// Its initialiser is there for the side effect: it registers the handler that disposes, at process
// exit, a server that was not disposed before.
const bool g_exitHandlerRegistered = [] {
    std::atexit([] { AldrithDiagnosticsServer::AtExit(); });
    return true;
}();

void LogDiagnostics(const std::string& text) {
    std::stringstream message;
    message << text;
    DiagLog::Log(kLogGeneral, kTagDiagnostics, message);
}

int64_t ElapsedMs(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::SteadyNow() - from).count();
}

}  // namespace

AldrithDiagnosticsServer::AldrithDiagnosticsServer(uint32_t port) : port_(port) {
    SetState(kStateWaiting);
    startDelayMs_ = kDefaultStartDelayMs;
}

AldrithDiagnosticsServer::~AldrithDiagnosticsServer() {
    front_.StopWorkers();
    front_.Stop();
    Shutdown(true);
}

// The first call builds the server and starts its thread. The object comes from new, so static
// destruction leaves it alone, and a call after a dispose returns the same, already disposed
// server.
AldrithDiagnosticsServer* AldrithDiagnosticsServer::GetInstance() {
    static AldrithDiagnosticsServer* const instance = [] {
        auto* server = new AldrithDiagnosticsServer(kDefaultPort);
        server->StartThread();
        g_instance.store(server);  // a dispose sees the server only once it is complete
        return server;
    }();
    return instance;
}

AldrithDiagnosticsServer* AldrithDiagnosticsServer::ExistingInstance() { return g_instance.load(); }

void AldrithDiagnosticsServer::DisposeInstance() {
    AldrithDiagnosticsServer* server = ExistingInstance();
    // The exchange lets one caller through; a second dispose or the exit handler finds true and
    // returns.
    if (server == nullptr || server->disposed_.exchange(true)) return;
    server->Dispose();
}

void AldrithDiagnosticsServer::AtExit() noexcept { DisposeInstance(); }

void AldrithDiagnosticsServer::StartThread() {
    // A thread that ended on a stop request stays held until the dispose joins it: not restarted.
    if (worker_.IsRunning()) return;
    try {
        worker_.Start([this] {
            while (!worker_.WaitForStop(std::chrono::milliseconds(kTickPeriodMs))) Tick(kTickPeriodMs);
            // A stop request can end the loop before a tick has handled the stop flag, so the
            // thread then does the closing itself.
            if (state_.load() != kStateStopped) StopBackendAndClose();
        });
    } catch (const std::system_error&) {
        // Without its thread the server never opens its port; a later dispose still finishes it.
    }
}

void AldrithDiagnosticsServer::Tick(int32_t elapsedMs) {
    // Checked ahead of the switch, so the stopping work runs in this same tick. The comparison
    // relies on the states before stopping having smaller numbers.
    if (stopFlag_.load() && state_.load() < kStateStopping) SetState(kStateStopping);
    switch (state_.load()) {
        case kStateWaiting:
            // The delay has to fall below zero, not just reach it: with steps of 20 ms, a delay of
            // 40 goes to 20, 0 and -20, and the fourth tick moves on.
            if (startDelayMs_.load() < 0) {
                SetState(kStateStartRequested);
            } else {
                startDelayMs_.fetch_sub(elapsedMs);
            }
            break;
        case kStateStartRequested:
            SetState(kStateOpening);
            break;
        case kStateOpening:
            // A failed open leaves the state unchanged, so the next tick tries again.
            OpenPort();
            break;
        case kStateRunning:
            if (++pollTicks_ < kPollEveryTicks) break;
            pollTicks_ = 0;
            PollDevices();
            break;
        case kStateStopping:
            StopBackendAndClose();
            break;
        default:
            break;
    }
}

void AldrithDiagnosticsServer::OpenPort() {
    const uint32_t port = port_.load();
    if (front_.Setup(port) >= 0) {
        LogDiagnostics("Server " + GetVersionText() + " running on port: " + std::to_string(port));
        SetState(kStateRunning);
        return;
    }
    // The counter stops at its maximum while the attempts go on, so endless failures cannot
    // overflow it.
    if (openFailureCount_.load() >= kMaxOpenFailureCount) return;
    // fetch_add returns the old value, so only the first failure since opening began is logged and
    // the retries stay quiet.
    if (openFailureCount_.fetch_add(1) + 1 == 1) {
        LogDiagnostics("Server " + GetVersionText() + " first attempt to open server failed at port " +
                       std::to_string(port));
    }
}

void AldrithDiagnosticsServer::PollDevices() {
    const int found = DeviceBackend::GetInstance()->RefreshDevices(worker_);
    // The result serves as an index and as an unsigned count, so a negative one becomes 0 and one
    // above the cache size is cut to it.
    const int copied = std::clamp(DeviceBackend::GetInstance()->GetDevices(deviceCache_.data(), kDeviceCacheSize), 0,
                                  static_cast<int>(kDeviceCacheSize));
    std::string text;
    if (copied > 0) {
        const DeviceEntry& last = deviceCache_[copied - 1];
        text = EntryText(last.name) + "|" + EntryText(last.model);
    }
    DiagLog::Logf(kLogVerbose, kTagBootstrap, "num1=%i, num2=%i, %s", found, copied, text.c_str());
    front_.RefreshDevices(deviceCache_.data(), static_cast<uint32_t>(copied), kBusUtilisationUnknown);
}

// The stopped state is set last because Shutdown polls for it and takes it to mean that the
// backend and port are done.
void AldrithDiagnosticsServer::StopBackendAndClose() {
    DeviceBackend::Stop();
    front_.Close();
    SetState(kStateStopped);
}

void AldrithDiagnosticsServer::SetState(uint32_t newState) {
    DiagLog::Logf(kLogVerbose, kTagBootstrap, "State Transition%u => %u", state_.load(), newState);
    state_ = newState;
    // Each entry into opening starts a new failure count, and with it a new first-failure message.
    if (newState == kStateOpening) openFailureCount_ = 0;
}

// The state is returned in either case: kStateWaiting tells the caller that the port was taken,
// another value that it was ignored.
uint32_t AldrithDiagnosticsServer::SetPortBeforeStart(uint32_t port) {
    const uint32_t before = state_.load();
    if (before == kStateWaiting) port_ = port;
    return before;
}

void AldrithDiagnosticsServer::SetSecondsToStart(int32_t seconds) {
    // A negative delay means stop, not start at once, and does not wait for the thread to finish.
    if (seconds < 0) {
        Shutdown(false);
        return;
    }
    // Widened before multiplying: 3000000 seconds are 3000000000 ms, more than an int32_t holds,
    // so the delay is capped at 2147483647.
    const int64_t ms = static_cast<int64_t>(seconds) * 1000;
    startDelayMs_ = static_cast<int32_t>(std::min<int64_t>(ms, std::numeric_limits<int32_t>::max()));
}

// With wait false it only raises the stop signals, and the thread finishes by itself. With wait
// true it blocks, polling for the stopped state before it joins.
void AldrithDiagnosticsServer::Shutdown(bool wait) {
    const auto t0 = platform::SteadyNow();
    stopFlag_ = true;
    worker_.RequestStop();
    if (!wait) return;

    // Read once, so the same answer decides both whether the caller finishes the stop and whether
    // there is a thread to poll for.
    const bool threadHeld = worker_.IsRunning();
    // Without a thread nobody else will finish the stop, so the caller does.
    if (!threadHeld) Tick(0);
    for (int i = 0; threadHeld && i < kShutdownPolls && state_.load() != kStateStopped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kShutdownPollMs));
    }
    // Taken before the join: a thread that reaches the stopped state only during the join is still
    // reported as not disposed properly.
    const uint32_t seenState = state_.load();
    const int64_t dur = ElapsedMs(t0);

    const auto joinStart = platform::SteadyNow();
    const bool clean =
        worker_.Stop(std::chrono::milliseconds(kExitWaitMs)) != platform::StopOutcome::kNotClean;
    const int64_t joinDur = ElapsedMs(joinStart);

    // Two durations in milliseconds, the wait for the state and then the join, so "40|3" means 40
    // ms and 3 ms.
    const std::string times = std::to_string(dur) + "|" + std::to_string(joinDur);
    if (seenState == kStateStopped) {
        LogDiagnostics(std::string(clean ? "Server shutdown cleanly. " : "Server could NOT shutdown cleanly. ") +
                       "(dur:" + times + ")");
    } else {
        LogDiagnostics("Server could NOT be disposed properly. (State:" + std::to_string(state_.load()) +
                       ", dur:" + times + ")");
    }
}

void AldrithDiagnosticsServer::Dispose() {
    // Set here as well, so that after a direct call a later DisposeInstance does nothing.
    disposed_ = true;
    // The motor stops being driven before the port closes.
    front_.StopWorkers();
    front_.Stop();
    Shutdown(true);
}

}  // namespace zorv::aldrith::diagnostics
