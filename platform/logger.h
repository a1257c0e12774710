#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/error_table.h"
#include "zorv_aldrith/export.h"

namespace zorv::aldrith::platform {

// One log message. Codes 0 and 10 carry no texts and no line: they are never printed.
struct LogRecord {
    LogRecord(ErrorCode code, const char* origin, const char* function, const char* stackTrace, int32_t hierarchy);

    int32_t code;
    std::string origin;
    std::string function;
    std::string stackTrace;
    int32_t hierarchy;
    int64_t timeMs;    // wall clock, shown in `line`
    int64_t steadyMs;  // steady clock, drives the de-duplication window
    std::string shortDescription;
    std::string longDescription;
    std::string line;
    uint64_t originHash;
};

// Last shown record per (origin hash, hierarchy): a record is shown when its key is unseen or its
// last shown record is more than 3000 ms old (steady clock). Suppressed repeats do not move the window.
class MessageDedupTable {
public:
    static constexpr int64_t kWindowMs = 3000;
    // Remembers `record` and returns true when it should be shown.
    bool ShouldShow(const LogRecord& record);

private:
    std::mutex mutex_;
    std::map<std::pair<uint64_t, int32_t>, LogRecord> shown_;
};

class Logger {
public:
    static Logger& GetInstance();
    // Prints the record unless a record of the same origin and hierarchy was printed within 3000 ms.
    int32_t Log(ErrorCode code, const char* origin, const char* function, int32_t hierarchy, const char* stackTrace);

    // Test probe: sees every record that Log builds, printed or not. Empty function removes it.
    void SetObserverForTesting(std::function<void(const LogRecord&)> observer);

private:
    Logger() = default;
    MessageDedupTable table_;
    std::mutex observerMutex_;
    std::function<void(const LogRecord&)> observer_;
};

// The platform offers no stack traces in this build.
ZA_API std::string GetStackTrace(int depth);

}  // namespace zorv::aldrith::platform
