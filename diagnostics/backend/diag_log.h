#pragma once

#include <cstdarg>
#include <cstdint>
#include <sstream>
#include <string>

namespace zorv::aldrith::diagnostics {

// Line categories: a caller picks one bit; the two masks decide which sinks see it.
inline constexpr int kLogGeneral = 1;     // user-facing lines
inline constexpr int kLogError = 4;       // marks a line as an error for the print sink
inline constexpr int kLogVerbose = 8;     // tracing: state transitions, sockets
inline constexpr int kLogTransport = 16;  // device transport and diagnostics faults
inline constexpr int kLogConfigRead = 32; // successful config reads

// The diagnostics server's line printer: "[aldrith] " or "[aldrith-<tag>] " in front of the
// message, sent to the platform print sink and/or standard output according to two process-wide
// category masks. No time stamp, no de-duplication, no lock.
class DiagLog {
public:
    static constexpr uint32_t kDefaultPrintSinkMask = 1;
    static constexpr uint32_t kDefaultStdoutMask = 0;
    // printf results are cut to this many bytes, NUL included.
    static constexpr int kFormatBufferSize = 120;

    static void Log(int category, const std::string& tag, std::stringstream& message);
    static void LogText(int category, const std::string& tag, const char* text);
    static void Logf(int category, const std::string& tag, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static void VLogf(int category, const std::string& tag, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));

    static void SetMasks(uint32_t printSinkMask, uint32_t stdoutMask);
    static void ResetMasks();
    static uint32_t PrintSinkMask();
    static uint32_t StdoutMask();

    // The prefixed line as it is written.
    static std::string ComposeLine(const std::string& tag, const std::string& message);
};

}  // namespace zorv::aldrith::diagnostics
