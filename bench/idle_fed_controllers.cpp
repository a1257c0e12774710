// The CPU a robot program's library costs while it waits: 1, 16 and 63 simulated motor controllers,
// enabled (fed every 20 ms) and at zero output, against one bare thread that wakes every millisecond,
// in a process of its own run over the same window. "x_bare_sleeper": this process's CPU as a
// multiple of the anchor's (targets: 16 controllers at most 1.5, 63 at most 2). The diagnostics server
// is left closed, as a program that does not want it does.
//
// "ThreadFloor" is what the wake-ups alone cost, with no work done: bare threads waking as often as
// the library's own threads must while controllers are fed (the simulation engine every millisecond,
// the network state manager every 10 ms, the transmit thread once per 10 ms control-frame period,
// which falls due after 11 ms, the receive thread once per 10 ms batch of status frames) and the
// benchmark's own feeder every 20 ms. The controllers' figures cannot go below it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/bare_sleeper_process.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/mot_controller.h"

namespace {

using zorv::aldrith::bench::BareSleeper;
using zorv::aldrith::bench::ReportIdleCpuAgainstBareSleeper;

// Keeps the robot enabled, as a robot program's main loop does.
class Feeder {
public:
    Feeder()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              do {
                  c_FeedEnable(100);
              } while (!cv_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; }));
          }) {}

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;  // runs for the rest of the program
};

void BM_IdleThreadFloor(benchmark::State& state) {
    using std::chrono::milliseconds;
    BareSleeper engine(milliseconds(1));
    BareSleeper networkStateManager(milliseconds(10));
    BareSleeper transmit(milliseconds(11));
    BareSleeper receive(milliseconds(10));
    BareSleeper feeder(milliseconds(20));
    ReportIdleCpuAgainstBareSleeper(state);
}
BENCHMARK(BM_IdleThreadFloor)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Controllers 1..count exist and are driven at zero output; earlier benchmarks' controllers stay.
void EnsureControllers(int count) {
    static std::vector<void*>* const controllers = [] {
        c_SetAldrithDiagnosticsStartTime(-1);
        static Feeder* const feeder = new Feeder();
        (void)feeder;
        return new std::vector<void*>();
    }();
    while (static_cast<int>(controllers->size()) < count) {
        void* h = c_MotController_Create2(static_cast<int32_t>(controllers->size()) + 1, "Morvo QRK", "");
        c_MotController_Set_4(h, 0, 0.0, 0.0, 0);
        controllers->push_back(h);
    }
}

void BM_IdleFedControllers(benchmark::State& state) {
    EnsureControllers(static_cast<int>(state.range(0)));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // start-up traffic settles
    ReportIdleCpuAgainstBareSleeper(state);
}
BENCHMARK(BM_IdleFedControllers)->Arg(1)->Arg(16)->Arg(63)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The program's main: the anchor process when started as one, else the benchmarks.
int main(int argc, char** argv) { return zorv::aldrith::bench::MainWithBareSleeper(argc, argv); }
