#pragma once

// The anchor of the idle benchmarks: a bare thread that wakes every millisecond and does nothing else,
// in a process of its own (the benchmark program started again with one flag), measured over the same
// window as the process under test. Measured side by side, both see the same machine at the same
// moment, so the ratio holds when the machine's own cost of a wake-up drifts from one second to the
// next, as it does on a virtual machine.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "bench/idle_cpu.h"

extern char** environ;

namespace zorv::aldrith::bench {

inline constexpr std::string_view kBareSleeperFlag = "--bare-sleeper-ms=";

// Sleeps on a condition variable `period` at a time until destroyed.
class BareSleeper {
public:
    explicit BareSleeper(std::chrono::milliseconds period = std::chrono::milliseconds(1))
        : thread_([this, period] {
              std::unique_lock<std::mutex> lock(mutex_);
              while (!cv_.wait_for(lock, period, [this] { return stop_; })) {
              }
          }) {}
    ~BareSleeper() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    BareSleeper(const BareSleeper&) = delete;
    BareSleeper& operator=(const BareSleeper&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

// Call first in main: true when this process was started as the anchor, which has then run.
inline bool RunAsBareSleeperIfAsked(int argc, char** argv) {
    if (argc != 2 || !std::string_view(argv[1]).starts_with(kBareSleeperFlag)) return false;
    const int ms = std::atoi(argv[1] + kBareSleeperFlag.size());
    BareSleeper sleeper;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

// The main of a benchmark program that measures against the anchor: runs as the anchor when started
// as one, else runs the benchmarks.
inline int MainWithBareSleeper(int argc, char** argv) {
    if (RunAsBareSleeperIfAsked(argc, argv)) return 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The anchor process, started on construction and ended on destruction. It inherits the caller's
// cores.
class BareSleeperProcess {
public:
    explicit BareSleeperProcess(std::chrono::milliseconds lifetime) {
        std::string flag = std::string(kBareSleeperFlag) + std::to_string(lifetime.count());
        std::string self = "/proc/self/exe";
        char* argv[] = {self.data(), flag.data(), nullptr};
        if (posix_spawn(&pid_, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~BareSleeperProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    BareSleeperProcess(const BareSleeperProcess&) = delete;
    BareSleeperProcess& operator=(const BareSleeperProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // CPU seconds of every thread of the process so far (nanosecond counts of the scheduler).
    double CpuSeconds() const {
        double seconds = 0;
        std::error_code error;
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::ifstream schedstat(task.path() / "schedstat");
            double ns = 0;
            if (schedstat >> ns) seconds += ns * 1e-9;
        }
        return seconds;
    }

private:
    pid_t pid_ = -1;
};

// Sleeps through the benchmark's iterations while an anchor process runs beside this one, and
// reports this process's CPU per wall second ("cpu_percent_of_core"), the anchor's
// ("bare_sleeper_percent_of_core") and their ratio ("x_bare_sleeper").
inline void ReportIdleCpuAgainstBareSleeper(benchmark::State& state) {
    using std::chrono::milliseconds;
    constexpr milliseconds kWindow(2000);
    constexpr milliseconds kAnchorStart(300);  // the anchor loads and starts its thread
    double cpu = 0;
    double anchorCpu = 0;
    double wall = 0;
    for (auto _ : state) {
        BareSleeperProcess anchor(kWindow + kAnchorStart * 2);
        if (!anchor.Started()) {
            state.SkipWithError("the anchor process did not start");
            return;
        }
        std::this_thread::sleep_for(kAnchorStart);
        const double anchor0 = anchor.CpuSeconds();
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kWindow);
        cpu += ProcessCpuSeconds() - cpu0;
        anchorCpu += anchor.CpuSeconds() - anchor0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    }
    if (wall <= 0 || anchorCpu <= 0) return;
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["bare_sleeper_percent_of_core"] = 100.0 * anchorCpu / wall;
    state.counters["x_bare_sleeper"] = cpu / anchorCpu;
}

}  // namespace zorv::aldrith::bench
