#pragma once

#include <string>

namespace zorv::aldrith::diagnostics {

// Results of diagnostics operations, reported in a reply's "Error" member. Codes whose shown name
// is a sentence get an identifier here; their text is still the sentence.
enum DiagErrorCode : int {
    ZORV_DI_OKAY = 0,
    ZORV_DI_TaskIsBusy = -100,
    ZORV_DI_InvalidDeviceSpec = -101,
    ZORV_DI_EcuIsNotPresent = -102,
    ZORV_DI_CouldNotEnterBl = -103,
    ZORV_DI_CouldNotConfirmBl = -104,
    ZORV_DI_CouldNotErase = -105,
    ZORV_DI_CouldNotSendFlash = -106,
    ZORV_DI_CouldNotValidate = -107,
    ZORV_DI_CouldNotRunApp = -108,
    ZORV_DI_CouldNotReqSetId = -109,
    ZORV_DI_CouldNotConfirmId = -110,
    ZORV_DI_FlashWasGood = -111,
    ZORV_DI_AppTooOld = -112,
    ZORV_DI_CouldNotReqSetDesc = -113,
    ZORV_DI_CompileSzIsWrong = -114,
    ZORV_DI_GadgeteerDeviceNoSetId = -115,
    ZORV_DI_InvalidTask = -116,
    ZORV_DI_NotImplemented = -117,
    ZORV_DI_NoDevicesOnBus = -118,
    ZORV_DI_MoreThanOneFile = -119,
    ZORV_DI_NodeIsInvalid = -120,
    ZORV_DI_NodeIsValid = -121,
    ZORV_DI_CouldNotSendCanFrame = -123,
    ZORV_DI_NormalModeMsgNotPresent = -124,
    ZORV_DI_FeatureNotSupported = -125,
    ZORV_DI_NotUpdating = -126,
    ZORV_DI_CorruptedPOST = -127,
    ZORV_DI_NoConfigs = -128,
    ZORV_DI_CouldNotReqFactoryDefault = -130,
    ZORV_DI_CustomNameNotSupported = -131,
    ZORV_DI_ConfigReadWriteMismatch = -132,
    // A config write the device did not acknowledge; it has no name of its own.
    ZORV_DI_CouldNotWriteConfigs = -133,
    // An image whose capacity is below the model's size; no name of its own.
    ZORV_DI_ImageTooSmall = -134,
    ZORV_DI_InvalidModel = -135,
    ZORV_DI_QfwBadHeader = -200,
    ZORV_DI_QfwBadFileSize = -201,
    ZORV_DI_QfwWrongProduct = -202,
    ZORV_DI_QfwNoSectors = -203,
    ZORV_DI_QfwBadSectorHeader = -204,
    ZORV_DI_QfwBadSectorSize = -205,
    ZORV_DI_NoQfwFile = -206,
    ZORV_DI_CouldNotFindDynamicId = -300,
    ZORV_DI_DidNotGetDhcp = -301,
    ZORV_DI_DidNotGetFullDhcp = -302,
    ZORV_DI_JaguarCouldNotSendSetDevId = -400,
    ZORV_DI_JaguarBtnNotPressedApparently = -401,
    ZORV_DI_AnotherJagALreadyHasThisId = -402,
    ZORV_DI_InvalidJagId = -403,
    ZORV_DI_CannotOpenSerialPort = -500,
    ZORV_DI_CannotWriteSerialPort = -501,
    ZORV_DI_CannotReadSerialPort = -502,
    ZORV_DI_CannotSerialToDevice = -503,
    ZORV_DI_NoSerialControlFrameResp = -504,
    ZORV_DI_CannotOpenUdpPort = -600,
    ZORV_DI_CannotWriteUdpPort = -601,
    ZORV_DI_CannotReadUdpPort = -602,
    ZORV_DI_CannotUdpToDevice = -603,
    ZORV_DI_NoUdpControlFrameResp = -604,
    ZORV_DI_TimeoutIso15Response = -605,
    ZORV_DI_InvalidJson = -700,
    // An operation ended by the server's stop event; no name of its own.
    ZORV_DI_StoppedByServer = -800,
};

// The name of a code as replies show it in "ErrorMessage"; "Invalid Error Code(<code>)" for a
// code that has none.
std::string ErrorCodeToString(int code);

}  // namespace zorv::aldrith::diagnostics
