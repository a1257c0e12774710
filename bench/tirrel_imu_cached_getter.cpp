// One c_TirrelIMU_GetYawPitchRoll call on a running simulated IMU: handle lookup, device lock,
// firmware gate, cached frame, descramble and decode. "x_cached_rx_frame": its time per call as a
// multiple of one cached GetRxFrame of the same frame, measured in the same run. Both are timed in the
// calling thread's CPU time, so that a machine shared with other work does not skew the ratio.

#include "zorv_aldrith/tirrel_imu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <time.h>

#include "platform/can/network_state_manager.h"
#include "protocol/arbitration_id.h"
#include "protocol/tirrel_imu_frames.h"
#include "tests/support/wait_until.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/sim.h"

namespace {

using zorv::aldrith::testing_support::WaitUntil;

using zorv::aldrith::platform::can::NetworkStateManager;

constexpr int kNumber = 3;
constexpr uint32_t kYawPitchRollId = zorv::aldrith::protocol::arbid::MakeId(
    zorv::aldrith::protocol::tirrel_imu::kFamilyBase, zorv::aldrith::protocol::tirrel_imu::api::kYawPitchRoll, kNumber);

// An IMU whose firmware version is known and whose yaw/pitch/roll frame is in the receive cache.
void* PreparedImu() {
    static void* const imu = [] {
        c_Aldrith_Diagnostics_Create1(0);  // never the real port
        c_Aldrith_Diagnostics_SetSecondsToStart(3600);
        void* h = c_TirrelIMU_Create1(kNumber, "v2", "");
        int32_t version = -1;
        double ypr[3];
        if (!WaitUntil([&] {
                return c_TirrelIMU_GetFirmwareVersion(h, &version) == 0 && c_TirrelIMU_GetYawPitchRoll(h, ypr) == 0;
            })) {
            std::abort();  // numbers of no device
        }
        return h;
    }();
    return imu;
}

// CPU time of the calling thread in nanoseconds.
double ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double NsPerCachedRxFrameOnce() {
    NetworkStateManager& m = NetworkStateManager::GetInstance();
    uint64_t data = 0;
    uint8_t len = 0;
    uint32_t ts = 0;
    constexpr int kCalls = 200'000;
    const double start = ThreadCpuNs();
    for (int i = 0; i < kCalls; ++i) {
        benchmark::DoNotOptimize(m.GetRxFrame("", kYawPitchRollId, data, len, 200, true, ts));
    }
    return (ThreadCpuNs() - start) / kCalls;
}

// The fastest of a few runs, so that a slow start of the clock frequency does not flatter the ratio.
double NsPerCachedRxFrame() {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) best = std::min(best, NsPerCachedRxFrameOnce());
    return best;
}

void GetYawPitchRoll(benchmark::State& state, int selector) {
    void* imu = PreparedImu();
    c_SimSetPhysicsInput(ZA_SIM_TIRREL_IMU, kNumber, "ScrambleSelector", selector);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a frame of the new selector arrives
    const double rxNs = NsPerCachedRxFrame();
    double ypr[3];
    const double start = ThreadCpuNs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(c_TirrelIMU_GetYawPitchRoll(imu, ypr));
        benchmark::ClobberMemory();
    }
    const double callNs = (ThreadCpuNs() - start) / static_cast<double>(state.iterations());
    state.counters["cached_rx_frame_ns"] = rxNs;
    state.counters["x_cached_rx_frame"] = callNs / rxNs;
}

void BM_GetYawPitchRoll_Plain(benchmark::State& s) { GetYawPitchRoll(s, 0); }
void BM_GetYawPitchRoll_Scheme2(benchmark::State& s) { GetYawPitchRoll(s, 2); }
BENCHMARK(BM_GetYawPitchRoll_Plain);
BENCHMARK(BM_GetYawPitchRoll_Scheme2);

}  // namespace
