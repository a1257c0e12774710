/*
 * Keeps one process-wide hook, swapped atomically, that every family's Invoke runs before the
 * device operation; null means none.
 */
#include "capi/family.h"

#include <atomic>

namespace zorv::aldrith::capi {
namespace {

constinit std::atomic<void (*)()> g_deviceCallHook{nullptr};

}  // namespace

void SetDeviceCallHookForTesting(void (*hook)()) { g_deviceCallHook.store(hook); }

void RunDeviceCallHook() {
    if (const auto hook = g_deviceCallHook.load(std::memory_order_relaxed)) hook();
}

}  // namespace zorv::aldrith::capi
