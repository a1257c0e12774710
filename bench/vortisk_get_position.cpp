// The encoder's position getter through the C API. It looks the handle up, reads the unit-code and
// coefficient frames and the position frame (descrambling it when scrambled) and rebuilds the unit
// strings. "x_cached_get_rx_frame": one c_Vortisk_GetPosition call as a multiple of one cached
// GetRxFrame lookup measured in the same run. "plain" reads an unscrambled position frame,
// "scheme2" one scrambled with the device-number-keyed scheme.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/can/network_state_manager.h"
#include "protocol/arbitration_id.h"
#include "protocol/vortisk_frames.h"
#include "sim/sim_test_hooks.h"
#include "tests/support/wait_until.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/sim.h"
#include "zorv_aldrith/vortisk.h"

namespace can = zorv::aldrith::platform::can;

namespace {

using zorv::aldrith::testing_support::WaitUntil;

constexpr int32_t kPlainNumber = 1;
constexpr int32_t kScrambledNumber = 2;
namespace encoder = zorv::aldrith::protocol::vortisk;

// An encoder of each kind whose every status frame has arrived.
void* Encoder(int32_t number) {
    static void* const handles[2] = {
        [] {
            c_Aldrith_Diagnostics_Create1(0);  // never the real port
            c_Aldrith_Diagnostics_SetSecondsToStart(3600);
            ZorvSimVortisk_TestHooks()->SetCreationInput(kScrambledNumber, "ScrambleSelector", 2);
            return c_Vortisk_Create1(kPlainNumber, "");
        }(),
        c_Vortisk_Create1(kScrambledNumber, ""),
    };
    void* handle = handles[number == kPlainNumber ? 0 : 1];
    double position = 0;
    if (!WaitUntil([&] { return c_Vortisk_GetPosition(handle, &position) == 0; })) std::abort();  // no device
    return handle;
}

template <typename Call>
double NsPerCall(Call&& call) {
    constexpr int kCalls = 200'000;
    double best = 1e18;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) call();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ns / kCalls);
    }
    return best;
}

double NsPerCachedGetRxFrame(int32_t number) {
    can::NetworkStateManager& m = can::NetworkStateManager::GetInstance();
    uint64_t data = 0;
    uint8_t len = 0;
    uint32_t ts = 0;
    const uint32_t id = zorv::aldrith::protocol::arbid::MakeId(encoder::kFamilyBase, encoder::kStatusMotionApi,
                                                               static_cast<uint32_t>(number));
    return NsPerCall([&] { benchmark::DoNotOptimize(m.GetRxFrame("", id, data, len, 250, true, ts)); });
}

void GetPosition(benchmark::State& state, int32_t number) {
    void* handle = Encoder(number);
    const double baselineNs = NsPerCachedGetRxFrame(number);
    double position = 0;
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        failures += c_Vortisk_GetPosition(handle, &position) != 0;
        benchmark::DoNotOptimize(position);
    }
    const double callNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                          static_cast<double>(state.iterations());
    state.counters["get_rx_frame_ns"] = baselineNs;
    state.counters["x_cached_get_rx_frame"] = callNs / baselineNs;
    state.counters["failed_calls"] = failures;
}

void BM_VortiskGetPositionPlain(benchmark::State& state) { GetPosition(state, kPlainNumber); }
BENCHMARK(BM_VortiskGetPositionPlain);

void BM_VortiskGetPositionScheme2(benchmark::State& state) { GetPosition(state, kScrambledNumber); }
BENCHMARK(BM_VortiskGetPositionScheme2);

}  // namespace
