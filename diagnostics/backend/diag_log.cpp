/*
 * Filters log lines by category and writes them to the platform print sink, standard output, both
 * or neither. Logf passes its arguments to VLogf, and VLogf and LogText hand a finished text to
 * Log, which tests the category against two process-wide masks. Transport tracing enters through a
 * hook that calls VLogf.
 */
#include "diagnostics/backend/diag_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <iostream>

#include "networking/net_log.h"
#include "platform/console_print.h"

namespace zorv::aldrith::diagnostics {
namespace {

// Both masks are constant-initialized, so they hold their defaults before the hook below is
// installed during dynamic initialization.
std::atomic<uint32_t> g_printSinkMask{DiagLog::kDefaultPrintSinkMask};
std::atomic<uint32_t> g_stdoutMask{DiagLog::kDefaultStdoutMask};

}  // namespace

std::string DiagLog::ComposeLine(const std::string& tag, const std::string& message) {
    std::string line = tag.empty() ? std::string("[aldrith] ") : "[aldrith-" + tag + "] ";
    line += message;
    return line;
}

void DiagLog::Log(int category, const std::string& tag, std::stringstream& message) {
    const uint32_t bits = static_cast<uint32_t>(category);
    const uint32_t toPrintSink = g_printSinkMask.load(std::memory_order_relaxed) & bits;
    const uint32_t toStdout = g_stdoutMask.load(std::memory_order_relaxed) & bits;
    // Leaves before the line is built. With the default masks 1 and 0, kLogVerbose (8 & 1 = 0)
    // stops here, and so does kLogError (4 & 1 = 0).
    if (toPrintSink == 0 && toStdout == 0) return;

    const std::string line = ComposeLine(tag, message.str());
    if (toPrintSink != 0) {
        platform::ConsolePrint(category == kLogError, 0, false, line.c_str(), "", "");
    }
    if (toStdout != 0) {
        std::cout << (line + "\n") << std::flush;
    }
}

void DiagLog::LogText(int category, const std::string& tag, const char* text) {
    std::stringstream message;
    // Streaming a null char pointer is undefined, so a null text yields a line with the prefix
    // alone.
    if (text != nullptr) message << text;
    Log(category, tag, message);
}

void DiagLog::Logf(int category, const std::string& tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VLogf(category, tag, format, args);
    va_end(args);
}

void DiagLog::VLogf(int category, const std::string& tag, const char* format, va_list args) {
    char buffer[kFormatBufferSize];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    // A negative result is an encoding error and leaves the buffer unreliable; a result of 120 or
    // more only means the text was cut to 119 characters.
    if (n < 0) buffer[0] = '\0';
    std::stringstream message;
    message << buffer;
    Log(category, tag, message);
}

namespace {

// The transport's tracing lines are verbose lines of this log; installed before main.
const bool kNetLogHookInstalled = [] {
    networking::SetNetLogHook([](const char* tag, const char* format, va_list args) {
        DiagLog::VLogf(kLogVerbose, tag, format, args);
    });
    return true;
}();

}  // namespace

// The two stores are separate, so a Log call running at the same time may see one new mask and one
// old one.
void DiagLog::SetMasks(uint32_t printSinkMask, uint32_t stdoutMask) {
    g_printSinkMask.store(printSinkMask, std::memory_order_relaxed);
    g_stdoutMask.store(stdoutMask, std::memory_order_relaxed);
}

void DiagLog::ResetMasks() { SetMasks(kDefaultPrintSinkMask, kDefaultStdoutMask); }

uint32_t DiagLog::PrintSinkMask() { return g_printSinkMask.load(std::memory_order_relaxed); }

uint32_t DiagLog::StdoutMask() { return g_stdoutMask.load(std::memory_order_relaxed); }

}  // namespace zorv::aldrith::diagnostics
