// The simulated bus under load. A saturated 1 Mbit/s CAN bus carries about 7,500 frames/s.
// - BM_FourSendersToLibraries: four threads send one-shot frames at once, each handed to every bound
//   library; "x_saturated_bus" is their total rate as a multiple of a saturated bus (target: >= 500).
// - BM_DeviceToRobotAt100xFor60s: simulated devices send 100 times a saturated bus's rate (750 frames
//   every millisecond) for 60 s while a reader drains them through a stream session; "lost" counts
//   the frames sent that never arrived (target: 0), "x_saturated_bus" the rate achieved. Of the lost,
//   "discarded_by_queue" went in the engine's drop-all of a queue more than 10,000 frames behind (the
//   bus manager's receive thread was kept from running for over 13 ms), "stream_overflows" counts
//   reads that reported frames dropped from the stream session, "gaps" breaks in the sequence.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/can/can_comm.h"
#include "platform/sim/sim_engine.h"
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

constexpr double kSaturatedBusFramesPerSecond = 7500.0;

// One device of every library, so every robot frame goes through all of them.
void CreateDevices() {
    static const bool created = [] {
        for (DeviceType type : {DeviceType::MorvoQRK, DeviceType::PellanTVK, DeviceType::TirrelIMU,
                                DeviceType::MorvoZD, DeviceType::Vortisk}) {
            platform::SimCreate(type, 1);
        }
        uint32_t id = 0;
        int status = 0;
        can::CANComm_ReceiveMessage(&id, 0, nullptr, nullptr, nullptr, &status, "", true);  // bus threads up
        return true;
    }();
    (void)created;
}

void BM_FourSendersToLibraries(benchmark::State& state) {
    CreateDevices();
    constexpr int kSenders = 4;
    constexpr auto kDuration = std::chrono::seconds(1);
    double framesPerSecond = 0;
    for (auto _ : state) {
        std::vector<std::atomic<int64_t>> sent(kSenders);
        std::vector<std::thread> senders;
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < kSenders; ++s) {
            senders.emplace_back([&sent, s, start, kDuration] {
                const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
                int64_t n = 0;
                while (std::chrono::steady_clock::now() - start < kDuration) {
                    for (int i = 0; i < 64; ++i, ++n) {
                        const auto number = static_cast<uint32_t>(1 + (n + s) % 6);
                        const uint32_t id = arbid::MakeId(mc::kFamilyBase, mc::api::kMainControl, number);
                        can::CANbus_SendFrame(id, data, 8, "", true);
                    }
                }
                sent[s] = n;
            });
        }
        for (auto& t : senders) t.join();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int64_t total = 0;
        for (auto& n : sent) total += n.load();
        framesPerSecond = static_cast<double>(total) / seconds;
    }
    state.counters["frames_per_s"] = framesPerSecond;
    state.counters["x_saturated_bus"] = framesPerSecond / kSaturatedBusFramesPerSecond;
}
BENCHMARK(BM_FourSendersToLibraries)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeviceToRobotAt100xFor60s(benchmark::State& state) {
    CreateDevices();
    constexpr int kFramesPerMs = 750;  // 100 x 7,500 frames/s
    constexpr auto kDuration = std::chrono::seconds(60);
    // An encoder status frame no simulated device sends.
    constexpr uint32_t kId = arbid::MakeId(vortisk::kFamilyBase, vortisk::kStatusMotionApi, 2);
    const auto& encoder = *ZorvSimVortisk_TestHooks();
    int64_t lost = 0;
    double rate = 0;
    for (auto _ : state) {
        uint32_t session = 0;
        int status = 0;
        can::CANComm_OpenStreamSession(&session, kId, arbid::kIdMask, 65536, &status, "", false);
        std::atomic<bool> sending{true};
        std::atomic<int64_t> received{0};
        std::atomic<int64_t> overflows{0};
        std::atomic<int64_t> gaps{0};
        const uint64_t discardedBefore = platform::SimEngine::Instance().DiscardedDeviceFrames();
        std::thread reader([&] {
            std::vector<can::_canframe_t> frames(4096);
            uint64_t expected = 0;
            while (true) {
                uint32_t count = 0;
                int rs = 0;
                can::CANComm_ReadStreamSession(session, frames.data(), 4096, &count, &rs, "", false);
                if (rs != 0) ++overflows;
                for (uint32_t i = 0; i < count; ++i) {
                    uint64_t sequence = 0;
                    std::memcpy(&sequence, frames[i].data, sizeof sequence);
                    if (sequence != expected) ++gaps;
                    expected = sequence + 1;
                }
                received += count;
                if (count == 0) {
                    if (!sending) break;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
        });
        uint64_t sequence = 0;
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (std::chrono::steady_clock::now() - start < kDuration) {
            for (int i = 0; i < kFramesPerMs; ++i, ++sequence) {
                uint8_t data[8];
                std::memcpy(data, &sequence, sizeof data);
                encoder.Inject(kId, data, 8);
            }
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Whatever is still on its way arrives within a generous bound.
        const auto drainEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (received.load() < static_cast<int64_t>(sequence) && std::chrono::steady_clock::now() < drainEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sending = false;
        reader.join();
        can::CANComm_CloseStreamSession(session, "", false);
        lost = static_cast<int64_t>(sequence) - received.load();
        rate = static_cast<double>(sequence) / seconds;
        state.counters["stream_overflows"] = static_cast<double>(overflows.load());
        state.counters["gaps"] = static_cast<double>(gaps.load());
        state.counters["discarded_by_queue"] =
            static_cast<double>(platform::SimEngine::Instance().DiscardedDeviceFrames() - discardedBefore);
    }
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["x_saturated_bus"] = rate / kSaturatedBusFramesPerSecond;
}
BENCHMARK(BM_DeviceToRobotAt100xFor60s)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
