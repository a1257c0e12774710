// A cached status getter through the C API, as a robot program calls it, for each family that reads
// a status frame: c_MotController_GetSelectedSensorPosition, c_TirrelIMU_GetYawPitchRoll and
// c_Vortisk_GetPosition, each thread on a simulated device of its own.
// "x_mutex_pair": one call as a multiple of one uncontended std::mutex lock/unlock pair measured in
// the same run (target: at most 5). "x_linear": the total throughput of N threads, each reading its
// own device, as a fraction of N times one thread's (targets: 4 threads >= 0.8, 8 threads >= 0.6 on
// 8 idle cores; other work on the machine lowers it, which "mutex_x_linear" shows).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/wait_until.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/mot_controller.h"
#include "zorv_aldrith/sim.h"
#include "zorv_aldrith/tirrel_imu.h"
#include "zorv_aldrith/vortisk.h"

namespace {

using zorv::aldrith::testing_support::WaitUntil;

constexpr int kDevices = 8;
constexpr auto kRunTime = std::chrono::milliseconds(400);

// One family's devices and its cached getter.
struct Family {
    void* (*create)(int number);
    int32_t (*read)(void* handle);
    int32_t (*ready)(void* handle);  // 0 once the device answers as it will while timed
};

int32_t ReadPosition(void* h) {
    int32_t position = 0;
    return c_MotController_GetSelectedSensorPosition(h, &position, 0);
}
int32_t ReadYawPitchRoll(void* h) {
    double ypr[3];
    return c_TirrelIMU_GetYawPitchRoll(h, ypr);
}
// The IMU's getters check its firmware version first: the version must be known before the getter
// is timed, or every call would ask the bus for it.
int32_t FirmwareThenYawPitchRoll(void* h) {
    int32_t version = -1;
    if (const int32_t code = c_TirrelIMU_GetFirmwareVersion(h, &version); code != 0) return code;
    return ReadYawPitchRoll(h);
}
int32_t ReadEncoderPosition(void* h) {
    double position = 0;
    return c_Vortisk_GetPosition(h, &position);
}

const Family kMotController{[](int n) { return c_MotController_Create2(n, "Morvo QRK", ""); }, &ReadPosition,
                            &ReadPosition};
const Family kImu{[](int n) { return c_TirrelIMU_Create1(n, "v2", ""); }, &ReadYawPitchRoll,
                  &FirmwareThenYawPitchRoll};
const Family kEncoder{[](int n) { return c_Vortisk_Create1(n, ""); }, &ReadEncoderPosition, &ReadEncoderPosition};

// kDevices devices of the family whose status frame has arrived at least once.
std::vector<void*> MakeDevices(const Family& family) {
    static const bool quiet = [] {
        c_Aldrith_Diagnostics_Create1(0);  // never the real port
        c_Aldrith_Diagnostics_SetSecondsToStart(3600);
        return true;
    }();
    (void)quiet;
    std::vector<void*> created;
    for (int n = 1; n <= kDevices; ++n) created.push_back(family.create(n));
    for (void* h : created) {
        if (!WaitUntil([&] { return family.ready(h) == 0; })) std::abort();  // numbers of no device
    }
    return created;
}

const std::vector<void*>& Devices(const Family& family) {
    static const auto* const controllers = new std::vector<void*>(MakeDevices(kMotController));
    static const auto* const imus = new std::vector<void*>(MakeDevices(kImu));
    static const auto* const encoders = new std::vector<void*>(MakeDevices(kEncoder));
    if (&family == &kImu) return *imus;
    if (&family == &kEncoder) return *encoders;
    return *controllers;
}

double NsPerMutexPair() {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        std::mutex mutex;
        constexpr int kPairs = 2'000'000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPairs; ++i) {
            mutex.lock();
            benchmark::ClobberMemory();
            mutex.unlock();
        }
        best = std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                                  kPairs);
    }
    return best;
}

int64_t CallFor(const Family& family, void* handle, std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    int64_t calls = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 256; ++i) benchmark::DoNotOptimize(family.read(handle));
        calls += 256;
    }
    return calls;
}

// The machine's own ceiling: each thread locks and unlocks a mutex of its own.
int64_t LockFor(std::chrono::milliseconds duration) {
    alignas(64) std::mutex mutex;
    const auto end = std::chrono::steady_clock::now() + duration;
    int64_t pairs = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 256; ++i) {
            mutex.lock();
            benchmark::ClobberMemory();
            mutex.unlock();
        }
        pairs += 256;
    }
    return pairs;
}

template <typename Work>
int64_t RunTogether(int threads, Work work) {
    std::vector<std::atomic<int64_t>> counts(threads);
    std::vector<std::thread> callers;
    for (int i = 0; i < threads; ++i) {
        callers.emplace_back([&counts, &work, i] { counts[i] = work(i); });
    }
    for (auto& t : callers) t.join();
    int64_t total = 0;
    for (auto& c : counts) total += c.load();
    return total;
}

void BM_CachedGetterOneThread(benchmark::State& state, const Family& family) {
    void* handle = Devices(family)[0];
    const double pairNs = NsPerMutexPair();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(family.read(handle));
    const double callNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                          static_cast<double>(state.iterations());
    state.counters["mutex_pair_ns"] = pairNs;
    state.counters["call_ns"] = callNs;
    state.counters["x_mutex_pair"] = callNs / pairNs;
}
BENCHMARK_CAPTURE(BM_CachedGetterOneThread, MotController, kMotController);
BENCHMARK_CAPTURE(BM_CachedGetterOneThread, TirrelIMU, kImu);
BENCHMARK_CAPTURE(BM_CachedGetterOneThread, Vortisk, kEncoder);

// x_linear of the getter, and of private mutex pairs on the same machine at the same time
// ("mutex_x_linear": what the machine itself allows while other work runs on it).
void BM_CachedGetterThreads(benchmark::State& state, const Family& family) {
    const std::vector<void*>& devices = Devices(family);
    const int threads = static_cast<int>(state.range(0));
    const auto getter = [&](int i) { return CallFor(family, devices[i], kRunTime); };
    const auto pairs = [](int) { return LockFor(kRunTime); };
    double ratio = 0;
    double mutexRatio = 0;
    double callsPerSecond = 0;
    for (auto _ : state) {
        const int64_t alone = RunTogether(1, getter);
        const int64_t together = RunTogether(threads, getter);
        ratio = static_cast<double>(together) / (static_cast<double>(alone) * threads);
        callsPerSecond = static_cast<double>(together) / std::chrono::duration<double>(kRunTime).count();
        const int64_t pairsAlone = RunTogether(1, pairs);
        mutexRatio = static_cast<double>(RunTogether(threads, pairs)) / (static_cast<double>(pairsAlone) * threads);
    }
    state.counters["x_linear"] = ratio;
    state.counters["mutex_x_linear"] = mutexRatio;
    state.counters["calls_per_s"] = callsPerSecond;
}
BENCHMARK_CAPTURE(BM_CachedGetterThreads, MotController, kMotController)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_CachedGetterThreads, TirrelIMU, kImu)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_CachedGetterThreads, Vortisk, kEncoder)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseRealTime();

}  // namespace
