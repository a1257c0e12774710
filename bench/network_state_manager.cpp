// The latest-frame lookup every status getter takes, answered from the manager's cache.
// "x_mutex_pair": a cached GetRxFrame call as a multiple of one uncontended std::mutex lock/unlock
// pair measured in the same run (target: at most 20). "x_one_thread": the total throughput of four
// threads reading different IDs at once, as a multiple of one thread's.
//
// Every figure is taken once the library's threads run, as they always do in use: while a process
// has a single thread the C library skips the atomic instructions of a mutex, which makes a bare
// pair look about three times cheaper than it ever is inside the library.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/can/can_comm.h"
#include "platform/can/network_state_manager.h"
#include "platform/sim/sim_platform.h"
#include "protocol/arbitration_id.h"
#include "protocol/vortisk_frames.h"
#include "sim/sim_test_hooks.h"
#include "tests/support/wait_until.h"
#include "zorv_aldrith/diagnostics.h"

namespace platform = zorv::aldrith::platform;
namespace can = zorv::aldrith::platform::can;
using can::NetworkStateManager;

namespace {

using zorv::aldrith::testing_support::WaitUntil;

namespace arbid = zorv::aldrith::protocol::arbid;
namespace vortisk = zorv::aldrith::protocol::vortisk;

constexpr int kIds = 4;

// The encoder status frame of device 1 + i, for i below kIds.
constexpr uint32_t EncoderFrameId(int i) {
    return arbid::MakeId(vortisk::kFamilyBase, vortisk::kStatusMotionApi, static_cast<uint32_t>(1 + i));
}
constexpr uint32_t kFirstId = EncoderFrameId(0);

// The manager with a frame of each ID in the bus layer's latest-frame table, and each ID given the
// longest auto-cache window.
NetworkStateManager& PreparedManager() {
    static NetworkStateManager* const nsm = [] {
        c_Aldrith_Diagnostics_Create1(0);  // never the real port
        c_Aldrith_Diagnostics_SetSecondsToStart(3600);
        platform::SimCreate(platform::DeviceType::Vortisk, 1);
        NetworkStateManager& m = NetworkStateManager::GetInstance();
        const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        for (int i = 0; i < kIds; ++i) {
            const uint32_t id = EncoderFrameId(i);
            ZorvSimVortisk_TestHooks()->Inject(id, data, 8);
            m.SetRxFramePeriod("", id, 255);
            uint64_t d = 0;
            uint8_t len = 0;
            uint32_t ts = 0;
            if (!WaitUntil([&] { return m.GetRxFrame("", id, d, len, 999, false, ts) == 0; })) std::abort();
        }
        return &m;
    }();
    return *nsm;
}

double NsPerMutexPairOnce() {
    std::mutex mutex;
    constexpr int kPairs = 2'000'000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPairs; ++i) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kPairs;
}

int64_t ReadFor(NetworkStateManager& m, uint32_t id, std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    int64_t calls = 0;
    uint64_t data = 0;
    uint8_t len = 0;
    uint32_t ts = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 256; ++i) benchmark::DoNotOptimize(m.GetRxFrame("", id, data, len, 100, true, ts));
        calls += 256;
    }
    return calls;
}

// The fastest of a few runs, so that a slow start of the clock frequency does not flatter the ratio.
double NsPerMutexPair() {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) best = std::min(best, NsPerMutexPairOnce());
    return best;
}

void BM_MutexLockUnlockPair(benchmark::State& state) {
    PreparedManager();
    std::mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}
BENCHMARK(BM_MutexLockUnlockPair);

void BM_CachedGetRxFrame(benchmark::State& state) {
    NetworkStateManager& m = PreparedManager();
    const double pairNs = NsPerMutexPair();
    uint64_t data = 0;
    uint8_t len = 0;
    uint32_t ts = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(m.GetRxFrame("", kFirstId, data, len, 100, true, ts));
    const double callNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                          static_cast<double>(state.iterations());
    state.counters["mutex_pair_ns"] = pairNs;
    state.counters["x_mutex_pair"] = callNs / pairNs;
}
BENCHMARK(BM_CachedGetRxFrame);

void BM_FourReadersOfDifferentIds(benchmark::State& state) {
    NetworkStateManager& m = PreparedManager();
    constexpr auto kDuration = std::chrono::milliseconds(500);
    double ratio = 0;
    for (auto _ : state) {
        const int64_t alone = ReadFor(m, kFirstId, kDuration);
        std::vector<std::atomic<int64_t>> counts(kIds);
        std::vector<std::thread> readers;
        for (int i = 0; i < kIds; ++i) {
            readers.emplace_back([&m, &counts, i, kDuration] { counts[i] = ReadFor(m, EncoderFrameId(i), kDuration); });
        }
        for (auto& t : readers) t.join();
        int64_t together = 0;
        for (auto& c : counts) together += c.load();
        ratio = static_cast<double>(together) / static_cast<double>(alone);
        state.counters["calls_per_s_one_thread"] = static_cast<double>(alone) * 2;
        state.counters["calls_per_s_four_threads"] = static_cast<double>(together) * 2;
    }
    state.counters["x_one_thread"] = ratio;
}
BENCHMARK(BM_FourReadersOfDifferentIds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
