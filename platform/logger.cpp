/*
 * Builds a LogRecord from an error code and the place that reported it, then lets a
 * MessageDedupTable decide whether it may be shown. Logger::Log prints what passes, while
 * c_LabVIEW_FilterMessage only returns the verdict. Each path has its own table, so a message
 * shown through one does not silence the other.
 */
#include "platform/logger.h"

#include <algorithm>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/console_print.h"
#include "zorv_aldrith/logger.h"

namespace zorv::aldrith::platform {
namespace {

// Codes that are never logged: success and an internal "nothing new" code.
bool IsSilentCode(ErrorCode code) { return code == 0 || code == 10; }

std::string ThreadIdText() {
    std::ostringstream out;
    out << std::this_thread::get_id();
    return out.str();
}

MessageDedupTable& LabViewTable() {
    // Never deleted, so a call made during process exit still finds the table and its mutex alive.
    static MessageDedupTable* table = new MessageDedupTable();
    return *table;
}

// The LabVIEW filter's table exists from load, as the logger's exists from its first use.
[[maybe_unused]] const bool g_labViewTableAtLoad = (LabViewTable(), true);

}  // namespace

LogRecord::LogRecord(ErrorCode code_, const char* origin_, const char* function_, const char* stackTrace_,
                     int32_t hierarchy_)
    : code(code_),
      origin(origin_ ? origin_ : ""),
      function(function_ ? function_ : ""),
      stackTrace(stackTrace_ ? stackTrace_ : ""),
      hierarchy(hierarchy_),
      timeMs(SystemMs()),
      steadyMs(SteadyMs()),
      originHash(std::hash<std::string>{}(origin)) {
    // Leaves `line` empty, which is how Log and c_LabVIEW_FilterMessage recognise a code to drop.
    if (IsSilentCode(code)) return;
    shortDescription = ErrorShortText(code);
    longDescription = ErrorLongText(code);
    std::string trace = stackTrace;
    std::replace(trace.begin(), trace.end(), '\n', ':');
    line = std::to_string(timeMs / 1000) + "." + std::to_string(timeMs % 1000) + ": ThreadID: " + ThreadIdText() +
           ": Origin: " + origin + " " + function + ": " + longDescription + ": Error Code: " + std::to_string(code) +
           ": Stack Trace: " + trace + "\n";
}

// The code is not part of the key: a different error from the same origin and hierarchy is held
// back too. With a record shown at 1000 ms, one at 4000 is hidden (3000 is still inside the
// window) and one at 4001 is shown.
bool MessageDedupTable::ShouldShow(const LogRecord& record) {
    const auto key = std::make_pair(record.originHash, record.hierarchy);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = shown_.find(key);
    if (it != shown_.end() && record.steadyMs - it->second.steadyMs <= kWindowMs) return false;
    // emplace leaves an existing key untouched, so the expired record must go first or its old
    // time would stay.
    if (it != shown_.end()) shown_.erase(it);
    shown_.emplace(key, record);
    return true;
}

Logger& Logger::GetInstance() {
    static Logger* logger = new Logger();
    return *logger;
}

int32_t Logger::Log(ErrorCode code, const char* origin, const char* function, int32_t hierarchy,
                    const char* stackTrace) {
    const LogRecord record(code, origin, function, stackTrace, hierarchy);
    {
        // The observer runs with this mutex held, so it must not call Log or SetObserverForTesting
        // itself.
        std::lock_guard<std::mutex> lock(observerMutex_);
        if (observer_) observer_(record);
    }
    if (record.line.empty()) return 0;
    if (!table_.ShouldShow(record)) return 0;
    const std::string details = "ZRV: " + record.shortDescription;
    const std::string location = record.origin + " " + record.function;
    ConsolePrint(true, record.code, false, details.c_str(), location.c_str(), record.stackTrace.c_str());
    return 0;
}

void Logger::SetObserverForTesting(std::function<void(const LogRecord&)> observer) {
    std::lock_guard<std::mutex> lock(observerMutex_);
    observer_ = std::move(observer);
}

std::string GetStackTrace(int /*depth*/) { return "GetStackTrace is not implemented."; }

}  // namespace zorv::aldrith::platform

using zorv::aldrith::platform::ErrorLongText;
using zorv::aldrith::platform::ErrorShortText;

extern "C" {

ZA_API int32_t c_Logger_Log(int32_t code, const char* origin, const char* function, int32_t hierarchy,
                            const char* stackTrace) {
    if (code == 0) return 0;
    return zorv::aldrith::platform::Logger::GetInstance().Log(code, origin, function, hierarchy, stackTrace);
}

ZA_API void c_Logger_Description(int32_t code, std::string& shortDescription, std::string& longDescription) {
    shortDescription = ErrorShortText(code);
    longDescription = ErrorLongText(code);
}

ZA_API char* c_Logger_GetShortDescription(int32_t code, char* buffer, int32_t capacity) {
    // Also keeps a negative capacity from turning into a huge size_t. Below 2 the buffer is left
    // untouched, without even a NUL; a capacity of 5 gives up to four characters and the NUL.
    if (capacity < 2) return buffer;
    zorv::aldrith::platform::CopyStringToCharBuffer(buffer, static_cast<size_t>(capacity), ErrorShortText(code));
    return buffer;
}

ZA_API int32_t c_LabVIEW_FilterMessage(int32_t code, const char* origin, const char* stackTrace) {
    if (code == 0) return 0;
    // Function and hierarchy are fixed, so in this table the origin alone tells messages apart.
    const zorv::aldrith::platform::LogRecord record(code, origin, "", stackTrace, 2);
    if (record.line.empty()) return 0;
    return zorv::aldrith::platform::LabViewTable().ShouldShow(record) ? 1 : 0;
}

}  // extern "C"
