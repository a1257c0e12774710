#pragma once

// The transport's tracing lines (sockets opened and closed, listener state). The transport knows
// nothing of who prints them: the layer above installs a hook, and without one the lines are
// dropped.

#include <cstdarg>

namespace zorv::aldrith::networking {

// Receives one tracing line: a short source tag ("tcp", "port") and a printf format with its
// arguments.
using NetLogHook = void (*)(const char* tag, const char* format, va_list args);

// Installs (or, with nullptr, removes) the hook; any thread, any time.
void SetNetLogHook(NetLogHook hook);

void NetLogf(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zorv::aldrith::networking
