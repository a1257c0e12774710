#pragma once

// The idle-CPU measurement shared by the benchmarks of resting threads.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace zorv::aldrith::bench {

inline double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Sleeps through the benchmark's iterations and reports the process's CPU time per wall second as
// "cpu_percent_of_core"; returns that figure.
inline double ReportIdleCpu(benchmark::State& state) {
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        cpu += ProcessCpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    }
    const double percent = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["cpu_percent_of_core"] = percent;
    return percent;
}

}  // namespace zorv::aldrith::bench
