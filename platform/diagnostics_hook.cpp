/*
 * Keeps one atomic function pointer per operation and forwards each call to the pointer registered
 * for it. The pointer is loaded once, so the null test and the call use the same value even when a
 * registration runs at the same time.
 */
#include "platform/diagnostics_hook.h"

#include <atomic>

namespace zorv::aldrith::platform {
namespace {

// Constant-initialised and trivially destructible: usable from any static initialiser and at exit.
constinit std::atomic<void (*)()> g_create{nullptr};
constinit std::atomic<void (*)()> g_dispose{nullptr};
constinit std::atomic<void (*)(int32_t)> g_setSecondsToStart{nullptr};

}  // namespace

// A null member switches that one operation off.
void RegisterDiagnosticsServerHooks(const DiagnosticsServerHooks& hooks) {
    g_create.store(hooks.create);
    g_dispose.store(hooks.dispose);
    g_setSecondsToStart.store(hooks.setSecondsToStart);
}

void CreateDiagnosticsServer() {
    if (const auto create = g_create.load()) create();
}

void DisposeDiagnosticsServer() {
    if (const auto dispose = g_dispose.load()) dispose();
}

void SetDiagnosticsSecondsToStart(int32_t seconds) {
    if (const auto set = g_setSecondsToStart.load()) set(seconds);
}

}  // namespace zorv::aldrith::platform
