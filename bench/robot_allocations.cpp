// A robot program's own work with large blocks of memory once the diagnostics server is listening,
// against the same work where the server never starts. The library is a guest: its server must leave
// the program's allocator as it found it, so "x_without_server", the time per cycle with the server
// over the time without it, should be about 1.
//
// Each side runs in a fresh process of its own (this program started again with one flag), one
// beside the other in every round: the C library's allocator adapts to the blocks a process has
// freed so far, so both sides start from the same history and differ only in the server. Each runs
// some cycles before it measures, so both are measured in the state a program's allocator settles in.
//
// The cycles: a 256 KiB malloc, a write to its first and last byte, and its free; a trajectory-point
// stream filled with 2,000 points and destroyed; a 6.3 MB song (eight tracks of 65,535 notes) loaded
// into an orchestra.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "diagnostics/http/aldrith_diagnostics_server.h"
#include "tests/music_file.h"
#include "zorv_aldrith/buff_traj_point_stream.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/orchestra.h"

extern char** environ;

namespace {

using zorv::aldrith::diagnostics::AldrithDiagnosticsServer;
namespace testing_support = zorv::aldrith::testing_support;

constexpr std::string_view kWithServerFlag = "--with-server=";
constexpr std::string_view kWithoutServerFlag = "--without-server=";
constexpr int kWarmUpCycles = 20;
// Where a side writes its figure: its standard output carries the library's own log lines.
constexpr int kFigureFd = 3;

// One cycle of a workload; false when the library refused it.
using Cycle = std::function<bool()>;

Cycle MallocCycle() {
    return [] {
        constexpr std::size_t kBytes = 256 * 1024;
        char* const block = static_cast<char*>(std::malloc(kBytes));
        if (block == nullptr) return false;
        benchmark::DoNotOptimize(block);
        block[0] = 1;
        block[kBytes - 1] = 2;
        benchmark::ClobberMemory();
        std::free(block);
        return true;
    };
}

Cycle TrajectoryCycle() {
    return [] {
        constexpr int kPoints = 2000;
        void* const stream = c_BuffTrajPointStream_Create1();
        if (stream == nullptr) return false;
        int refused = 0;
        for (int i = 0; i < kPoints; ++i) {
            refused += c_BuffTrajPointStream_Write(stream, 0, 0, i == kPoints - 1, i == 0, 10, false, i * 0.5, 50.0,
                                                   0.0, 0.0, 0.0, 0.0) != 0;
        }
        return c_BuffTrajPointStream_Destroy(stream) == 0 && refused == 0;
    };
}

Cycle MusicLoadCycle() {
    constexpr int kTracks = 8;
    constexpr uint32_t kNotesPerTrack = 65535;
    std::vector<std::vector<testing_support::SongNote>> tracks(kTracks);
    for (auto& track : tracks) {
        for (uint32_t i = 0; i < kNotesPerTrack; ++i) track.push_back({440, 0, i * 100, i * 100 + 50});
    }
    auto file = std::make_shared<testing_support::TempMusicFile>(testing_support::Song(tracks));
    void* const orchestra = c_Orchestra_Create0();
    return [file, orchestra] { return orchestra != nullptr && c_Orchestra_LoadMusic(orchestra, file->Path()) == 0; };
}

struct Workload {
    std::string_view name;
    int cyclesPerRound;
    Cycle (*make)();
};

const Workload kWorkloads[] = {
    {"malloc_256KiB_two_writes_free", 20'000, MallocCycle},
    {"trajectory_stream_2000_points", 200, TrajectoryCycle},
    {"music_load_6MB", 10, MusicLoadCycle},
};

// Nanoseconds per cycle over `cycles` cycles; nothing when a cycle failed.
std::optional<double> NsPerCycle(const Cycle& cycle, int cycles) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < cycles; ++i) {
        if (!cycle()) return std::nullopt;
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / cycles;
}

bool WarmUp(const Cycle& cycle) { return NsPerCycle(cycle, kWarmUpCycles).has_value(); }

// The process's diagnostics server, as a robot program starts it (on any free port, at once),
// listening; false when it did not come up within ten seconds.
bool StartServer() {
    c_Aldrith_Diagnostics_Create1(0);
    c_Aldrith_Diagnostics_SetSecondsToStart(0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (AldrithDiagnosticsServer::ExistingInstance()->State() != AldrithDiagnosticsServer::kStateRunning) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// One side of a round, in this process: the named workload with the server listening or kept from
// starting, its nanoseconds per cycle written to kFigureFd. Exit code 1 when something failed.
int RunSide(std::string_view name, bool withServer) {
    if (!withServer) {
        c_SetAldrithDiagnosticsStartTime(-1);
    } else if (!StartServer()) {
        return 1;
    }
    for (const Workload& workload : kWorkloads) {
        if (workload.name != name) continue;
        const Cycle cycle = workload.make();
        const std::optional<double> ns = WarmUp(cycle) ? NsPerCycle(cycle, workload.cyclesPerRound) : std::nullopt;
        if (!ns) return 1;
        return ::dprintf(kFigureFd, "%.3f\n", *ns) > 0 ? 0 : 1;
    }
    return 1;
}

// One side's nanoseconds per cycle, from a process of its own.
std::optional<double> SideNsPerCycle(const Workload& workload, bool withServer) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], kFigureFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string flag = std::string(withServer ? kWithServerFlag : kWithoutServerFlag) + std::string(workload.name);
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), flag.data(), nullptr};
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char block[256];
    while (spawned) {
        const ssize_t n = ::read(out[0], block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(block, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    if (!spawned || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return std::strtod(text.c_str(), nullptr);
}

void BM_WithServerListening(benchmark::State& state, const Workload& workload) {
    double ns = 0;
    double anchorNs = 0;
    for (auto _ : state) {
        const std::optional<double> anchor = SideNsPerCycle(workload, false);
        const std::optional<double> here = SideNsPerCycle(workload, true);
        if (!anchor || !here) {
            state.SkipWithError(anchor ? "the side with the server failed" : "the side without the server failed");
            return;
        }
        state.SetIterationTime(*here * 1e-9 * workload.cyclesPerRound);
        ns += *here;
        anchorNs += *anchor;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ns_per_cycle"] = ns / rounds;
    state.counters["without_server_ns_per_cycle"] = anchorNs / rounds;
    state.counters["x_without_server"] = ns / anchorNs;
}

BENCHMARK_CAPTURE(BM_WithServerListening, malloc_256KiB_two_writes_free, kWorkloads[0])
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WithServerListening, trajectory_stream_2000_points, kWorkloads[1])
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WithServerListening, music_load_6MB, kWorkloads[2])
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Runs one side of a round when started as one, else runs the benchmarks.
int main(int argc, char** argv) {
    for (const bool withServer : {true, false}) {
        const std::string_view flag = withServer ? kWithServerFlag : kWithoutServerFlag;
        if (argc == 2 && std::string_view(argv[1]).starts_with(flag)) {
            return RunSide(std::string_view(argv[1]).substr(flag.size()), withServer);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
