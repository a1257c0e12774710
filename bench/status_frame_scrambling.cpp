// One descramble call of each scheme, as a status getter makes it: the motor controller's derives
// its key terms from the stored table on every call, the encoder's uses fixed terms.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "protocol/status_frame_scrambling.h"

namespace {

namespace ll = zorv::aldrith::protocol;

void DescrambleOnce(benchmark::State& state, ll::ScrambleKeyKind kind, uint8_t byteSeven) {
    uint8_t frame[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, byteSeven};
    for (auto _ : state) {
        ll::DescrambleStatusFrame(frame, ll::ScrambleSelectorBits::kBits1_0, kind, 42);
        benchmark::DoNotOptimize(frame);
        benchmark::ClobberMemory();
    }
}

void BM_DescrambleScheme1_MotController(benchmark::State& s) { DescrambleOnce(s, ll::ScrambleKeyKind::kMotController, 1); }
void BM_DescrambleScheme2_MotController(benchmark::State& s) { DescrambleOnce(s, ll::ScrambleKeyKind::kMotController, 2); }
void BM_DescrambleScheme1_Encoder(benchmark::State& s) { DescrambleOnce(s, ll::ScrambleKeyKind::kEncoder, 1); }
void BM_DescrambleScheme2_Encoder(benchmark::State& s) { DescrambleOnce(s, ll::ScrambleKeyKind::kEncoder, 2); }
// The floor: a plain frame, which only reads the selector.
void BM_DescramblePlain(benchmark::State& s) { DescrambleOnce(s, ll::ScrambleKeyKind::kMotController, 0); }

BENCHMARK(BM_DescrambleScheme1_MotController);
BENCHMARK(BM_DescrambleScheme2_MotController);
BENCHMARK(BM_DescrambleScheme1_Encoder);
BENCHMARK(BM_DescrambleScheme2_Encoder);
BENCHMARK(BM_DescramblePlain);

}  // namespace
