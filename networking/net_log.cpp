#include "networking/net_log.h"

#include <atomic>

namespace zorv::aldrith::networking {
namespace {

// Constant-initialised and trivially destructible: usable from any static initialiser and at exit.
constinit std::atomic<NetLogHook> g_hook{nullptr};

}  // namespace

void SetNetLogHook(NetLogHook hook) { g_hook.store(hook); }

void NetLogf(const char* tag, const char* format, ...) {
    const NetLogHook hook = g_hook.load();
    if (hook == nullptr) return;
    va_list args;
    va_start(args, format);
    hook(tag, format, args);
    va_end(args);
}

}  // namespace zorv::aldrith::networking
