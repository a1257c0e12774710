// c_KMB_GetValues: the power panel has no handle. Its one export keeps the C++ linkage of its
// argument types; calls are serialised by one process-wide mutex, under which a failure is logged.

#include "zorv_aldrith/kmb.h"

#include <mutex>

#include "capi/call_without_throw.h"
#include "capi/handle_registry.h"
#include "lowlevel/kmb_values.h"
#include "zorv_aldrith/logger.h"

namespace zorv::aldrith::capi {
namespace {

std::mutex& PanelMutex() {
    static auto* const mutex = new std::mutex();
    return *mutex;
}

}  // namespace
}  // namespace zorv::aldrith::capi

int c_KMB_GetValues(int deviceNumber, double* busVoltage, double* currents, int capacity, int* count) {
    namespace za = zorv::aldrith;
    return za::capi::CallWithoutThrow(za::capi::kUnexpectedException, [&] {
        std::lock_guard<std::mutex> lock(za::capi::PanelMutex());
        const int code = za::capi::CallWithoutThrow(za::capi::kUnexpectedException, [&] {
            return za::lowlevel::KMB_GetValues(deviceNumber, busVoltage, currents, capacity, count);
        });
        if (code != za::error::kOk) c_Logger_Log(code, "KMB", "KMB_GetValues", 1, "");
        return code;
    });
}
