// The CPU that the diagnostics server's control and plot workers cost while no tool asks for
// anything: one Control and one Plotter against two bare threads that only wait 10 ms at a time,
// measured in the same run ("x_bare_threads", target: about 1). Then the plotter sampling a
// simulated motor controller against that controller alone ("x_device_alone": what decoding its
// status frames adds).

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "bench/idle_cpu.h"
#include "diagnostics/backend/device_entry.h"
#include "diagnostics/control/control.h"
#include "diagnostics/control/plotter.h"
#include "platform/sim/sim_platform.h"
#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"

namespace {

using zorv::aldrith::bench::ReportIdleCpu;
namespace diag = zorv::aldrith::diagnostics;
namespace platform = zorv::aldrith::platform;
namespace protocol = zorv::aldrith::protocol;

// Filled by the first benchmark and read by the second. The library runs benchmarks in the order
// they are registered, so a baseline has to stay above the one that divides by it. A filter that
// leaves the baseline out keeps this at 0, and the ratio is then not reported.
double g_bareThreadsPercent = 0;
double g_deviceAlonePercent = 0;
constexpr int kDeviceNumber = 3;

void BM_IdleCpuOfTwoBareTenMillisecondThreads(benchmark::State& state) {
    bool stop = false;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            std::unique_lock<std::mutex> lock(mutex);
            // With a predicate, wait_for returns false on a timeout, so each thread goes round
            // again every 10 ms, and true once stop is set, which ends it.
            while (!cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return stop; })) {
            }
        });
    }
    g_bareThreadsPercent = ReportIdleCpu(state);
    {
        // Setting stop under the mutex means no waiter can test it, find it false and then miss
        // the notify on its way to sleep. The joins must come before the locals the threads hold
        // by reference go away.
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    cv.notify_all();
    for (auto& t : waiters) t.join();
}
BENCHMARK(BM_IdleCpuOfTwoBareTenMillisecondThreads)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleCpuOfControlAndPlotterWithoutATarget(benchmark::State& state) {
    diag::Control control;
    diag::Plotter plotter;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let start-up settle
    const double percent = ReportIdleCpu(state);
    if (g_bareThreadsPercent > 0) state.counters["x_bare_threads"] = percent / g_bareThreadsPercent;
}
BENCHMARK(BM_IdleCpuOfControlAndPlotterWithoutATarget)->Iterations(1)->Unit(benchmark::kMillisecond);

// Nothing here destroys the device again: the next benchmark samples the same device number and
// divides by the percentage stored here.
void BM_IdleCpuOfASimulatedMotorControllerAlone(benchmark::State& state) {
    platform::SimCreate(platform::DeviceType::MorvoQRK, kDeviceNumber);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_deviceAlonePercent = ReportIdleCpu(state);
}
BENCHMARK(BM_IdleCpuOfASimulatedMotorControllerAlone)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleCpuOfControlAndPlotterSamplingIt(benchmark::State& state) {
    diag::Control control;
    diag::Plotter plotter;
    diag::DeviceEntry device{};
    // The key is built from the QRK family's base and the number given to SimCreate above, so the
    // plotter's requests name that same simulated controller.
    device.keyId = protocol::arbid::MakeId(protocol::FamilyRow(protocol::DeviceFamilyId::kMorvoQrk).FamilyBase(), 0,
                                           kDeviceNumber);
    nlohmann::json reply = nlohmann::json::object();
    // The channels are requested before the measured window, and the pause after it keeps the cost
    // of starting out of the figure.
    plotter.HandleRequest(device, {{"channels", "1023"}}, reply);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double percent = ReportIdleCpu(state);
    if (g_deviceAlonePercent > 0) state.counters["x_device_alone"] = percent / g_deviceAlonePercent;
    reply = nlohmann::json::object();
    // A second request, without parameters, reads back how much was collected. The reply is
    // emptied first so that "Count" can come only from this request. A "samples" value of 0 would
    // mean that the window measured a plotter with nothing to decode.
    plotter.HandleRequest(device, {}, reply);
    state.counters["samples"] = static_cast<double>(reply["Count"].get<size_t>());
}
BENCHMARK(BM_IdleCpuOfControlAndPlotterSamplingIt)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
