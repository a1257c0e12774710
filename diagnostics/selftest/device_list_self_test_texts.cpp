/*
 * Writes the fixed wording around a report body and copies the finished text into a caller's C
 * buffer. The writers only append to the stream they are given, so the order of the report is set
 * by the order of the calls. The failure text is chosen by result code, and its help lines are
 * partly shared between codes.
 */
#include "diagnostics/selftest/device_list_self_test_texts.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "diagnostics/backend/diag_error_code.h"

namespace zorv::aldrith::diagnostics {
namespace {

// These lines are used by both the send failure and the missing-frames text, so an edit here
// changes both.
constexpr std::string_view kStatusLedHelp = "Make sure device is powered and STATUS LED is not red(blink 1Hz).";
constexpr std::string_view kCommonCauses = "Common causes...";
constexpr std::string_view kTerminationCause =
    "-Termination Resistor is not enabled in KMB or KMB is not at the end of the chain.";
constexpr std::string_view kWiringCause = "-CANH(yellow) or CANL(green) is disconnected.";

void Lines(std::ostream& report, std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) report << line << '\n';
}

}  // namespace

void WriteSelfTestHeader(std::ostream& report, const std::string& busAdapterName) {
    if (busAdapterName.empty()) {
        report << "This device is on the default or non-Busquill CAN Bus" << '\n';
    } else {
        report << "This device is connected to CAN interface " << '"' << busAdapterName << '"' << '\n';
    }
}

// The leading line break sets the help apart from a body that may have been partly written before
// the failure.
void WriteSelfTestFailure(std::ostream& report, int result, const std::string& deviceName) {
    report << '\n';
    switch (result) {
        // This case leaves deviceName out; the other cases begin their text with it.
        case ZORV_DI_InvalidDeviceSpec:
            report << "Error Code : " << ErrorCodeToString(result) << '\n';
            Lines(report, {"Can't find the selected device in our table.", kCommonCauses,
                           "-Did the RIO or Aldrith Tuner just restart?",
                           "-Was the Device ID recently changed?  If so wait five seconds and press refresh."});
            break;
        case ZORV_DI_CouldNotSendCanFrame:
            report << deviceName << " : " << "Could not send any CAN frames from RIO." << '\n';
            Lines(report, {kStatusLedHelp, "If STATUS LED is red(blink 1Hz) then CAN is not functioning).",
                           kCommonCauses, kTerminationCause, kWiringCause});
            break;
        // Gives the same wiring causes as the send failure and adds one more, a device without
        // firmware.
        case ZORV_DI_NormalModeMsgNotPresent:
            report << deviceName << " : " << "Didn't receive any status frames." << '\n';
            Lines(report, {kStatusLedHelp, "If STATUS LED is red(blink 1Hz) then CAN is not functioning.",
                           kCommonCauses, kTerminationCause, kWiringCause,
                           "-Device has no firmware.  If STATUS LED is blinking green/orange, it needs to be "
                           "field-upgraded."});
            break;
        // A code without its own help still gets a line with the device name and the error text.
        default:
            report << deviceName << " : Error Code : " << ErrorCodeToString(result) << '\n';
            break;
    }
}

void WriteSelfTestFooter(std::ostream& report) {
    report << '\n' << "Build:" << kSelfTestBuildStamp << '\n' << "Press \"Refresh\" to close." << '\n';
}

// Cuts by bytes and always terminates what it writes: "Report" with outSize 5 gives n = 4, so
// "Repo" and the NUL. With outSize 1 only the NUL is written. The range check must come before the
// cast to size_t, where a negative size would become huge.
void CopyReportText(const std::string& text, char* out, int outSize) {
    if (out == nullptr || outSize < 1) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(outSize) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace zorv::aldrith::diagnostics
