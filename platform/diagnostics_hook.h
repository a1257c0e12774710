#pragma once

// The platform creates the diagnostics server with the first network state manager, disposes it
// when the library stops and passes on the start delay of the unmanaged functions, yet the server
// is a layer above. That layer registers these operations here from a static initialiser, so they
// are in place before the first device exists; without a registration the calls do nothing.

#include <cstdint>

namespace zorv::aldrith::platform {

struct DiagnosticsServerHooks {
    void (*create)();
    void (*dispose)();
    void (*setSecondsToStart)(int32_t seconds);
};

// Installs the operations (a later registration replaces an earlier one).
void RegisterDiagnosticsServerHooks(const DiagnosticsServerHooks& hooks);

void CreateDiagnosticsServer();
void DisposeDiagnosticsServer();
void SetDiagnosticsSecondsToStart(int32_t seconds);

}  // namespace zorv::aldrith::platform
