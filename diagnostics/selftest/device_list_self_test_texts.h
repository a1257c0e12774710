#pragma once

// The fixed texts around a self-test report's body: the header naming the CAN interface, the help
// text of a failure, the footer, and the copy into the caller's buffer.

#include <ostream>
#include <string>
#include <string_view>

namespace zorv::aldrith::diagnostics {

// The report's own build stamp; the server's version text carries another second.
inline constexpr std::string_view kSelfTestBuildStamp = "Aug 19 2022 15:51:06";

// "This device is connected to CAN interface "<name>"", or the default-bus line for an empty name.
void WriteSelfTestHeader(std::ostream& report, const std::string& busAdapterName);

// The help text of a non-zero result, beginning on a new line; deviceName is the entry's name.
void WriteSelfTestFailure(std::ostream& report, int result, const std::string& deviceName);

// The build stamp and how to close the report.
void WriteSelfTestFooter(std::ostream& report);

// At most outSize - 1 characters of text and a NUL; nothing at all when outSize is below 1 or out
// is null.
void CopyReportText(const std::string& text, char* out, int outSize);

}  // namespace zorv::aldrith::diagnostics
