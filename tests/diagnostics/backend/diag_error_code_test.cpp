/*
 * Checks the text ErrorCodeToString gives for an error code, once from plain numbers and once from
 * the enumerators. The first test ties numbers to texts, the second ties enumerators to texts, so
 * a changed table entry or a shifted enumerator value shows up as a wrong string. Some codes give
 * an identifier, some a sentence, and a code without a text gives a fallback that carries its
 * number.
 */
#include "diagnostics/backend/diag_error_code.h"

#include <gtest/gtest.h>

namespace {

using namespace zorv::aldrith::diagnostics;

TEST(DiagErrorCode, NamesIdentifiersSentencesAndUnknownCodes) {
    EXPECT_EQ(ErrorCodeToString(0), "ZORV_DI_OKAY");
    EXPECT_EQ(ErrorCodeToString(-116), "ZORV_DI_InvalidTask");
    EXPECT_EQ(ErrorCodeToString(-120), "ZORV_DI_NodeIsInvalid");
    EXPECT_EQ(ErrorCodeToString(-127), "ZORV_DI_CorruptedPOST");
    EXPECT_EQ(ErrorCodeToString(-700), "ZORV_DI_InvalidJson");
    EXPECT_EQ(ErrorCodeToString(-112), "The application file is too old.  It's not supported by this bootloader");
    EXPECT_EQ(ErrorCodeToString(-135), "Invalid Model");
    EXPECT_EQ(ErrorCodeToString(-605), "ZORV_DI_TimeoutIso15Response");
    // Several of these lie between codes that do have a text, so a range check could not tell them
    // apart. The sign is kept, as in "Invalid Error Code(-133)", and a positive number takes the
    // same path.
    for (int unknown : {-133, -122, -129, -134, -800, 1}) {
        EXPECT_EQ(ErrorCodeToString(unknown), "Invalid Error Code(" + std::to_string(unknown) + ")");
    }
}

// Every enumerator named after its shown identifier prints that identifier; the enumerators for
// sentence names and for codes without a name print what the table says.
TEST(DiagErrorCode, EnumeratorsMatchTheirShownNames) {
    struct Case {
        DiagErrorCode code;
        const char* shown;
    };
    const Case cases[] = {
        {ZORV_DI_TaskIsBusy, "ZORV_DI_TaskIsBusy"},
        {ZORV_DI_CouldNotEnterBl, "ZORV_DI_CouldNotEnterBl"},
        {ZORV_DI_CouldNotSendFlash, "ZORV_DI_CouldNotSendFlash"},
        {ZORV_DI_FlashWasGood, "Flash was successful. This message is just for debugging"},
        {ZORV_DI_NodeIsValid, "Device is not invalid"},
        {ZORV_DI_CouldNotReqFactoryDefault, "ZORV_DI_CouldNotReqFactoryDefault"},
        {ZORV_DI_QfwBadHeader, "Invalid QFW File : Bad Header"},
        {ZORV_DI_QfwBadSectorSize, "Invalid QFW File : Bad Size in Sector Header"},
        {ZORV_DI_NoQfwFile, "ZORV_DI_NoQfwFile"},
        {ZORV_DI_DidNotGetDhcp, "ZORV_DI_DidNotGetDhcp"},
        {ZORV_DI_AnotherJagALreadyHasThisId, "ZORV_DI_AnotherJagALreadyHasThisId"},
        {ZORV_DI_NoUdpControlFrameResp, "ZORV_DI_NoUdpControlFrameResp"},
        {ZORV_DI_CouldNotWriteConfigs, "Invalid Error Code(-133)"},
        {ZORV_DI_ImageTooSmall, "Invalid Error Code(-134)"},
        {ZORV_DI_StoppedByServer, "Invalid Error Code(-800)"},
    };
    for (const Case& c : cases) {
        // The number is added to the failure message because the text alone may not tell which
        // enumerator has moved.
        EXPECT_EQ(ErrorCodeToString(c.code), c.shown) << static_cast<int>(c.code);
    }
}

}  // namespace
