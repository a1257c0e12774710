/*
 * Turns a diagnostics result code into the text that replies show. A constant table pairs codes
 * with names, and one lookup scans it; a code without a row gets a fallback text that carries its
 * number. Nothing changes at run time, so calls need no lock and no particular order. The table
 * and the enum in the header are separate lists that the compiler doesn't compare, so a new code
 * needs an entry in both to be shown by name.
 */
#include "diagnostics/backend/diag_error_code.h"

#include <algorithm>
#include <iterator>

namespace zorv::aldrith::diagnostics {
namespace {

// The name points to a string literal, which lives as long as the program, so a row owns nothing
// and the table can be constexpr.
struct CodeName {
    int code;
    const char* name;
};

// Every code with a name of its own; some names are sentences rather than identifiers.
constexpr CodeName kCodeNames[] = {
    {0, "ZORV_DI_OKAY"},
    {-100, "ZORV_DI_TaskIsBusy"},
    {-101, "ZORV_DI_InvalidDeviceSpec"},
    {-102, "ZORV_DI_EcuIsNotPresent"},
    {-103, "ZORV_DI_CouldNotEnterBl"},
    {-104, "ZORV_DI_CouldNotConfirmBl"},
    {-105, "ZORV_DI_CouldNotErase"},
    {-106, "ZORV_DI_CouldNotSendFlash"},
    {-107, "ZORV_DI_CouldNotValidate"},
    {-108, "ZORV_DI_CouldNotRunApp"},
    {-109, "ZORV_DI_CouldNotReqSetId"},
    {-110, "ZORV_DI_CouldNotConfirmId"},
    {-111, "Flash was successful. This message is just for debugging"},
    {-112, "The application file is too old.  It's not supported by this bootloader"},
    {-113, "ZORV_DI_CouldNotReqSetDesc"},
    {-114, "ZORV_DI_CompileSzIsWrong"},
    {-115, "ZORV_DI_GadgeteerDeviceNoSetId"},
    {-116, "ZORV_DI_InvalidTask"},
    {-117, "ZORV_DI_NotImplemented"},
    {-118, "ZORV_DI_NoDevicesOnBus"},
    {-119, "ZORV_DI_MoreThanOneFile"},
    {-120, "ZORV_DI_NodeIsInvalid"},
    {-121, "Device is not invalid"},
    {-123, "ZORV_DI_CouldNotSendCanFrame"},
    {-124, "ZORV_DI_NormalModeMsgNotPresent"},
    {-125, "ZORV_DI_FeatureNotSupported"},
    {-126, "ZORV_DI_NotUpdating"},
    {-127, "ZORV_DI_CorruptedPOST"},
    {-128, "ZORV_DI_NoConfigs"},
    {-130, "ZORV_DI_CouldNotReqFactoryDefault"},
    {-131, "ZORV_DI_CustomNameNotSupported"},
    {-132, "ZORV_DI_ConfigReadWriteMismatch"},
    {-135, "Invalid Model"},
    {-200, "Invalid QFW File : Bad Header"},
    {-201, "Invalid QFW File : File Size is invalid"},
    {-202, "Selected QFW is for the wrong product"},
    {-203, "Invalid QFW Operation : No Sectors available"},
    {-204, "Invalid QFW File : Bad Sector Header"},
    {-205, "Invalid QFW File : Bad Size in Sector Header"},
    {-206, "ZORV_DI_NoQfwFile"},
    {-300, "ZORV_DI_CouldNotFindDynamicId"},
    {-301, "ZORV_DI_DidNotGetDhcp"},
    {-302, "ZORV_DI_DidNotGetFullDhcp"},
    {-400, "ZORV_DI_JaguarCouldNotSendSetDevId"},
    {-401, "ZORV_DI_JaguarBtnNotPressedApparently"},
    {-402, "ZORV_DI_AnotherJagALreadyHasThisId"},
    {-403, "ZORV_DI_InvalidJagId"},
    {-500, "ZORV_DI_CannotOpenSerialPort"},
    {-501, "ZORV_DI_CannotWriteSerialPort"},
    {-502, "ZORV_DI_CannotReadSerialPort"},
    {-503, "ZORV_DI_CannotSerialToDevice"},
    {-504, "ZORV_DI_NoSerialControlFrameResp"},
    {-600, "ZORV_DI_CannotOpenUdpPort"},
    {-601, "ZORV_DI_CannotWriteUdpPort"},
    {-602, "ZORV_DI_CannotReadUdpPort"},
    {-603, "ZORV_DI_CannotUdpToDevice"},
    {-604, "ZORV_DI_NoUdpControlFrameResp"},
    {-605, "ZORV_DI_TimeoutIso15Response"},
    {-700, "ZORV_DI_InvalidJson"},
};

}  // namespace

// Accepts any int and returns a string of its own, so callers may extend the text, as
// QfwFile::Fail does with a full stop.
std::string ErrorCodeToString(int code) {
    // The scan runs from the top, so rows need no sorting; if a code were listed twice, the first
    // row would win.
    const auto* found = std::find_if(std::begin(kCodeNames), std::end(kCodeNames),
                                     [code](const CodeName& entry) { return entry.code == code; });
    if (found != std::end(kCodeNames)) return found->name;
    // Codes that the enum declares but the table leaves out end here as well: -133 gives "Invalid
    // Error Code(-133)".
    return "Invalid Error Code(" + std::to_string(code) + ")";
}

}  // namespace zorv::aldrith::diagnostics
