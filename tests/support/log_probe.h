#pragma once

// Test-only: every record the logger builds, printed or not (the printed line is de-duplicated and
// carries neither the level nor the trace, so tests read the records instead).

#include <mutex>
#include <vector>

#include "platform/logger.h"

namespace zorv::aldrith::testing_support {

class LogProbe {
public:
    LogProbe() {
        platform::Logger::GetInstance().SetObserverForTesting([this](const platform::LogRecord& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            records_.push_back(r);
        });
    }
    ~LogProbe() { platform::Logger::GetInstance().SetObserverForTesting({}); }
    LogProbe(const LogProbe&) = delete;
    LogProbe& operator=(const LogProbe&) = delete;

    std::vector<platform::LogRecord> Records() {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<platform::LogRecord> records_;
};

}  // namespace zorv::aldrith::testing_support
