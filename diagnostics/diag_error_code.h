#pragma once

#include <string>

namespace zorv::aldrith::diagnostics {

// Results of diagnostics operations, reported in a reply's "Error" member.
enum DiagErrorCode : int {
    ZORV_DI_OKAY = 0,
    ZORV_DI_InvalidTask = -116,
    ZORV_DI_NodeIsInvalid = -120,
    ZORV_DI_FeatureNotSupported = -125,
    ZORV_DI_CorruptedPOST = -127,
    ZORV_DI_InvalidJson = -700,
};

// The name of a code as replies show it in "ErrorMessage"; "Invalid Error Code(<code>)" for a
// code that has none.
std::string ErrorCodeToString(int code);

}  // namespace zorv::aldrith::diagnostics
