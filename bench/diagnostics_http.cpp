// Requests per second for "getversion" over loopback TCP: one keep-alive connection, and eight
// keep-alive connections at once (the reported rate is their total), and the process's CPU time per
// request (client and server both live in this process).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/idle_cpu.h"
#include "diagnostics/http/json_server.h"
#include "tests/networking/test_client.h"

namespace {

using testing_support::Get;
using testing_support::TestClient;
using zorv::aldrith::diagnostics::JsonServer;

uint16_t ServerPort() {
    static const uint16_t port = [] {
        static JsonServer* const server = new JsonServer();  // serves for the whole run
        return server->Setup(0) == 0 ? server->BoundPort() : uint16_t{0};
    }();
    return port;
}

void GetVersionRoundTrips(benchmark::State& state) {
    TestClient client(ServerPort());
    if (!client.connected()) {
        state.SkipWithError("cannot connect");
        return;
    }
    const std::string request = Get("/?action=getversion");
    const double cpuBefore = zorv::aldrith::bench::ProcessCpuSeconds();
    for (auto _ : state) {
        if (!client.Send(request) || !client.ReadReply().ok) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    // Every thread ran as many requests; the first one's span covers the others'.
    if (state.thread_index() == 0 && state.iterations() > 0) {
        const double requests = static_cast<double>(state.iterations()) * state.threads();
        state.counters["process_cpu_us_per_request"] =
            benchmark::Counter(1e6 * (zorv::aldrith::bench::ProcessCpuSeconds() - cpuBefore) / requests);
    }
}

void BM_GetVersionOneConnection(benchmark::State& state) { GetVersionRoundTrips(state); }
BENCHMARK(BM_GetVersionOneConnection)->UseRealTime();

void BM_GetVersionEightConnections(benchmark::State& state) { GetVersionRoundTrips(state); }
BENCHMARK(BM_GetVersionEightConnections)->Threads(8)->UseRealTime();

}  // namespace
