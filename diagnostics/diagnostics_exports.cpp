/*
 * C entry points that forward to the one diagnostics server; apart from dispose, they create it
 * and start its thread if it does not exist yet.
 */
#include "diagnostics/aldrith_diagnostics_server.h"
#include "zorv_aldrith/diagnostics.h"

using zorv::aldrith::diagnostics::AldrithDiagnosticsServer;

extern "C" {

ZA_API void* c_Aldrith_Diagnostics_Create(void) { return AldrithDiagnosticsServer::GetInstance(); }

// The result is the server's state before the call; the port is taken only in the waiting state.
ZA_API int32_t c_Aldrith_Diagnostics_Create1(int32_t port) {
    return static_cast<int32_t>(AldrithDiagnosticsServer::GetInstance()->SetPortBeforeStart(static_cast<uint32_t>(port)));
}

ZA_API void c_Aldrith_Diagnostics_SetSecondsToStart(int32_t seconds) {
    AldrithDiagnosticsServer::GetInstance()->SetSecondsToStart(seconds);
}

ZA_API void c_Aldrith_Diagnostics_Dispose(void) { AldrithDiagnosticsServer::DisposeInstance(); }

ZA_API void c_SetAldrithDiagnosticsStartTime(int32_t seconds) { c_Aldrith_Diagnostics_SetSecondsToStart(seconds); }

}  // extern "C"
