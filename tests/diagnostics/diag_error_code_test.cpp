/*
 * Checks the text given for a diagnostic error code: an identifier for some codes, a sentence or
 * phrase for others, and a message carrying the number itself for a code without a text.
 */
#include "diagnostics/diag_error_code.h"

#include <gtest/gtest.h>

using zorv::aldrith::diagnostics::ErrorCodeToString;

namespace {

TEST(DiagErrorCode, NamesIdentifiersSentencesAndUnknownCodes) {
    EXPECT_EQ(ErrorCodeToString(0), "ZORV_DI_OKAY");
    EXPECT_EQ(ErrorCodeToString(-116), "ZORV_DI_InvalidTask");
    EXPECT_EQ(ErrorCodeToString(-120), "ZORV_DI_NodeIsInvalid");
    EXPECT_EQ(ErrorCodeToString(-127), "ZORV_DI_CorruptedPOST");
    EXPECT_EQ(ErrorCodeToString(-700), "ZORV_DI_InvalidJson");
    EXPECT_EQ(ErrorCodeToString(-112), "The application file is too old.  It's not supported by this bootloader");
    EXPECT_EQ(ErrorCodeToString(-135), "Invalid Model");
    EXPECT_EQ(ErrorCodeToString(-605), "ZORV_DI_TimeoutIso15Response");
    // Several of these lie between named codes: -134 is unknown although -135 has a text.
    for (int unknown : {-133, -122, -129, -134, -800, 1}) {
        EXPECT_EQ(ErrorCodeToString(unknown), "Invalid Error Code(" + std::to_string(unknown) + ")");
    }
}

}  // namespace
