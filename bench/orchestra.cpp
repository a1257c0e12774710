// The CPU that orchestras cost while nothing plays: sixteen stopped orchestras, each with its
// playback thread waking every 10 ms, against sixteen bare threads that only wait 10 ms at a time,
// measured in the same run. "x_bare_threads" is the orchestras' figure as a multiple of the bare
// threads' (target: about 1, well under 2).

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/idle_cpu.h"
#include "zorv_aldrith/orchestra.h"

namespace {

using zorv::aldrith::bench::ReportIdleCpu;

constexpr int kOrchestras = 16;
double g_bareThreadsPercent = 0;

void BM_IdleCpuOfSixteenBareTenMillisecondThreads(benchmark::State& state) {
    bool stop = false;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::thread> waiters;
    for (int i = 0; i < kOrchestras; ++i) {
        waiters.emplace_back([&] {
            std::unique_lock<std::mutex> lock(mutex);
            while (!cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return stop; })) {
            }
        });
    }
    g_bareThreadsPercent = ReportIdleCpu(state);
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    cv.notify_all();
    for (auto& t : waiters) t.join();
}
BENCHMARK(BM_IdleCpuOfSixteenBareTenMillisecondThreads)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleCpuOfSixteenStoppedOrchestras(benchmark::State& state) {
    std::vector<void*> orchestras;
    for (int i = 0; i < kOrchestras; ++i) orchestras.push_back(c_Orchestra_Create0());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let start-up settle
    const double percent = ReportIdleCpu(state);
    if (g_bareThreadsPercent > 0) state.counters["x_bare_threads"] = percent / g_bareThreadsPercent;
    for (void* o : orchestras) c_Orchestra_Destroy(o);
}
BENCHMARK(BM_IdleCpuOfSixteenStoppedOrchestras)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
