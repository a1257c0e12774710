// Frames through the simulated bus in both directions, and the CPU the simulation costs at rest.
// A saturated 1 Mbit/s CAN bus carries about 7,500 frames/s; the counters "x_saturated_bus" give the
// measured rate as a multiple of that (target: at least 100), "cpu_percent_of_core" the idle cost
// (target: under 5).

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "bench/bare_sleeper_process.h"
#include "platform/can/can_comm.h"
#include "platform/sim/sim_platform.h"
#include "protocol/arbitration_id.h"
#include "protocol/mot_controller_frames.h"
#include "protocol/vortisk_frames.h"
#include "sim/sim_test_hooks.h"

namespace platform = zorv::aldrith::platform;
namespace can = zorv::aldrith::platform::can;
namespace arbid = zorv::aldrith::protocol::arbid;
namespace mc = zorv::aldrith::protocol::mot_controller;
namespace vortisk = zorv::aldrith::protocol::vortisk;
using platform::DeviceType;

namespace {

using zorv::aldrith::bench::ReportIdleCpuAgainstBareSleeper;

constexpr double kSaturatedBusFramesPerSecond = 7500.0;

// Sixteen simulated devices spread over every library, created once for the whole program.
void CreateSixteenDevices() {
    static const bool created = [] {
        const std::pair<DeviceType, int> counts[] = {{DeviceType::MorvoQRK, 6},
                                                     {DeviceType::PellanTVK, 3},
                                                     {DeviceType::TirrelIMU, 2},
                                                     {DeviceType::MorvoZD, 3},
                                                     {DeviceType::Vortisk, 2}};
        for (const auto& [type, n] : counts) {
            for (int i = 0; i < n; ++i) platform::SimCreate(type, i + 1);
        }
        // Any bus call brings up the bus manager and its two threads.
        uint32_t id = 0;
        int status = 0;
        can::CANComm_ReceiveMessage(&id, 0, nullptr, nullptr, nullptr, &status, "", true);
        return true;
    }();
    (void)created;
}

void SetRateCounters(benchmark::State& state, int64_t frames) {
    state.SetItemsProcessed(frames);
    state.counters["x_saturated_bus"] =
        benchmark::Counter(static_cast<double>(frames) / kSaturatedBusFramesPerSecond, benchmark::Counter::kIsRate);
}

// The process's CPU time per wall-clock second while 16 simulated devices sit idle: the engine
// thread, the bus manager's transmit and receive threads and nothing else, against one bare thread
// that only waits 1 ms at a time, as the engine's run loop must, in a process of its own over the same
// window ("x_bare_sleeper").
void BM_IdleCpuWithSixteenDevices(benchmark::State& state) {
    CreateSixteenDevices();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let start-up settle
    ReportIdleCpuAgainstBareSleeper(state);
}
BENCHMARK(BM_IdleCpuWithSixteenDevices)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Robot to libraries: one-shot sends, each handed to every bound library.
void BM_RobotToLibraries(benchmark::State& state) {
    CreateSixteenDevices();
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t n = 0;
    for (auto _ : state) {
        const uint32_t id = arbid::MakeId(mc::kFamilyBase, mc::api::kMainControl, 1 + n++ % 6);
        benchmark::DoNotOptimize(can::CANbus_SendFrame(id, data, 8, "", true));
    }
    SetRateCounters(state, state.iterations());
}
BENCHMARK(BM_RobotToLibraries);

// Libraries to robot: batches that simulated devices transmit, read back through a stream session
// after the bus manager's receive thread moved them from the engine's queue.
void BM_LibrariesToRobot(benchmark::State& state) {
    CreateSixteenDevices();
    const auto batch = static_cast<uint32_t>(state.range(0));
    uint32_t session = 0;
    int status = 0;
    const uint32_t motionFrames = vortisk::kFamilyBase | vortisk::kStatusMotionApi;  // of every device
    can::CANComm_OpenStreamSession(&session, motionFrames, arbid::kIdMask & ~arbid::kDeviceNumberMask, batch, &status,
                                   "", false);
    const auto& hooks = *ZorvSimVortisk_TestHooks();
    std::vector<can::_canframe_t> frames(batch);
    const uint8_t data[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    for (auto _ : state) {
        for (uint32_t i = 0; i < batch; ++i) hooks.Inject(arbid::WithDeviceNumber(motionFrames, 1 + i % 2), data, 8);
        uint32_t received = 0;
        while (received < batch) {
            uint32_t count = 0;
            can::CANComm_ReadStreamSession(session, frames.data(), batch, &count, &status, "", false);
            received += count;
            if (count == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    can::CANComm_CloseStreamSession(session, "", false);
    SetRateCounters(state, state.iterations() * static_cast<int64_t>(batch));
}
BENCHMARK(BM_LibrariesToRobot)->Arg(1000)->Arg(5000)->UseRealTime();

}  // namespace

// The program's main: the anchor process when started as one, else the benchmarks.
int main(int argc, char** argv) { return zorv::aldrith::bench::MainWithBareSleeper(argc, argv); }
