#include "diagnostics/http/aldrith_diagnostics_server.h"
#include "platform/diagnostics_hook.h"
#include "zorv_aldrith/diagnostics.h"

// No exception leaves these functions: a server that cannot be created is reported as absent.
using zorv::aldrith::diagnostics::AldrithDiagnosticsServer;

extern "C" {

ZA_API void* c_Aldrith_Diagnostics_Create(void) {
    try {
        return AldrithDiagnosticsServer::GetInstance();
    } catch (...) {
        return nullptr;
    }
}

ZA_API int32_t c_Aldrith_Diagnostics_Create1(int32_t port) {
    try {
        return static_cast<int32_t>(
            AldrithDiagnosticsServer::GetInstance()->SetPortBeforeStart(static_cast<uint32_t>(port)));
    } catch (...) {
        return -1;
    }
}

ZA_API void c_Aldrith_Diagnostics_SetSecondsToStart(int32_t seconds) {
    try {
        AldrithDiagnosticsServer::GetInstance()->SetSecondsToStart(seconds);
    } catch (...) {
    }
}

ZA_API void c_Aldrith_Diagnostics_Dispose(void) {
    try {
        AldrithDiagnosticsServer::DisposeInstance();
    } catch (...) {
    }
}

ZA_API void c_SetAldrithDiagnosticsStartTime(int32_t seconds) { c_Aldrith_Diagnostics_SetSecondsToStart(seconds); }

}  // extern "C"

namespace {

// The platform creates and disposes the server through these; registered before main, so before the
// first device (and with it the network state manager) exists.
const bool kRegisteredWithThePlatform = [] {
    zorv::aldrith::platform::RegisterDiagnosticsServerHooks(
        {[] { c_Aldrith_Diagnostics_Create(); }, &c_Aldrith_Diagnostics_Dispose, &c_Aldrith_Diagnostics_SetSecondsToStart});
    return true;
}();

}  // namespace
