// Requests per second for "getversion" over loopback TCP: one keep-alive connection, and eight
// keep-alive connections at once (the reported rate is their total).
#include <benchmark/benchmark.h>

#include <string>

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
    for (auto _ : state) {
        if (!client.Send(request) || !client.ReadReply().ok) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GetVersionOneConnection(benchmark::State& state) { GetVersionRoundTrips(state); }
BENCHMARK(BM_GetVersionOneConnection)->UseRealTime();

void BM_GetVersionEightConnections(benchmark::State& state) { GetVersionRoundTrips(state); }
BENCHMARK(BM_GetVersionEightConnections)->Threads(8)->UseRealTime();

}  // namespace
