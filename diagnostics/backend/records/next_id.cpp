#include "diagnostics/backend/records/next_id.h"

#include <mutex>

namespace zorv::aldrith::diagnostics {
namespace {

// Built at load, never destroyed: record numbers may be drawn until the process ends.
std::recursive_mutex* const g_counterMutex = new std::recursive_mutex();
uint32_t g_nextRecordNumber = 1;

}  // namespace

uint32_t next_id() {
    std::lock_guard<std::recursive_mutex> lock(*g_counterMutex);
    return g_nextRecordNumber++;
}

}  // namespace zorv::aldrith::diagnostics
